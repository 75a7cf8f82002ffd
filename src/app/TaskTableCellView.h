#pragma once

#include "app/DescriptionComboSource.h"
#include "app/DescriptionFieldDelegate.h"
#include "platform/Binder.h"
#include "store/TavrinTaskState.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QFrame;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class TaskDescriptionComboBox;
class TasksTableView;
class TavrinTask;
class TintImageView;

// One row of the task list: the task's name (edited in place), its description in a combo box
// of recent descriptions, a Start/Stop button or, for a completed task, a done badge, and a
// highlight box around the active or running task. The cell changes nothing in the store
// except through the manager (rename and description, by its row in the table); its button's
// click goes to the list controller through actionClicked().
//
// For the keyboard the button takes Tab focus (Space presses it) and its tooltip says what a
// click will do; a screen reader hears the row by its task's name.
class TaskTableCellView : public QWidget,
                          public DescriptionComboSource,
                          public DescriptionFieldDelegate {
    Q_OBJECT

public:
    explicit TaskTableCellView(QWidget* parent = nullptr);
    ~TaskTableCellView() override;

    // The identifier the table reuses cells by.
    virtual QString identifier() const { return QStringLiteral("TaskCell"); }

    QFrame* box() const { return m_box; }
    QWidget* actionButtonStack() const { return m_actionButtonStack; }
    QPushButton* actionButton() const { return m_actionButton; }
    QFrame* doneBadge() const { return m_doneBadge; }
    TaskDescriptionComboBox* descriptionTextField() const { return m_descriptionTextField; }
    QLineEdit* textField() const { return m_textField; }

    // The task the cell shows, or null.
    const std::shared_ptr<TavrinTask>& task() const { return m_objectValue; }
    void setObjectValue(std::shared_ptr<TavrinTask> task) { m_objectValue = std::move(task); }

    // Shows `task`: name, description, state and highlight box.
    virtual void configureCell(const std::shared_ptr<TavrinTask>& task);
    // get: the state of the cell's task (idle without one); set: nothing; update:
    // applyTaskState().
    const RequiredBinder<TavrinTaskState>& stateBinder();
    virtual void applyTaskState(TavrinTaskState state);
    // The box rule of the list: shown for the active and the running task only.
    void showBoxForState(TavrinTaskState state);
    // The worked time in seconds, at every tick of the active task; nothing in this class.
    virtual void showWorkedTime(double seconds) { (void)seconds; }

    // What a click on the Start/Stop button does now, for `state` of the cell's task.
    static QString actionHelp(TavrinTaskState state);
    // The cell's controls in the order Tab visits them.
    virtual QList<QWidget*> tabChain() const;

    // Whether the button or the badge is what the stack shows.
    bool isShowingActionButton() const;
    bool isShowingDoneBadge() const;

    // The row of this cell in the table that holds it; -1 outside a table.
    int row() const;
    TasksTableView* tableView() const;

    // The combo box's list chose `text`: stored on the row's task and made the most recent.
    void descriptionChosen(const QString& text);
    // The completions offered for the partial word [location, location + length) (UTF-16
    // positions) of `text`: the task's session descriptions that fit; `proposed` unchanged
    // without a task or when the range does not lie inside the text.
    QStringList completions(
        const QString& text, int location, int length, const QStringList& proposed = {}) const;

    // DescriptionFieldDelegate
    void controlTextDidEndEditing(QObject* field) override;

signals:
    // The Start/Stop button was clicked; it has already flipped its checked state.
    void actionClicked(QObject* sender);

protected:
    // For subclasses that lay the controls out themselves.
    struct NoLayout { };
    TaskTableCellView(QWidget* parent, NoLayout);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    void showCompletions();

private:
    void makeControls();
    void layOut();

    QFrame* m_box = nullptr;
    QWidget* m_actionButtonStack = nullptr;
    QPushButton* m_actionButton = nullptr;
    QFrame* m_doneBadge = nullptr;
    TintImageView* m_badgeImage = nullptr;
    TaskDescriptionComboBox* m_descriptionTextField = nullptr;
    QLineEdit* m_textField = nullptr;
    std::shared_ptr<TavrinTask> m_objectValue;
    std::optional<RequiredBinder<TavrinTaskState>> m_stateBinder;
};
