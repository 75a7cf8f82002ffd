/*
 * Builds the Updates pane of the preferences and keeps its date label in step with the stored
 * settings. The constructor adds the rows from top to bottom, starts observing the date and then
 * fills the label once. A click on the button is just handed to the application's delegate; the
 * label changes when the stored date does, not because of the click.
 */
#include "app/VersionCheckViewController.h"

#include "app/ApplicationDelegate.h"
#include "app/ShellText.h"
#include "platform/DistantDateFormatter.h"
#include "platform/Localization.h"
#include "store/Settings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

VersionCheckViewController::VersionCheckViewController(QWidget* parent)
    : PreferencesTabViewItemViewController(parent)
    , m_defaultsController(&UserDefaults::standard())
{
    setIdentifier(QStringLiteral("UpdatesPane"));
    m_autoCheck = addSettingCheckBox(
        localized("&Check for updates automatically", "Preferences: checks once a week"),
        Settings::Key::autoCheckForUpdates, *m_defaultsController);
    m_lastChecked = new QLabel(this);
    m_lastChecked->setObjectName(QStringLiteral("lastCheckedLabel"));
    m_lastChecked->setTextFormat(Qt::PlainText);
    form()->addRow(shellText(ShellTextKind::lastChecked) + QLatin1Char(':'), m_lastChecked);
    m_checkNow = new QPushButton(
        localized("Check &Now", "Preferences: checks for a newer version at once"), this);
    m_checkNow->setObjectName(QStringLiteral("checkNowButton"));
    // Maximum keeps the button at its natural width instead of stretching it across the form's
    // field column.
    m_checkNow->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(m_checkNow, &QPushButton::clicked, this, [this] {
        // The application's own delegate; a pane made without one (in tests) checks nothing.
        if (AppDelegate::isRegistered())
            if (auto* app = dynamic_cast<ApplicationDelegate*>(&AppDelegate::shared()))
                app->checkForUpdates(m_checkNow);
    });
    form()->addRow(QString(), m_checkNow);
    // The callback writes to the label, so this comes after the label is made.
    m_lastCheckedObservation = m_defaultsController->observe(
        Settings::Key::lastUpdatesCheck, [this] { showLastChecked(); });
    // The date already stored is shown here, without relying on the observation to report it.
    showLastChecked();
}

QString VersionCheckViewController::lastCheckedText(UserDefaults& defaults)
{
    const std::optional<Date> date = Settings::lastUpdatesCheck(defaults);
    if (!date)
        return localized("Never", "Preferences: no update check has been made yet");
    return DistantDateFormatter::plainStringFromDate(
        *date, DistantDateFormatter::Style::Medium, DistantDateFormatter::Style::Short);
}

void VersionCheckViewController::showLastChecked()
{
    m_lastChecked->setText(lastCheckedText(*m_defaultsController));
}
