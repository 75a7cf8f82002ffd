#pragma once

#include "app/ViewController.h"

#include <QPointer>

#include <memory>

class WorkBreakCircles;

// The content of the main window: the task list with expanded cells, each switching between
// its large and compact look, with the worked time and the row's menu.
class MainViewController : public ViewController {
    Q_OBJECT

public:
    explicit MainViewController(QObject* parent = nullptr);
    ~MainViewController() override;

    WorkBreakCircles* circles() const;

    void setUpAfterLoad() override;
    void refreshAll() override;
    void addTaskFromWelcomeView() override;

protected:
    QWidget* loadView() override;
    TaskTableCellView* makeCell() override;
    QString cellIdentifier() const override;
    void connectCell(TaskTableCellView* cell) override;

private:
    QPointer<WorkBreakCircles> m_circles;
};
