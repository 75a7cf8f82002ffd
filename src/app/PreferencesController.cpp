/*
 * Builds the two preference panes as tabs and carries the choice of tab from one showing of the
 * window to the next through UserDefaults. The stored value is the pane's identifier, not its
 * index, so reordering the tabs does not change which pane comes back. The constructor restores it
 * through viewDidLoad(), and a hide that the program itself caused saves it through
 * viewWillDisappear().
 */
#include "app/PreferencesController.h"

#include "app/GeneralPreferencesViewController.h"
#include "app/ShellText.h"
#include "app/VersionCheckViewController.h"
#include "platform/Localization.h"
#include "desktop/SceneRegistry.h"
#include "platform/UserDefaults.h"

#include <QHideEvent>

void PreferencesController::registerScene(SceneRegistry& registry)
{
    registry.registerScene(
        sceneIdentifier(), [] { return std::unique_ptr<QObject>(new PreferencesController); });
}

PreferencesController::PreferencesController(QWidget* parent)
    : QTabWidget(parent)
{
    setObjectName(sceneIdentifier());
    setWindowTitle(localized("Preferences", "Title of the preferences window"));
    // The tabs sit inside the window, as a dialog's do.
    setContentsMargins(10, 10, 10, 10);
    m_general = new GeneralPreferencesViewController(this);
    m_updates = new VersionCheckViewController(this);
    addTab(m_general, shellText(ShellTextKind::generalPane));
    addTab(m_updates, shellText(ShellTextKind::updatesPane));
    // Sized after the tabs are added so that the hint takes them into account; 460 by 220 is the
    // least starting size, not a lasting minimum.
    resize(sizeHint().expandedTo(QSize(460, 220)));
    // Must come after the addTab() calls: with no tabs yet, the remembered identifier would match
    // nothing.
    viewDidLoad();
}

PreferencesController::~PreferencesController() = default;

QString PreferencesController::identifierOfTab(int index) const
{
    // The cast gives null for an index out of range, where widget() is null, and for a page that
    // is not a preferences pane.
    if (auto* pane = qobject_cast<PreferencesTabViewItemViewController*>(widget(index)))
        return pane->identifier();
    return {};
}

int PreferencesController::indexOfTab(const QString& identifier) const
{
    for (int i = 0; i < count(); ++i)
        if (identifierOfTab(i) == identifier)
            return i;
    return 0;
}

void PreferencesController::selectTab(const QString& identifier)
{
    setCurrentIndex(indexOfTab(identifier));
}

void PreferencesController::viewDidLoad()
{
    const QVariant stored = UserDefaults::standard().object(selectedPaneKey());
    // A missing value or one of another type is ignored, which leaves the first tab current.
    if (stored.typeId() == QMetaType::QString)
        selectTab(stored.toString());
}

void PreferencesController::viewWillDisappear()
{
    const QString identifier = identifierOfTab(currentIndex());
    // Without an identifier the earlier remembered pane is kept rather than overwritten with an
    // empty string.
    if (!identifier.isEmpty())
        UserDefaults::standard().setString(selectedPaneKey(), identifier);
}

void PreferencesController::hideEvent(QHideEvent* event)
{
    QTabWidget::hideEvent(event);
    // A minimized window is still there; only a hidden one has disappeared.
    if (!event->spontaneous())
        viewWillDisappear();
}
