#include "platform/Time.h"

#include <QFileInfo>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace Dates {
QDateTime toDateTime(Date date)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(date * 1000.0)),
                                          QTimeZone::utc());
}

Date fromDateTime(const QDateTime& dateTime)
{
    return static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0;
}
}  // namespace Dates

std::optional<DateInterval> DateInterval::intersection(const DateInterval& other) const
{
    if (!intersects(other))
        return std::nullopt;
    return DateInterval(std::max(start, other.start), std::min(end, other.end));
}

Calendar& Calendar::current()
{
    static Calendar calendar;
    return calendar;
}

static QByteArray zoneKey()
{
    // TZ wins over the system setting; the target of /etc/localtime names the system zone.
    const char* tz = std::getenv("TZ");
    if (tz && *tz)
        return QByteArray("env:") + tz;
    const QFileInfo link(QStringLiteral("/etc/localtime"));
    return QByteArray("sys:") + link.symLinkTarget().toUtf8() + ':' +
           QByteArray::number(link.lastModified().toMSecsSinceEpoch());
}

bool Calendar::refreshTimeZone()
{
    const QByteArray key = zoneKey();
    if (key == m_zoneKey && m_zone.isValid())
        return false;
    const bool changed = !m_zoneKey.isEmpty();
    m_zoneKey = key;
    tzset();
    m_zone = QTimeZone::systemTimeZone();
    if (!m_zone.isValid())
        m_zone = QTimeZone::utc();
    return changed;
}

QTimeZone Calendar::timeZone()
{
    refreshTimeZone();
    return m_zone;
}

QByteArray Calendar::timeZoneId()
{
    return timeZone().id();
}

QDateTime Calendar::localDateTime(Date date)
{
    return Dates::toDateTime(date).toTimeZone(timeZone());
}

Date Calendar::startOfDay(Date date)
{
    const QDateTime local = localDateTime(date);
    return Dates::fromDateTime(local.date().startOfDay(m_zone));
}

Date Calendar::startOfNextDay(Date date)
{
    const QDateTime local = localDateTime(date);
    return Dates::fromDateTime(local.date().addDays(1).startOfDay(m_zone));
}

bool Calendar::isSameDay(Date a, Date b)
{
    return localDateTime(a).date() == localDateTime(b).date();
}

bool Calendar::isDateInToday(Date date, Date now)
{
    return isSameDay(date, now);
}

Date Calendar::addingDays(Date date, int days)
{
    return Dates::fromDateTime(localDateTime(date).addDays(days)) + std::fmod(date, 0.001);
}

Date Calendar::addingMonths(Date date, int months)
{
    return Dates::fromDateTime(localDateTime(date).addMonths(months)) + std::fmod(date, 0.001);
}

Date Calendar::addingYears(Date date, int years)
{
    return Dates::fromDateTime(localDateTime(date).addYears(years)) + std::fmod(date, 0.001);
}

DateInterval Calendar::dayInterval(Date date)
{
    return DateInterval(startOfDay(date), startOfNextDay(date));
}
