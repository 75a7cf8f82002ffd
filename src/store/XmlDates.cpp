/*
 * Converts between seconds since 1970 and the UTC date text of the XML file, using integer
 * calendar arithmetic. Writing splits the seconds into a day number and a time of day, then turns
 * the day number into a civil date. Reading walks a cursor through the text, checks the field
 * ranges and only then goes back through the day number, subtracting the zone offset.
 */
#include "store/XmlDates.h"

#include <cmath>
#include <cstdint>

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date, and back (Howard Hinnant's algorithms).
int64_t daysFromCivil(int64_t y, int m, int d)
{
    // Years run from March here, so January and February belong to the year before and the leap
    // day comes last.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // gives era -1 and year 399 of that era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the year counted from 1 March. For 1 May the month term is (153 * 2 + 2) / 5 = 61,
    // the days of March and April.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01.
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. On the era's last day, 146096, this gives
    // 145999 / 365 = 399 and not 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0; 10 and 11 are January and February, which move the year on by
    // one below.
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

bool isLeap(int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int64_t y, int m)
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Writes `v`, which must be 0 to 99, and returns the position after it.
char* twoDigits(char* p, int v)
{
    *p++ = char('0' + v / 10);
    *p++ = char('0' + v % 10);
    return p;
}

// Beyond this the seconds no longer fit the day arithmetic; no real record gets near it.
constexpr double maximumMagnitude = 1e17;

class Cursor {
public:
    explicit Cursor(QStringView text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    void skipSpace()
    {
        while (!atEnd()
            && (m_text[m_pos] == u' ' || m_text[m_pos] == u'\t' || m_text[m_pos] == u'\n'
                || m_text[m_pos] == u'\r'))
            ++m_pos;
    }
    bool take(char16_t c)
    {
        if (atEnd() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }
    bool peek(char16_t c) const { return !atEnd() && m_text[m_pos] == c; }
    qsizetype digitRun() const
    {
        qsizetype n = 0;
        while (m_pos + n < m_text.size() && isDigit(m_text[m_pos + n]))
            ++n;
        return n;
    }
    // Exactly `count` digits.
    bool number(qsizetype count, int64_t& out)
    {
        // On failure neither the position nor `out` changes. Further digits may follow and stay
        // unread.
        if (count <= 0 || digitRun() < count)
            return false;
        int64_t v = 0;
        for (qsizetype i = 0; i < count; ++i)
            v = v * 10 + (m_text[m_pos + i].unicode() - u'0');
        m_pos += count;
        out = v;
        return true;
    }
    // One or two digits; when more digits follow (an abutting field), exactly two.
    bool field(int64_t& out)
    {
        const qsizetype run = digitRun();
        if (run == 0)
            return false;
        // From "0409" this takes 04 and leaves 09 for the next field.
        return number(run >= 2 ? 2 : 1, out);
    }

private:
    static bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
    QStringView m_text;
    qsizetype m_pos = 0;
};
} // namespace

namespace XmlDates {

bool append(QByteArray& out, Date date)
{
    // Checked before the cast below, because converting a double outside the integer's range is
    // undefined.
    if (!std::isfinite(date) || std::fabs(date) > maximumMagnitude)
        return false;
    const auto seconds = static_cast<int64_t>(std::floor(date));
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 gives day 0 and rest
    // -1, corrected to day -1 and 86399, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(days, year, month, day);

    char buffer[48];
    char* p = buffer;
    if (year >= 0 && year <= 9999) {
        const int y = int(year);
        *p++ = char('0' + y / 1000);
        *p++ = char('0' + y / 100 % 10);
        *p++ = char('0' + y / 10 % 10);
        *p++ = char('0' + y % 10);
    } else {
        if (year < 0)
            *p++ = '-';
        char digits[24];
        // Digits come out lowest first, so they are collected here and copied in reverse after
        // padding to four: -5 becomes "-0005".
        int n = 0;
        for (uint64_t u = year < 0 ? uint64_t(-year) : uint64_t(year); u; u /= 10)
            digits[n++] = char('0' + u % 10);
        for (int pad = n; pad < 4; ++pad)
            *p++ = '0';
        while (n)
            *p++ = digits[--n];
    }
    *p++ = '-';
    p = twoDigits(p, month);
    *p++ = '-';
    p = twoDigits(p, day);
    *p++ = ' ';
    p = twoDigits(p, int(rest / 3600));
    *p++ = ':';
    p = twoDigits(p, int(rest / 60 % 60));
    *p++ = ':';
    p = twoDigits(p, int(rest % 60));
    for (const char c : { ' ', '+', '0', '0', '0', '0' })
        *p++ = c;
    out.append(buffer, p - buffer);
    return true;
}

QString format(Date date)
{
    QByteArray bytes;
    if (!append(bytes, date))
        return {};
    return QString::fromLatin1(bytes);
}

std::optional<Date> parse(QStringView text)
{
    Cursor c(text);
    int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;

    c.skipSpace();
    const bool negativeYear = c.take(u'-');
    // The year takes the whole run of digits, unlike the later fields, since it may be longer than
    // four.
    const qsizetype yearDigits = c.digitRun();
    if (yearDigits == 0 || yearDigits > 12 || !c.number(yearDigits, year))
        return std::nullopt;
    if (negativeYear)
        year = -year;
    if (!c.take(u'-'))
        return std::nullopt;
    c.skipSpace();
    if (!c.field(month) || !c.take(u'-'))
        return std::nullopt;
    c.skipSpace();
    if (!c.field(day))
        return std::nullopt;
    c.skipSpace();
    if (!c.field(hour) || !c.take(u':'))
        return std::nullopt;
    c.skipSpace();
    if (!c.field(minute) || !c.take(u':'))
        return std::nullopt;
    c.skipSpace();
    if (!c.field(second))
        return std::nullopt;

    c.skipSpace();
    int64_t offset = 0;
    if (c.take(u'Z')) {
        offset = 0;
    } else {
        int sign = 0;
        if (c.take(u'+'))
            sign = 1;
        else if (c.take(u'-'))
            sign = -1;
        else
            return std::nullopt;
        int64_t zoneHours = 0, zoneMinutes = 0;
        if (!c.number(2, zoneHours))
            return std::nullopt;
        if (c.take(u':')) {
            if (!c.number(2, zoneMinutes))
                return std::nullopt;
        } else if (c.digitRun() > 0 && !c.number(2, zoneMinutes)) {
            return std::nullopt;
        }
        if (zoneHours > 23 || zoneMinutes > 59)
            return std::nullopt;
        // The offset is what the zone is ahead of UTC, so it is subtracted at the end: 09:15 at
        // +05:30 is 03:45 UTC.
        offset = sign * (zoneHours * 3600 + zoneMinutes * 60);
    }
    // No white space is skipped after the zone, so even a trailing space gives no date.
    if (!c.atEnd())
        return std::nullopt;

    // The month is tested first because daysInMonth() uses it as a table index.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, int(month)) || hour > 23
        || minute > 59 || second > 59)
        return std::nullopt;
    const int64_t days = daysFromCivil(year, int(month), int(day));
    const int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - offset;
    return static_cast<Date>(seconds);
}

} // namespace XmlDates
