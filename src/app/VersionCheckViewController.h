#pragma once

#include "app/PreferencesTabViewItemViewController.h"

class QCheckBox;
class QLabel;
class QPushButton;
class UserDefaults;

// The Updates pane: the automatic check, bound to `autoCheckForUpdates`, the date of the last
// completed check, which follows "lastUpdatesCheck", and a button that checks now (a manual
// check, with its alert).
class VersionCheckViewController : public PreferencesTabViewItemViewController {
    Q_OBJECT

public:
    explicit VersionCheckViewController(QWidget* parent = nullptr);

    // The settings the pane's controls are bound to.
    UserDefaults& defaultsController() const { return *m_defaultsController; }

    QCheckBox* autoCheckForUpdatesCheckBox() const { return m_autoCheck; }
    QLabel* lastCheckedLabel() const { return m_lastChecked; }
    QPushButton* checkNowButton() const { return m_checkNow; }

    // The date of the last check as the pane shows it; "Never" without one.
    static QString lastCheckedText(UserDefaults& defaults);

private:
    void showLastChecked();

    UserDefaults* m_defaultsController;
    QCheckBox* m_autoCheck = nullptr;
    QLabel* m_lastChecked = nullptr;
    QPushButton* m_checkNow = nullptr;
    Observation m_lastCheckedObservation;
};
