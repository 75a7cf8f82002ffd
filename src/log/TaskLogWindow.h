#pragma once

#include <QMainWindow>

#include <memory>

class MenuBarModel;
class TaskLogViewController;

// The window of one activity log: the program's menus (when given), the log's toolbar and its
// view. It owns the log, which joins the responder chain right after the window, tells the log
// of its first showing and of its closing, and goes when it is closed.
class TaskLogWindow : public QMainWindow {
    Q_OBJECT

public:
    TaskLogWindow(
        std::unique_ptr<TaskLogViewController> log, MenuBarModel* menus, QWidget* parent = nullptr);
    ~TaskLogWindow() override;

    TaskLogViewController& log() const { return *m_log; }

    // A new window for `log`, shown and made the active one.
    static TaskLogWindow* present(std::unique_ptr<TaskLogViewController> log, MenuBarModel* menus);
    // Places `window` a step below and to the right of the last other log window shown.
    static void cascade(QWidget* window);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TaskLogViewController> m_log;
    bool m_appeared = false;
};
