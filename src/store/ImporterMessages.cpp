/*
 * Turns import errors into the localized text shown to the user. The ImportError factories only
 * record the facts of a failure; the wording is made later, when message() picks a text by the
 * error's kind and fills it in. Overlap messages cost the most, since each one formats four dates
 * and two durations, so a whole report shares one MessageContext that holds the cut format, the
 * cached date texts and the duration formatter. Texts taken from the file or the store mostly go
 * through quoted(), which bounds their length.
 */
#include "store/Importer.h"

#include "platform/DurationFormatter.h"
#include "platform/Localization.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <map>

namespace {
// Dates as the platform's short date and medium time styles show them, in the current time
// zone. The offsets come from a table of the zone's transitions, filled as dates need them:
// a conversion through the zone database for every date would cost tens of microseconds.
class DateTexts {
public:
    // Zone and formats are fixed here, so one object writes all its dates alike even if the
    // current time zone changes meanwhile.
    DateTexts()
        : m_zone(Calendar::current().timeZone())
    {
        // Matches the zone placeholder "t" standing alone, with the blanks around it. One blank
        // replaces it so that neighbouring parts stay apart, and trimmed() removes that blank at
        // either end: "HH:mm:ss t" becomes "HH:mm:ss".
        static const QRegularExpression zoneName(QStringLiteral("\\s*\\bt\\b\\s*"));
        m_dateFormat = m_locale.dateFormat(QLocale::ShortFormat);
        m_timeFormat = m_locale.timeFormat(QLocale::LongFormat)
                           .replace(zoneName, QStringLiteral(" "))
                           .trimmed();
    }

    // Gives an empty text for a date that cannot be converted.
    QString text(Date date)
    {
        const QDateTime local = Dates::toDateTime(date + offsetAt(date));
        if (!local.isValid())
            return {};
        // Runs share days and times of day; the locale's formatting is the slow part.
        const qint64 day = local.date().toJulianDay();
        auto d = m_days.constFind(day);
        if (d == m_days.cend())
            d = m_days.insert(day, m_locale.toString(local.date(), m_dateFormat));
        // Fractions of a second are dropped, so times within one second share an entry and the
        // table cannot outgrow the seconds of a day: 01:00:00.900 has key 3600.
        const int second = local.time().msecsSinceStartOfDay() / 1000;
        auto t = m_times.constFind(second);
        if (t == m_times.cend())
            t = m_times.insert(second, m_locale.toString(local.time(), m_timeFormat));
        return *d + QStringLiteral(", ") + *t;
    }

private:
    // A stretch of time with one UTC offset in seconds. Its start is the key in m_spans; `end` is
    // exclusive, being the moment of the next transition.
    struct Span {
        Date end;
        int offset;
    };

    int offsetAt(Date date)
    {
        // upper_bound() finds the first span that starts after the date, so only the one before it
        // can contain the date. The test against its end is still needed, because spans are filled
        // on demand and may have gaps between them.
        auto it = m_spans.upper_bound(date);
        if (it != m_spans.begin()) {
            --it;
            if (date < it->second.end)
                return it->second.offset;
        }
        const QDateTime at = Dates::toDateTime(date);
        // Nothing is cached for an invalid date; text() then fails on the same value and returns
        // an empty text.
        if (!at.isValid())
            return 0;
        const int offset = m_zone.offsetFromUtc(at);
        // A side without a transition stays infinite, so in a zone that has none a single span
        // serves every later date.
        Date start = -INFINITY;
        Date end = INFINITY;
        if (m_zone.hasTransitions()) {
            // previousTransition() looks strictly before its argument. The extra millisecond makes
            // a transition exactly at this date count as the start of its span.
            const auto previous = m_zone.previousTransition(at.addMSecs(1));
            const auto next = m_zone.nextTransition(at);
            if (previous.atUtc.isValid())
                start = Dates::fromDateTime(previous.atUtc);
            if (next.atUtc.isValid())
                end = Dates::fromDateTime(next.atUtc);
        }
        // Transitions pass through QDateTime, which keeps milliseconds, while a Date can be finer.
        // A span that does not contain the date it was made for is not stored; the offset is still
        // returned.
        if (start <= date && date < end)
            m_spans[start] = { end, offset };
        return offset;
    }

