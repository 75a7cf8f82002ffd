#pragma once

#include "app/ViewController.h"

#include <QPointer>

#include <memory>

class QToolButton;
class TaskCommands;
class WorkBreakCircles;

// The content of the main window: the task list with expanded cells, each switching between
// its large and compact look, with the worked time and the row's menu.
class MainViewController : public ViewController {
    Q_OBJECT

public:
    explicit MainViewController(QObject* parent = nullptr);
    ~MainViewController() override;

    TaskCommands& taskCommands() const { return *m_taskCommands; }
    WorkBreakCircles* circles() const;
    // The header's control that opens the day dial of today; disabled without an active task.
    QToolButton* todayDialButton() const { return m_todayDialButton; }

    void setUpAfterLoad() override;
    void refreshAll() override;
    void showActiveTask(const std::shared_ptr<TavrinTask>& task) override;
    void addTaskFromWelcomeView() override;
    void confirmDeleteTask(const std::shared_ptr<TavrinTask>& task) override;
    void startOrPauseTask(QObject* sender) override;
    void subtractMinute(QObject* sender) override;
    void addMinute(QObject* sender) override;
    void handleTaskMenu(QObject* sender, int tag) override;

protected:
    QWidget* loadView() override;
    TaskTableCellView* makeCell() override;
    QString cellIdentifier() const override;
    void connectCell(TaskTableCellView* cell) override;

private:
    class CommandsHost;
    std::unique_ptr<CommandsHost> m_commandsHost;
    std::unique_ptr<TaskCommands> m_taskCommands;
    QPointer<WorkBreakCircles> m_circles;
    QPointer<QToolButton> m_todayDialButton;
};
