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
    // Shrinks and moves the window, frame included, into its screen's free area (at any
    // scale and on small screens); a window that fits already stays as it is.
    void fitIntoScreen();

signals:
    // The window became (true) or stopped being (false) the active window.
    void keyChanged(bool key);
    // The user closed the window; sent once it is hidden (it is not gone).
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<QWidget> m_placeholder;
    bool m_closing = false;
};
