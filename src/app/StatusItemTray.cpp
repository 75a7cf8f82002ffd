/*
 * Keeps one menu, at most one tray icon and the model behind them in step. The menu is built once
 * in the constructor and stays across icons, while create() and remove() make and delete only the
 * icon. update() feeds the model, whose change signals lead to showImage() and showTitle(); these
 * touch the icon only if there is one. Session commands are lent by the caller and merely placed
 * in the menu.
 */
#include "app/StatusItemTray.h"

#include "kit/ImageAssets.h"
#include "platform/Localization.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>

namespace {
// Raised in create() and lowered by each icon's destroyed signal, so it follows the icons
// themselves and not the trays.
int g_liveIcons = 0;
}

StatusItemTray::StatusItemTray(QObject* parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>())
{
    // The title line stays hidden until showTitle() has text for it, so the menu does not open
    // with an empty row.
    m_titleAction = m_menu->addAction(QString());
    m_titleAction->setEnabled(false);
    m_titleAction->setVisible(false);
    m_titleSeparator = m_menu->addSeparator();
    m_titleSeparator->setVisible(false);
    // setSessionActions() inserts before this separator, which puts the session's commands between
    // it and the title line.
    m_sessionSeparator = m_menu->addSeparator();
    m_sessionSeparator->setVisible(false);
    m_showTasksAction
        = m_menu->addAction(localized("Show Tasks", "Tray menu: shows the task list"));
    connect(m_showTasksAction, &QAction::triggered, this, &StatusItemTray::showTasksRequested);
    m_menu->addSeparator();
    m_quitAction = m_menu->addAction(localized("Quit", "Tray menu: quits the program"));
    m_quitAction->setMenuRole(QAction::QuitRole);
    connect(m_quitAction, &QAction::triggered, this, &StatusItemTray::quitRequested);

    connect(&m_model, &StatusItem::imageNameChanged, this, [this] { showImage(); });
    connect(&m_model, &StatusItem::titleChanged, this, [this] { showTitle(); });
    // Template pictures follow the palette: a switch between light and dark retints the icon.
    // Only the application object hears of a new application palette (the menu is a window
    // that is rarely shown), and Qt 6.4 has no undeprecated signal for it.
    if (qApp)
        qApp->installEventFilter(this);
}

StatusItemTray::~StatusItemTray()
{
    if (qApp)
        qApp->removeEventFilter(this);
    // The icon goes while the menu it uses still exists; setContextMenu() does not take ownership.
    m_icon.reset();
}

int StatusItemTray::liveIconCount()
{
    return g_liveIcons;
}

void StatusItemTray::setSessionActions(const QList<QAction*>& actions)
{
    // removeAction() only detaches, it does not delete. The actions must live until they are
    // replaced, because this loop still reaches them.
    for (QAction* action : std::as_const(m_sessionActions))
        m_menu->removeAction(action);
    m_sessionActions = actions;
    m_menu->insertActions(m_sessionSeparator, actions);
    m_sessionSeparator->setVisible(!actions.isEmpty());
}

void StatusItemTray::create()
{
    // The old icon goes first, so the panel never holds two of ours.
    m_icon.reset();
    m_shownImageName.clear();
    // Reset while there is no icon, so change signals sent here set nothing; image and title are
    // shown once below.
    m_model.reset();

    m_icon = std::make_unique<QSystemTrayIcon>();
    ++g_liveIcons;
    connect(m_icon.get(), &QObject::destroyed, m_icon.get(), [] { --g_liveIcons; });
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            emit activated(reason);
            if (reason == QSystemTrayIcon::Trigger)
                emit leftClicked();
        });
    m_icon->setContextMenu(m_menu.get());
    // Picture and tooltip are set before show(), so the icon does not appear empty.
    showImage();
    showTitle();
    m_model.setVisible(true);
    m_icon->show();
}

void StatusItemTray::remove()
{
    m_icon.reset();
    m_shownImageName.clear();
    m_model.setVisible(false);
}

void StatusItemTray::update(TavrinWork::State state, Mode mode, std::optional<double> remaining)
{
    if (!exists())
        return;
    m_model.update(state, mode, remaining);
}

void StatusItemTray::showImage()
{
    if (!m_icon)
        return;
    const QString name = m_model.imageName();
    const QIcon icon = ImageAssets::iconNamed(name);
    // A missing picture is skipped: the icon keeps what it showed.
    if (icon.isNull())
        return;
    m_icon->setIcon(icon);
    // Recorded only after a picture was set, so eventFilter() retints what is really shown.
    m_shownImageName = name;
    ++m_presentationUpdates;
}

QString StatusItemTray::toolTip() const
{
    const QString name = QStringLiteral("Velmora");
    QString tip = m_model.title().isEmpty()
        ? name
        : formatted(
            localized("statusItemToolTip", "Tray tooltip: the program's name and the time left"),
            { name, m_model.title() });
    if (m_unsaved)
        tip += QLatin1Char('\n')
            + localized("Changes not saved", "Tray tooltip: saves of the work are failing");
    return tip;
}

void StatusItemTray::setUnsavedWork(bool unsaved)
{
    if (m_unsaved == unsaved)
        return;
    // Kept even without an icon: the next create() brings it into the tooltip through showTitle().
    m_unsaved = unsaved;
    if (!m_icon)
        return;
    m_icon->setToolTip(toolTip());
    ++m_presentationUpdates;
}

void StatusItemTray::showTitle()
{
    // The menu line is updated without an icon too, since the menu outlives it.
    const QString title = m_model.title();
    m_titleAction->setText(title);
    m_titleAction->setVisible(!title.isEmpty());
    m_titleSeparator->setVisible(!title.isEmpty());
    if (!m_icon)
        return;
    m_icon->setToolTip(toolTip());
    ++m_presentationUpdates;
}

bool StatusItemTray::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && m_icon && !m_shownImageName.isEmpty()
        && event->type() == QEvent::ApplicationPaletteChange
        && ImageAssets::isTemplate(m_shownImageName)) {
        m_icon->setIcon(ImageAssets::iconNamed(m_shownImageName));
        ++m_presentationUpdates;
    }
    // The event is not consumed, so the application still handles its palette change.
    return QObject::eventFilter(watched, event);
}
