/*
 * Decides why a clicked session is locked, then words that reason. forClick() keeps the session
 * together with the reason; text() reads the task's name or the session's kind only when asked, so
 * the wording follows the session as it is then, while the reason stays as found at the click.
 */
#include "editors/RunSliceToolTip.h"

#include "editors/RunSlices.h"
#include "platform/Localization.h"
#include "store/RunGroup.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

std::optional<RunSliceToolTip> RunSliceToolTip::forClick(
    const std::shared_ptr<TavrinRun>& run, const RunGroup& group)
{
    if (!run || isRunEditable(*run, group))
        return std::nullopt;
    // Another task is the fallback reason. Running is tested first, so a running session of
    // another task reports that it is running, not its task.
    RunSliceToolTipType type = RunSliceToolTipType::disabledTask;
    if (run->isRunning())
        type = RunSliceToolTipType::running;
    else if (isSameTask(run->task(), group.task()))
        type = RunSliceToolTipType::disabledMode;
    return RunSliceToolTip { run, type };
}

QString RunSliceToolTip::text() const
{
    if (!run)
        return QString();
    switch (type) {
    case RunSliceToolTipType::running:
        return localized(
            "This session is running and can't be edited", "can't edit running session");
    case RunSliceToolTipType::disabledTask: {
        const auto task = run->task();
        if (!task)
            return QString();
        QString name = task->name().value_or(QString());
        if (name.isEmpty())
            name = QStringLiteral("<Untitled>");
        const QString format = QStringLiteral("    ")
            + localized("This session pertains to the “%@” task;", "can't edit task session")
            + QStringLiteral("\n    ")
            + localized("To edit it open that Task Sessions window.", "To edit hint");
        return formatted(format, { name });
    }
    case RunSliceToolTipType::disabledMode: {
        // The kind is passed once though the text names it twice: the second line refers to it by
        // position, as %1$@.
        const QString format = localized("%@ sessions are disabled;", "sessions are disabled")
            + QLatin1Char('\n')
            + localized("To enable them select “%1$@” or “All” in the Task Sessions window",
                "to enable hint");
        return formatted(format, { run->localizedKind() });
    }
    }
    return QString();
}
