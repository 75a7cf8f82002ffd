#pragma once

#include "app/StatusItem.h"

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>

class QAction;
class QMenu;

// The tray item on the desktop: a QSystemTrayIcon (a StatusNotifierItem where the panel offers
// one) that shows its model. Tray icons carry no text, so the title goes into the tooltip
// ("Velmora – 25:00") and into a first, disabled line of the tray's menu, which also offers
// the session's commands under that line (setSessionActions), "Show Tasks" and "Quit". The model
// keeps working where no system tray is available.
//
// The icon and the tooltip are touched only when the model's image or title really changes,
// because several panels flicker when an icon is set again every second.
class StatusItemTray : public QObject {
    Q_OBJECT

public:
    explicit StatusItemTray(QObject* parent = nullptr);
    ~StatusItemTray() override;

    StatusItem& model() { return m_model; }
    const StatusItem& model() const { return m_model; }

    // Makes a new item showing the idle image and no title. An icon made before is deleted
    // first, so making the item again never leaves two icons in the panel.
    void create();
    // Takes the item off the panel; the model becomes invisible.
    void remove();
    // Whether an item was made and not removed.
    bool exists() const { return static_cast<bool>(m_icon); }
    // The image and title for the engine (StatusItem::contentFor); nothing without an item.
    void update(TavrinWork::State state, Mode mode, std::optional<double> remaining);

    // While saves fail the tooltip says that the work is not saved.
    void setUnsavedWork(bool unsaved);
    bool showsUnsavedWork() const { return m_unsaved; }
    // What the tooltip says now.
    QString toolTip() const;

    static bool isTrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

    // The presentation, for the shell and for tests. trayIcon() is null without an item.
    QSystemTrayIcon* trayIcon() const { return m_icon.get(); }
    QMenu* menu() const { return m_menu.get(); }
    QAction* titleAction() const { return m_titleAction; }
    QAction* showTasksAction() const { return m_showTasksAction; }
    QAction* quitAction() const { return m_quitAction; }
    // Puts `actions` (not owned: the menu bar's own commands, so that they keep one state)
    // under the time line, replacing those put before.
    void setSessionActions(const QList<QAction*>& actions);
    const QList<QAction*>& sessionActions() const { return m_sessionActions; }
    // The name of the picture on the icon: a name without a picture keeps the previous one.
    QString shownImageName() const { return m_shownImageName; }
    // How often the icon or the tooltip was set on the tray icon.
    int presentationUpdates() const { return m_presentationUpdates; }
    // Tray icons of every StatusItemTray alive now.
    static int liveIconCount();

signals:
    // Every activation of the icon, as the panel reports it.
    void activated(QSystemTrayIcon::ActivationReason reason);
    // A plain (left) click: the shell shows or hides the main window.
    void leftClicked();
    void showTasksRequested();
    void quitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showImage();
    void showTitle();

    StatusItem m_model;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_titleAction = nullptr;
    QAction* m_titleSeparator = nullptr;
    QAction* m_showTasksAction = nullptr;
    QAction* m_quitAction = nullptr;
    QAction* m_sessionSeparator = nullptr;
    QList<QAction*> m_sessionActions;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QString m_shownImageName;
    bool m_unsaved = false;
    int m_presentationUpdates = 0;
};
