#pragma once

#include "app/ViewController.h"

// The content of the main window: the task list with expanded cells, each switching between
// its large and compact look, with the worked time and the row's menu.
class MainViewController : public ViewController {
    Q_OBJECT

public:
    explicit MainViewController(QObject* parent = nullptr);
    ~MainViewController() override;

protected:
    TaskTableCellView* makeCell() override;
    QString cellIdentifier() const override;
    void connectCell(TaskTableCellView* cell) override;
};
