#pragma once

#include "app/StatusItemVisualEffectView.h"
#include "app/ViewController.h"

#include <QPointer>

class SceneRegistry;

// The task list of the tray popover: the list controller with compact rows only. It follows
// the manager only while its view is shown (the tray item refreshes it before showing it
// again), leaves the session's mode as it is, offers row actions by their images alone, and
// a double click on its background shows or hides the main window.
class StatusItemViewController : public ViewController {
    Q_OBJECT

public:
    static QString sceneIdentifier() { return QStringLiteral("StatusItemViewController"); }
    // Makes the scene of the popover's controller known to `registry`.
    static void registerScene(SceneRegistry& registry);

    explicit StatusItemViewController(QObject* parent = nullptr);
    ~StatusItemViewController() override;

    // The popover's background; valid once the view is loaded.
    StatusItemVisualEffectView* statusItemVisualEffectView() const { return m_background; }
    // Installs the background's double click: the main window shown or hidden, with this
    // controller as the sender.
    void setStatusItemVisualEffectView(StatusItemVisualEffectView* view);

    void viewWillAppear() override;
    virtual void viewWillDisappear();
    void setUpAfterLoad() override;
    void refreshAll() override;
    // The header and the running task's row count the work session's seconds, as the main
    // window's do.
    void timerDidFire(double remaining, double runningTime) override;
    // The popover makes no tasks itself: the main window comes forward and adds one.
    void addTaskFromWelcomeView() override;

    std::vector<TaskRowAction> rowActions(
        TasksTableView& table, int row, RowActionEdge edge) override;
    // A reordering here reorders the main window's list at once too.
    bool acceptDrop(
        TasksTableView& table, const DraggingInfo& info, int row, DropOperation operation) override;

protected:
    QWidget* loadView() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reloadMainWindowList();

    QPointer<StatusItemVisualEffectView> m_background;
};