    QLocale m_locale;
    QTimeZone m_zone;
    QString m_dateFormat;
    QString m_timeFormat;
    std::map<Date, Span> m_spans;
    QHash<qint64, QString> m_days;
    QHash<int, QString> m_times;
};

// A format whose only placeholders are "%@", cut at them once so that filling it is a join;
// any other format goes through formatted().
class FilledFormat {
public:
    explicit FilledFormat(const QString& format)
        : m_format(format)
    {
        const QString marker = QStringLiteral("%@");
        QString rest = format;
        // Equal counts mean that each "%" begins a "%@". "%1$@" or "%%" breaks the equality and
        // leaves the format to formatted().
        if (rest.count(QLatin1Char('%')) != rest.count(marker))
            return;
        m_pieces = rest.split(marker);
        m_simple = true;
    }

    QString fill(const QStringList& arguments) const
    {
        // N placeholders cut the format into N + 1 pieces; with any other number of arguments the
        // join would not fit.
        if (!m_simple || arguments.size() + 1 != m_pieces.size()) {
            QVariantList list;
            for (const QString& a : arguments)
                list << a;
            return formatted(m_format, list);
        }
        // Arguments are appended and not scanned again, so a task name containing "%@" comes out
        // unchanged.
        QString out = m_pieces[0];
        for (qsizetype i = 0; i < arguments.size(); ++i)
            out += arguments[i] + m_pieces[i + 1];
        return out;
    }

private:
    QString m_format;
    QStringList m_pieces;
    bool m_simple = false;
};

// To the second ("1:25:30", "25:30", "0:42"): a report tells exactly what it discarded.
QString durationText(DurationFormatter& formatter, double seconds)
{
    // Hours are allowed only from 3600 seconds up: 5130 gives "1:25:30", 1530 gives "25:30".
    formatter.setAllowedUnits((std::abs(seconds) >= 3600 ? DurationFormatter::Hour : 0)
        | DurationFormatter::Minute | DurationFormatter::Second);
    return formatter.formattedString(seconds).value_or(QString());
}

// The format has ten placeholders, five for the imported session and five for the stored one;
// overlapMessage() must pass its arguments in this order.
QString overlapFormat()
{
    const QString indent = QStringLiteral("\n    ");
    const QString format
        = localized("Imported session “%@” from task “%@”:", "Imported session from task") + indent
        + localized("starting at %@", "starting at") + indent
        + localized("ending at %@", "ending at") + indent + localized("duration %@", "duration")
        + QStringLiteral("\n")
        + localized(
            "was discarded because it did overlap a “%@” session from task “%@”:", "Discard reason")
        + indent + localized("starting at %@", "starting at") + indent
        + localized("ending at %@", "ending at") + indent + localized("duration %@", "duration");
    // The assembled text is itself looked up as a key, so changing or translating one of its parts
    // changes the key used here.
    return localized(format, QStringLiteral("overlapping runs error"));
}

// What the messages of one report share.
struct MessageContext {
    // The "::" is needed because the member hides the function of the same name.
    FilledFormat overlapFormat { ::overlapFormat() };
    DateTexts dates;
    DurationFormatter durations { DurationFormatter::UnitsStyle::Positional };
};

// The imported run is read from its copied values, since the importer deletes the run itself after
// reporting it. The stored run is read when the message is made.
QString overlapMessage(MessageContext& c, const ImportDummyRun& imported, const TavrinRun& existing)
{
    const auto task = existing.task();
    const auto taskName = task ? task->name() : std::nullopt;
    return c.overlapFormat.fill({ ImportError::quoted(imported.runDescription),
        ImportError::quoted(imported.taskName), c.dates.text(imported.start),
        c.dates.text(imported.end), durationText(c.durations, imported.end - imported.start),
        ImportError::quoted(existing.runDescription().value_or(QString())),
        ImportError::quoted(taskName ? *taskName : QStringLiteral("unknown")),
        c.dates.text(existing.start()), c.dates.text(existing.end()),
        durationText(c.durations, existing.duration()) });
}

// Declared ahead because the ImportError members below call it; the definition is in the second
// unnamed namespace.
QString message(const ImportError& error, MessageContext* shared);
} // namespace

ImportError ImportError::badXML(QString path)
{
    ImportError error;
    error.kind = Kind::BadXML;
    error.path = std::move(path);
    return error;
}

ImportError ImportError::parseError(QString description)
{
    ImportError error;
    error.kind = Kind::ParseError;
    error.detail = std::move(description);
    return error;
}

