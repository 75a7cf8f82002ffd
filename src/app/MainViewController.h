#pragma once

#include "app/ViewController.h"

#include <QPointer>

#include <memory>

class QToolButton;
class WorkBreakCircles;

// The content of the main window: the task list with expanded cells, each switching between
// its large and compact look, with the worked time and the row's menu.
class MainViewController : public ViewController {
    Q_OBJECT

public:
    explicit MainViewController(QObject* parent = nullptr);
    ~MainViewController() override;

    WorkBreakCircles* circles() const;
    // The header's control that opens the day dial of today; disabled without an active task.
    QToolButton* todayDialButton() const { return m_todayDialButton; }

    void setUpAfterLoad() override;
    void refreshAll() override;
    void showActiveTask(const std::shared_ptr<TavrinTask>& task) override;
    void addTaskFromWelcomeView() override;

protected:
    QWidget* loadView() override;
    TaskTableCellView* makeCell() override;
    QString cellIdentifier() const override;
    void connectCell(TaskTableCellView* cell) override;

private:
    QPointer<WorkBreakCircles> m_circles;
    QPointer<QToolButton> m_todayDialButton;
};
