#include "desktop/TimeZoneWatcher.h"

#include "desktop/DBusNames.h"
#include "platform/Time.h"

#include <QFileInfo>
#include <QTimer>

namespace {
// Tools that replace the link in two steps (unlink, then symlink) leave a moment without a
// zone; reading after the folder settles avoids announcing that moment as a change.
constexpr int folderSettleMs = 200;
} // namespace

TimeZoneWatcher::TimeZoneWatcher(
    QDBusConnection bus, Handler onChange, const QString& folder, QObject* parent)
    : QObject(parent)
    , m_onChange(std::move(onChange))
    , m_zoneId(Calendar::current().timeZoneId())
{
    if (bus.isConnected()) {
        bus.connect(DBusNames::timedatedService(), DBusNames::timedatedPath(),
            DBusNames::propertiesInterface(), QStringLiteral("PropertiesChanged"), this,
            SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    }
    if (QFileInfo(folder).isDir())
        m_folderWatcher.addPath(folder);
    connect(&m_folderWatcher, &QFileSystemWatcher::directoryChanged, this,
        &TimeZoneWatcher::scheduleCheck);
}

bool TimeZoneWatcher::checkTimeZone()
{
    const QByteArray id = Calendar::current().timeZoneId();
    if (id == m_zoneId)
        return false;
    const QByteArray previous = m_zoneId;
    m_zoneId = id;
    if (m_onChange)
        m_onChange(previous, id);
    return true;
}

void TimeZoneWatcher::onPropertiesChanged(
    const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
{
    const QString key = QStringLiteral("Timezone");
    if (interface != DBusNames::timedatedInterface())
        return;
    if (changed.contains(key) || invalidated.contains(key))
        checkTimeZone(); // timedated announces after the link is in place
}

void TimeZoneWatcher::scheduleCheck()
{
    if (m_checkScheduled)
        return;
    m_checkScheduled = true;
    // A real-time wait on purpose: it follows the file system, not the session clock.
    QTimer::singleShot(folderSettleMs, this, [this] {
        m_checkScheduled = false;
        checkTimeZone();
    });
}
