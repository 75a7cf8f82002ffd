#pragma once

// The main window's task list in a plain window over a manager test store: tasks made first,
// then the list opened, shown and laid out.

#include "../store/ManagerTestSupport.h"

#include "app/ExpandedTaskTableCellView.h"
#include "app/MainViewController.h"
#include "app/TaskTableModel.h"
#include "app/TasksTableView.h"
#include "app/TotalWorkedTimeStackView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

class TaskListTest : public ManagerTest {
protected:
    void TearDown() override
    {
        // The controller goes before the view it filled.
        controller.reset();
        window.reset();
        ManagerTest::TearDown();
    }

    void open(QSize size = QSize(520, 640))
    {
        controller = std::make_unique<MainViewController>();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(controller->view());
        window->resize(size);
        window->show();
        window->activateWindow();
        QApplication::processEvents();
    }
    // The posted events arrive; then the widgets settle.
    void settle()
    {
        drain();
        QApplication::processEvents();
    }

    TasksTableView& table() { return *controller->tasksTableView(); }
    TaskTableModel& model() { return *controller->taskTableModel(); }
    ExpandedTaskTableCellView* cell(int row)
    {
        return qobject_cast<ExpandedTaskTableCellView*>(table().viewAtRow(row, false));
    }
    std::vector<QString> listedNames()
    {
        std::vector<QString> names;
        for (const auto& task : manager->tasks())
            names.push_back(task->name().value_or(QString()));
        return names;
    }
    std::vector<int> listedIndexes()
    {
        std::vector<int> indexes;
        for (const auto& task : manager->tasks())
            indexes.push_back(task->index());
        return indexes;
    }
    // The center of `widget` in its own coordinates.
    static QPoint middle(QWidget* widget) { return widget->rect().center(); }

    std::unique_ptr<MainViewController> controller;
    std::unique_ptr<QWidget> window;
};
