#pragma once

#include "platform/DurationFormatter.h"
#include "platform/Time.h"
#include "timer/Mode.h"

#include <QHash>
#include <QString>

#include <optional>

// The date and duration texts of every form a log's sessions are exported in (the summary,
// the separated values, the proposed file names): full dates without a time of day in the
// user's locale and the current time zone, durations in abbreviated units with no
// placeholders. One is made per export; it remembers the text of the last day it wrote, which
// most sessions share with their neighbours, and the text of each duration it wrote.
class SessionExportTexts {
public:
    SessionExportTexts();

    // The date in the full date style with no time ("Tuesday, 2 January 2024").
    QString date(Date date);
    // The duration as the formatter writes it; empty when it writes nothing.
    QString duration(double seconds);
    // The date in the full date style and the medium time style.
    static QString dateAndTime(Date date);

    // "Total time" with no kind filter, "Worked time" for work, "Break time" for breaks.
    static QString totalLabel(std::optional<Mode> filteredMode);
    // The text of the log's date range when it has one; else today's date in the full style.
    static QString dateRangeDescription(const std::optional<QString>& dateRangeText, Date now);

    // `base` and the extension as a file name that stays in the folder it is proposed in: a
    // "/" or NUL becomes "_" and leading dots are dropped; an empty base is "Task Sessions"
    // (localized).
    static QString proposedFileName(const QString& base, const QString& extension);

private:
    DurationFormatter m_durations;
    // Sessions of a log mostly last one of a few lengths: each text is made once.
    QHash<double, QString> m_durationTexts;
    // The calendar day of the last date written, and its text.
    Date m_dayStart = 0;
    Date m_dayEnd = 0;
    QString m_dayText;
};