// Shares ownership of the stored run, so that it can still be read when the message is made.
ImportError ImportError::overlappingRuns(
    ImportDummyRun imported, std::shared_ptr<TavrinRun> existing)
{
    ImportError error;
    error.kind = Kind::OverlappingRuns;
    error.imported = std::move(imported);
    error.existing = std::move(existing);
    return error;
}

ImportError ImportError::storeFailed(QString message)
{
    ImportError error;
    error.kind = Kind::StoreFailed;
    error.detail = std::move(message);
    return error;
}

QString ImportError::localizedMessage() const
{
    return message(*this, nullptr);
}

QStringList ImportError::localizedMessages(const std::vector<ImportError>& errors)
{
    MessageContext shared;
    QStringList messages;
    messages.reserve(qsizetype(errors.size()));
    for (const ImportError& error : errors)
        messages << message(error, &shared);
    return messages;
}

// `total` may exceed the list, as the importer counts errors beyond those it keeps. With 3 shown
// and a total of 5, the last entry says that 2 more exist.
QString ImportError::reportText(const std::vector<ImportError>& listed, std::size_t total)
{
    const std::size_t shown = std::min(listed.size(), reportLimit);
    MessageContext shared;
    QStringList messages;
    messages.reserve(qsizetype(shown) + 1);
    for (std::size_t i = 0; i < shown; ++i)
        messages << message(listed[i], &shared);
    // This test also keeps the unsigned subtraction from wrapping when `total` is smaller than the
    // number shown.
    if (total > shown)
        messages << formatted(localized("… and %ld more", "Import report: messages not listed"),
            { QVariant::fromValue(qint64(total - shown)) });
    return messages.join(QStringLiteral("\n\n"));
}

// Cuts to quotedLength UTF-16 units and adds an ellipsis. Quoting a cut text again gives the same
// text, so callers may pass one that was already quoted.
QString ImportError::quoted(QStringView text)
{
    if (text.size() <= quotedLength)
        return text.toString();
    qsizetype cut = quotedLength;
    // Never half a surrogate pair.
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut).toString() + QStringLiteral("…");
}

namespace {
QString message(const ImportError& error, MessageContext* shared)
{
    using Kind = ImportError::Kind;
    switch (error.kind) {
    case Kind::BadXML:
        return formatted(localized("The file “%@” is not valid XML document.", "Invalid XML file"),
            { ImportError::quoted(QFileInfo(error.path).fileName()) });
    case Kind::ParseError:
        return error.detail.isEmpty() ? localized("Invalid XML file", "Invalid XML file")
                                      : error.detail;
    case Kind::OverlappingRuns: {
        if (!error.existing)
            return {};
        if (shared)
            return overlapMessage(*shared, error.imported, *error.existing);
        // Without a shared context, one is built for this message alone, which is why lists go
        // through localizedMessages() or reportText().
        MessageContext own;
        return overlapMessage(own, error.imported, *error.existing);
    }
    case Kind::SkippedValue:
        // Both texts take the same four arguments in the same order: attribute name, type, text,
        // task name.
        return formatted(error.ofRun
                ? localized("Imported value “%@” (type %@, text “%@”) of a session from task “%@” "
                            "was skipped because the session has no attribute of that name and "
                            "type.",
                    "Skipped session value")
                : localized("Imported value “%@” (type %@, text “%@”) of task “%@” was skipped "
                            "because a task has no attribute of that name and type.",
                    "Skipped task value"),
            { ImportError::quoted(error.detail), ImportError::quoted(error.typeText),
                ImportError::quoted(error.text), ImportError::quoted(error.imported.taskName) });
    case Kind::SkippedRun:
        // A run outside any task is reported with `imported` left unfilled, hence the empty name.
        // A run whose task has no name carries "unknown" and gets the text below.
        if (error.imported.taskName.isEmpty())
            return localized("An imported session outside any task was skipped.",
                "Skipped session outside a task");
        return formatted(localized("Imported session “%@” from task “%@” was skipped because it "
                                   "has no start or no end, or ends before it starts.",
                             "Skipped session without dates"),
            { ImportError::quoted(error.imported.runDescription),
                ImportError::quoted(error.imported.taskName) });
    case Kind::StoreFailed:
        return formatted(
            localized("The imported tasks could not be added to the store: %@", "Import failed"),
            { error.detail });
    }
    return {};
}
} // namespace
