#pragma once

#include <QTabWidget>

class GeneralPreferencesViewController;
class SceneRegistry;
class VersionCheckViewController;

// The preferences window: two panes in tabs, General ("GeneralPane") and Updates
// ("UpdatesPane"). It shows the pane remembered under "selectedPreferencesPane" when it is
// made and remembers the one shown each time it is hidden (closing the window hides it).
class PreferencesController : public QTabWidget {
    Q_OBJECT

public:
    static QString sceneIdentifier() { return QStringLiteral("PreferencesController"); }
    static void registerScene(SceneRegistry& registry);
    static QString selectedPaneKey() { return QStringLiteral("selectedPreferencesPane"); }
    static QString generalPaneIdentifier() { return QStringLiteral("GeneralPane"); }
    static QString updatesPaneIdentifier() { return QStringLiteral("UpdatesPane"); }

    explicit PreferencesController(QWidget* parent = nullptr);
    ~PreferencesController() override;

    GeneralPreferencesViewController* generalPane() const { return m_general; }
    VersionCheckViewController* updatesPane() const { return m_updates; }

    // The identifier of the tab at `index`; empty when there is none.
    QString identifierOfTab(int index) const;
    // The index of the first tab whose identifier is `identifier`; 0 when none is.
    int indexOfTab(const QString& identifier) const;
    void selectTab(const QString& identifier);

    // Shows the remembered pane (the first one when none or an unknown one is remembered).
    void viewDidLoad();
    // Remembers the pane shown.
    void viewWillDisappear();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    GeneralPreferencesViewController* m_general = nullptr;
    VersionCheckViewController* m_updates = nullptr;
};
