#include "store/Importer.h"

#include "kit/DistantDateFormatter.h"
#include "kit/DurationFormatter.h"
#include "platform/Localization.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <QFileInfo>

namespace {
QString dateText(Date date)
{
    using Style = DistantDateFormatter::Style;
    return DistantDateFormatter::plainStringFromDate(date, Style::Short, Style::Medium);
}

QString durationText(double seconds)
{
    DurationFormatter formatter(DurationFormatter::UnitsStyle::Positional);
    return formatter.stringFromTimeInterval(seconds).value_or(QString());
}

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
    return localized(format, QStringLiteral("overlapping runs error"));
}

QString overlapMessage(const ImportDummyRun& imported, const TavrinRun& existing)
{
    const auto task = existing.task();
    const auto taskName = task ? task->name() : std::nullopt;
    return formatted(overlapFormat(),
        { imported.runDescription, imported.taskName, dateText(imported.start),
            dateText(imported.end), durationText(imported.end - imported.start),
            existing.runDescription().value_or(QString()),
            taskName ? *taskName : QStringLiteral("unknown"), dateText(existing.start()),
            dateText(existing.end()), durationText(existing.duration()) });
}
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
    switch (kind) {
    case Kind::BadXML:
        return formatted(localized("The file “%@” is not valid XML document.", "Invalid XML file"),
            { QFileInfo(path).fileName() });
    case Kind::ParseError:
        return detail.isEmpty() ? localized("Invalid XML file", "Invalid XML file") : detail;
    case Kind::OverlappingRuns:
        if (!existing)
            return {};
        return overlapMessage(imported, *existing);
    case Kind::SkippedValue:
        return formatted(ofRun
                ? localized("Imported value “%@” (type %@, text “%@”) of a session from task “%@” "
                            "was skipped because the session has no attribute of that name and "
                            "type.",
                    "Skipped session value")
                : localized("Imported value “%@” (type %@, text “%@”) of task “%@” was skipped "
                            "because a task has no attribute of that name and type.",
                    "Skipped task value"),
            { detail, typeText, text, imported.taskName });
    case Kind::SkippedRun:
        if (imported.taskName.isEmpty())
            return localized("An imported session outside any task was skipped.",
                "Skipped session outside a task");
        return formatted(localized("Imported session “%@” from task “%@” was skipped because it "
                                   "has no start or no end, or ends before it starts.",
                             "Skipped session without dates"),
            { imported.runDescription, imported.taskName });
    case Kind::StoreFailed:
        return formatted(
            localized("The imported tasks could not be added to the store: %@", "Import failed"),
            { detail });
    }
    return {};
}
