/*
 * Ties three check boxes to their keys in the standard defaults through addSettingCheckBox(); only
 * the tray box also passes a callback, because its effect has to show at once and not just be
 * stored.
 */
#include "app/GeneralPreferencesViewController.h"

#include "platform/Localization.h"
#include "platform/Log.h"
#include "store/AppDelegate.h"
#include "store/Settings.h"

#include <QCheckBox>

GeneralPreferencesViewController::GeneralPreferencesViewController(QWidget* parent)
    : PreferencesTabViewItemViewController(parent)
{
    setIdentifier(QStringLiteral("GeneralPane"));
    UserDefaults& defaults = UserDefaults::standard();
    m_showStatusItem = addSettingCheckBox(
        localized("Show the &tray icon", "Preferences: shows the program's icon in the panel"),
        Settings::Key::showStatusItem, defaults,
        [this](QCheckBox* box) { showStatusItemAction(box); });
    m_suggestBreakActivities = addSettingCheckBox(
        localized("Suggest &break activities",
            "Preferences: the session-ended panel suggests what to do in a break"),
        Settings::Key::suggestBreakActivities, defaults);
    m_showTotalWorkedTime = addSettingCheckBox(
        localized("Show the total &worked time", "Preferences: the list shows its total time"),
        Settings::Key::showTotalWorkedTime, defaults);
}

void GeneralPreferencesViewController::showStatusItemAction(QObject* sender)
{
    // The cast gives null for a null sender and for an object that is no button, and a plain push
    // button fails the second test, so isChecked() below is read only from a button that has an on
    // and off state.
    auto* box = qobject_cast<QAbstractButton*>(sender);
    if (!box || !box->isCheckable())
        fatal("Invalid bool from sender");
    AppDelegate& app = AppDelegate::shared();
    // Unchecking with no icon shown does nothing, as removal first asks whether there is one.
    if (box->isChecked())
        app.createStatusItem();
    else if (app.hasStatusItem())
        app.removeStatusItem();
}
