#pragma once

#include "app/PreferencesTabViewItemViewController.h"

class QCheckBox;
class QLabel;
class UserDefaults;

// The Updates pane: the automatic check, bound to `autoCheckForUpdates`, and the date of the
// last completed check, which follows "lastUpdatesCheck".
class VersionCheckViewController : public PreferencesTabViewItemViewController {
    Q_OBJECT

public:
    explicit VersionCheckViewController(QWidget* parent = nullptr);

    // The settings the pane's controls are bound to.
    UserDefaults& defaultsController() const { return *m_defaultsController; }

    QCheckBox* autoCheckForUpdatesCheckBox() const { return m_autoCheck; }
    QLabel* lastCheckedLabel() const { return m_lastChecked; }

    // The date of the last check as the pane shows it; "Never" without one.
    static QString lastCheckedText(UserDefaults& defaults);

private:
    void showLastChecked();

    UserDefaults* m_defaultsController;
    QCheckBox* m_autoCheck = nullptr;
    QLabel* m_lastChecked = nullptr;
    Observation m_lastCheckedObservation;
};
