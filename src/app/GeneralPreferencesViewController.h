#pragma once

#include "app/PreferencesTabViewItemViewController.h"

class QCheckBox;

// The General pane: the tray icon, break suggestions and the list's total worked time, each a
// box bound to its setting. The tray box also makes or removes the tray icon at once.
class GeneralPreferencesViewController : public PreferencesTabViewItemViewController {
    Q_OBJECT

public:
    explicit GeneralPreferencesViewController(QWidget* parent = nullptr);

    QCheckBox* showStatusItemCheckBox() const { return m_showStatusItem; }
    QCheckBox* suggestBreakActivitiesCheckBox() const { return m_suggestBreakActivities; }
    QCheckBox* showTotalWorkedTimeCheckBox() const { return m_showTotalWorkedTime; }

    // The tray box's action: `sender` must be a check box (else the fatal stop "Invalid bool
    // from sender"); checked makes a new tray icon, unchecked removes the one shown. It writes
    // no setting: the box's binding keeps `showStatusItem` in step.
    void showStatusItemAction(QObject* sender);

private:
    QCheckBox* m_showStatusItem = nullptr;
    QCheckBox* m_suggestBreakActivities = nullptr;
    QCheckBox* m_showTotalWorkedTime = nullptr;
};
