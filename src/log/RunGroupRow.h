#pragma once

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>

class RunGroup;

// The row of one day in an activity log's table: the day and the time spent on it, across the
// whole row (one column), with a button that opens the day's dial.
class RunGroupRow : public QWidget {
    Q_OBJECT

public:
    // How high the table draws a day row.
    static constexpr int rowHeight = 28;

    explicit RunGroupRow(QWidget* parent = nullptr);
    ~RunGroupRow() override;

    QLabel* groupDateField() const { return m_groupDateField; }
    QLabel* groupDurationField() const { return m_groupDurationField; }
    QToolButton* openDayButton() const { return m_openDayButton; }

    const std::function<void()>& openDayActivity() const { return m_openDayActivity; }
    void setOpenDayActivity(std::function<void()> action) { m_openDayActivity = std::move(action); }

    const std::shared_ptr<RunGroup>& group() const { return m_group; }
    // Shows the group's day and duration; none clears both fields.
    void setGroup(std::shared_ptr<RunGroup> group);
    // The duration field anew from the group.
    void updateDuration();
    // The button's action: the day's dial, when an action is set.
    void openDayActivityAction();
    // A day row is one cell across the table.
    int numberOfColumns() const { return 1; }

private:
    QPointer<QLabel> m_groupDateField;
    QPointer<QLabel> m_groupDurationField;
    QPointer<QToolButton> m_openDayButton;
    std::function<void()> m_openDayActivity;
    std::shared_ptr<RunGroup> m_group;
};
