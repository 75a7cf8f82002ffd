#include "app/VersionCheckViewController.h"

#include "app/ShellText.h"
#include "platform/DistantDateFormatter.h"
#include "platform/Localization.h"
#include "store/Settings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>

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
    m_lastCheckedObservation = m_defaultsController->observe(
        Settings::Key::lastUpdatesCheck, [this] { showLastChecked(); });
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
