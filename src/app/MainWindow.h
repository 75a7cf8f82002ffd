#pragma once

#include <QMainWindow>
#include <QPointer>

class MenuBarModel;

// The main window: the program's menu bar and toolbar over one content view. Until a content
// view is set it shows an empty placeholder. Closing it only hides it: the program goes on
// (the tray item and a later launch bring it back).
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(MenuBarModel& menus, QWidget* parent = nullptr);

    // The content view (owned from now on), replacing the one before; null puts the
    // placeholder back.
    void setContentView(QWidget* view);
    // The central widget unless it is the placeholder (the frame's split view once it is
    // installed).
    QWidget* contentView() const;
    QWidget* placeholder() const { return m_placeholder; }

signals:
    // The window became (true) or stopped being (false) the active window.
    void keyChanged(bool key);

protected:
    void changeEvent(QEvent* event) override;

private:
    QPointer<QWidget> m_placeholder;
};
