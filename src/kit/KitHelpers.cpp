/*
 * Holds independent helpers for calendar days, the user's clock style and text positions. The
 * clock test formats a moment in a locale and looks for its AM or PM symbol in the result, while
 * the range conversion walks a string one grapheme at a time.
 */
#include "kit/KitHelpers.h"

#include "platform/Log.h"
#include "platform/RunLoop.h"

#include <QTextBoundaryFinder>

#include <cmath>

const QString& rowIndexesPasteboardType()
{
    static const QString type = QStringLiteral("com.quillon.ombrelis.rowindexes");
    return type;
}

Date startOfNextDay(Date date)
{
    Calendar& calendar = Calendar::current();
    const Date next = calendar.startOfDay(calendar.addingDays(date, 1));
    if (!std::isfinite(next))
        fatal(QStringLiteral("Cannot form the start of the next day of ") + QString::number(date));
    return next;
}

bool showsAmPmSymbol(const QString& timeText, const QString& amSymbol, const QString& pmSymbol)
{
    // Every text contains the empty string, so an empty symbol would always be "found".
    return (!amSymbol.isEmpty() && timeText.contains(amSymbol))
        || (!pmSymbol.isEmpty() && timeText.contains(pmSymbol));
}

bool uses24HourClock(const QLocale& locale, Date moment)
{
    const QDateTime local = Calendar::current().localDateTime(moment);
    // A moment without a valid local time is judged at noon, which a 12-hour format marks with its
    // PM symbol.
    const QString text
        = locale.toString(local.isValid() ? local.time() : QTime(12, 0), QLocale::ShortFormat);
    return !showsAmPmSymbol(text, locale.amText(), locale.pmText());
}

bool uses24HourClock()
{
    return uses24HourClock(QLocale::system(), RunLoop::main().now());
}

std::optional<StringRange> rangeFromNSRange(const QString& string, TextRange range)
{
    if (range.location < 0 || range.length < 0)
        return std::nullopt;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    // Moves `count` characters on from the finder's position; false when the end is passed.
    auto move = [&finder, &string](qsizetype count) {
        // A count of 0 succeeds even at the end of the string, so an empty range there is
        // accepted.
        for (qsizetype i = 0; i < count; ++i) {
            if (finder.position() >= string.size())
                return false;
            if (finder.toNextBoundary() < 0)
                return false;
        }
        return true;
    };
    finder.toStart();
    if (!move(range.location))
        return std::nullopt;
    // The second move goes on from here. In a string of "a", an emoji of two code units and "b",
    // location 1 and length 1 give begin 1 and end 3.
    const qsizetype begin = finder.position();
    if (!move(range.length))
        return std::nullopt;
    return StringRange { begin, finder.position() };
}
