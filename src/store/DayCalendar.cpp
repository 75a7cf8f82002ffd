#include "store/DayCalendar.h"

#include "platform/RunLoop.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {
constexpr double day = 86400.0;
// The table covers 1900 to 2037; others go to Calendar. Qt lists the offset changes after
// 2038 (from the zone's rule) differently from the offsets it converts with.
constexpr double tableFirst = -2208988800.0;
constexpr double tableLast = 2140000000.0;
constexpr double listedLast = 2147483647.0;
// How much the table grows beyond a date that falls outside it.
constexpr double margin = 4 * 366 * day;

// What identifies the zone in force: TZ, or the zone link and its target as they are on disk.
// Cheaper than Calendar's own check, which reads the link through QFileInfo on every call;
// the link is looked at no more than once a second (a new zone reaches the manager later
// than that anyway).
QByteArray zoneKey()
{
    if (const char* tz = std::getenv("TZ"); tz && *tz)
        return QByteArray("env:") + tz;
    static QByteArray linkKey;
    static double linkCheckedAt = 0;
    const double at = RunLoop::main().monotonic();
    if (!linkKey.isEmpty() && at >= linkCheckedAt && at < linkCheckedAt + 1.0)
        return linkKey;
    linkCheckedAt = at;
    QByteArray key("sys:");
    struct stat info { };
    if (::lstat("/etc/localtime", &info) == 0)
        key += QByteArray::number(qulonglong(info.st_ino)) + ':'
            + QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + ':'
            + QByteArray::number(qlonglong(info.st_mtim.tv_nsec));
    if (::stat("/etc/localtime", &info) == 0)
        key += ':' + QByteArray::number(qulonglong(info.st_ino)) + ':'
            + QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + ':'
            + QByteArray::number(qlonglong(info.st_mtim.tv_nsec));
    linkKey = key;
    return key;
}

struct Change {
    double at; // UTC seconds
    int before; // offset from UTC before `at`
    int after; // offset from `at` on
};

class ZoneTable {
public:
    bool usable(double date)
    {
        const QByteArray key = zoneKey();
        if (key != m_key) {
            m_key = key;
            m_zone = Calendar::current().timeZone();
            m_from = m_to = 0;
            m_changes.clear();
        }
        if (!(date >= tableFirst && date <= tableLast))
            return false;
        // A day's midnights look one day either side for clock changes.
        const bool low = date < m_from + 2 * day && m_from > tableFirst - margin;
        const bool high = date > m_to - 2 * day && m_to < listedLast;
        if (m_from == m_to || low || high)
            cover(date);
        return true;
    }

    int offsetAt(double date) const
    {
        auto it = std::upper_bound(m_changes.begin(), m_changes.end(), date,
            [](double d, const Change& c) { return d < c.at; });
        if (it == m_changes.begin())
            return m_initial;
        return std::prev(it)->after;
    }

    // The UTC moment of local midnight `local` (seconds of local time), or none when the
    // clocks skip or repeat it.
    std::optional<double> midnight(double local, int guess) const
    {
        int offset = offsetAt(local - guess);
        double moment = local - offset;
        if (offsetAt(moment) != offset) {
            offset = offsetAt(moment);
            moment = local - offset;
            if (offsetAt(moment) != offset)
                return std::nullopt;
        }
        auto it = std::lower_bound(m_changes.begin(), m_changes.end(), moment - day,
            [](const Change& c, double d) { return c.at < d; });
        for (; it != m_changes.end() && it->at <= moment + day; ++it) {
            // Turning the clocks back repeats the local times [at + after, at + before).
            if (it->after < it->before && local >= it->at + it->after
                && local < it->at + it->before)
                return std::nullopt;
        }
        return moment;
    }

private:
    void cover(double date)
    {
        double from = m_from == m_to ? date - margin : std::min(m_from, date - margin);
        double to = m_from == m_to ? date + margin : std::max(m_to, date + margin);
        from = std::max(from, tableFirst - margin);
        to = std::min(to, listedLast);
        const QDateTime start = QDateTime::fromSecsSinceEpoch(qint64(from), QTimeZone::utc());
        const QDateTime end = QDateTime::fromSecsSinceEpoch(qint64(to), QTimeZone::utc());
        m_initial = m_zone.offsetFromUtc(start);
        m_changes.clear();
        int previous = m_initial;
        if (m_zone.hasTransitions()) {
            for (const QTimeZone::OffsetData& data : m_zone.transitions(start, end)) {
                const double at = double(data.atUtc.toSecsSinceEpoch());
                if (at <= from || data.offsetFromUtc == previous)
                    continue;
                m_changes.push_back({ at, previous, data.offsetFromUtc });
                previous = data.offsetFromUtc;
            }
        }
        m_from = from;
        m_to = to;
    }

    QByteArray m_key;
    QTimeZone m_zone;
    double m_from = 0;
    double m_to = 0;
    int m_initial = 0;
    std::vector<Change> m_changes;
};

ZoneTable& table()
{
    static auto* zoneTable = new ZoneTable();
    return *zoneTable;
}
} // namespace

DateInterval DayCalendar::dayInterval(Date date)
{
    ZoneTable& zone = table();
    if (!std::isfinite(date) || !zone.usable(date))
        return Calendar::current().dayInterval(date);
    const int offset = zone.offsetAt(date);
    const double local = std::floor((date + offset) / day) * day;
    const std::optional<double> start = zone.midnight(local, offset);
    const std::optional<double> end = zone.midnight(local + day, offset);
    if (!start || !end || date < *start || date >= *end)
        return Calendar::current().dayInterval(date);
    return DateInterval(*start, *end);
}
