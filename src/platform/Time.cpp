#include "platform/Time.h"

#include "platform/RunLoop.h"

#include <QFileInfo>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Far beyond any date of the program (±100 million years) yet well inside qint64 milliseconds.
constexpr double kLimit = 3.2e15;
} // namespace

namespace Dates {
QDateTime toDateTime(Date date)
{
    if (!std::isfinite(date) || std::abs(date) > kLimit)
        return {};
    return QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(std::floor(date * 1000.0)), QTimeZone::utc());
}

Date fromDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return kNaN;
    return static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0;
}
} // namespace Dates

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

namespace {
QByteArray environmentZone()
{
    // A marker byte tells "unset" apart from "set to the empty string".
    const char* tz = std::getenv("TZ");
    return tz ? QByteArray("=") + tz : QByteArray("-");
}

QByteArray systemZoneKey()
{
    const QFileInfo link(QStringLiteral("/etc/localtime"));
    return link.symLinkTarget().toUtf8() + ':'
        + QByteArray::number(link.lastModified().toMSecsSinceEpoch());
}

QTimeZone zoneFor(const QByteArray& tzMarker)
{
    if (tzMarker.startsWith('=')) {
        QByteArray tz = tzMarker.mid(1);
        if (tz.startsWith(':'))
            tz = tz.mid(1);
        // The C library reads an empty TZ as UTC; a path names a zone file, which only the
        // system zone can stand for.
        if (tz.isEmpty())
            return QTimeZone::utc();
        if (!tz.startsWith('/')) {
            const QTimeZone named(tz);
            if (named.isValid())
                return named;
            // Not a zone Qt knows by that name: glibc falls back to UTC, and so do we.
            return QTimeZone::utc();
        }
    }
    const QTimeZone system = QTimeZone::systemTimeZone();
    return system.isValid() ? system : QTimeZone::utc();
}
} // namespace

bool Calendar::readZone(bool checkSystem)
{
    const QByteArray tz = environmentZone();
    const bool tzChanged = !m_read || tz != m_tz;
    bool systemChanged = false;
    if (checkSystem || !m_read) {
        const QByteArray key = systemZoneKey();
        systemChanged = m_read && key != m_systemKey;
        m_systemKey = key;
        m_systemCheckedAt = RunLoop::main().monotonic();
    }
    if (!tzChanged && !systemChanged)
        return false;
    m_tz = tz;
    tzset(); // keep the C library's idea of local time in step with ours
    const QTimeZone zone = zoneFor(tz);
    const bool changed = m_read && zone != m_zone;
    m_zone = zone;
    m_read = true;
    return changed;
}

void Calendar::followZone()
{
    const double now = RunLoop::main().monotonic();
    readZone(!(std::abs(now - m_systemCheckedAt) < 1.0));
}

bool Calendar::refreshTimeZone()
{
    return readZone(true);
}

QTimeZone Calendar::timeZone()
{
    followZone();
    return m_zone;
}

QByteArray Calendar::timeZoneId()
{
    return timeZone().id();
}

QDateTime Calendar::localDateTime(Date date)
{
    followZone();
    const QDateTime utc = Dates::toDateTime(date);
    return utc.isValid() ? utc.toTimeZone(m_zone) : QDateTime();
}

Date Calendar::startOfDay(Date date)
{
    const QDateTime local = localDateTime(date);
    if (!local.isValid())
        return kNaN;
    return Dates::fromDateTime(local.date().startOfDay(m_zone));
}

Date Calendar::startOfNextDay(Date date)
{
    const QDateTime local = localDateTime(date);
    if (!local.isValid())
        return kNaN;
    return Dates::fromDateTime(local.date().addDays(1).startOfDay(m_zone));
}

bool Calendar::isSameDay(Date a, Date b)
{
    const QDateTime la = localDateTime(a);
    const QDateTime lb = localDateTime(b);
    return la.isValid() && lb.isValid() && la.date() == lb.date();
}

bool Calendar::isDateInToday(Date date, Date now)
{
    return isSameDay(date, now);
}

template <typename Shift> Date Calendar::shifted(Date date, Shift shift)
{
    // Work on whole seconds and add the difference back: the fraction of the second is carried
    // over exactly instead of passing through QDateTime's milliseconds.
    if (!std::isfinite(date) || std::abs(date) > kLimit)
        return kNaN;
    followZone();
    const double whole = std::floor(date);
    const QDateTime local
        = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(whole), QTimeZone::utc())
              .toTimeZone(m_zone);
    const QDateTime moved = shift(local);
    if (!moved.isValid())
        return kNaN;
    const qint64 delta = moved.toSecsSinceEpoch() - static_cast<qint64>(whole);
    return date + static_cast<double>(delta);
}

Date Calendar::addingDays(Date date, int days)
{
    return shifted(date, [days](const QDateTime& d) { return d.addDays(days); });
}

Date Calendar::addingMonths(Date date, int months)
{
    return shifted(date, [months](const QDateTime& d) { return d.addMonths(months); });
}

Date Calendar::addingYears(Date date, int years)
{
    return shifted(date, [years](const QDateTime& d) { return d.addYears(years); });
}

DateInterval Calendar::dayInterval(Date date)
{
    return DateInterval(startOfDay(date), startOfNextDay(date));
}
