/*
 * Turns facts about the store and the settings into localized alert requests and window titles;
 * nothing here shows an alert or touches a file. alertFor() picks style and title by the kind of
 * notice and joins the body from small helpers for the cause, the file set aside and the read-only
 * choice. Whole sentences are joined with single spaces, so each helper has to keep to its own
 * rule about leading spaces and full stops. Buttons carry fixed identities, which callers compare
 * instead of the translated titles.
 */
#include "app/StoreAlerts.h"

#include "platform/Localization.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {
// The comment is passed on with the key for translators. The arguments then fill the numbered
// places, the first one %1$, so a translation may change their order.
QString text(const char* key, const char* comment, const QVariantList& args = {})
{
    return formatted(localized(key, comment), args);
}

QString causeText(const StoreNotice& notice)
{
    const QVariantList path = { QDir::toNativeSeparators(notice.storePath) };
    // There is no default case, so a compiler that checks enum switches can point out a new cause
    // without a text. A value outside the enum falls through to the empty string.
    switch (notice.cause) {
    case StoreNotice::Cause::Damaged:
        return text("The store file “%1$@” is damaged.",
            "Start-up alert: why the store was not used", path);
    case StoreNotice::Cause::Empty:
        return text(
            "The store file “%1$@” is empty.", "Start-up alert: why the store was not used", path);
    case StoreNotice::Cause::NoSchema:
        return text("The store file “%1$@” holds no Velmora data.",
            "Start-up alert: why the store was not used", path);
    case StoreNotice::Cause::Missing:
        return text("The store file “%1$@” is missing.",
            "Start-up alert: why the store was not used", path);
    }
    return {};
}

QString keptText(const StoreNotice& notice)
{
    // With no file set aside the result is empty, without even a space. Otherwise it begins with
    // one, so callers append it directly to causeText() and get correct spacing both ways.
    if (notice.keptAt.isEmpty())
        return {};
    // The path is split for reading: “/data/old/tasks.bak” is told as “tasks.bak” in the folder
    // “/data/old”.
    const QFileInfo kept(notice.keptAt);
    return QLatin1Char(' ')
        + text("It was set aside as “%1$@” in the folder “%2$@”.",
            "Start-up alert: where the unusable store file was kept",
            { kept.fileName(), QDir::toNativeSeparators(kept.absolutePath()) });
}

// A reason as a sentence of its own: the system's words rarely end with a full stop.
QString sentence(const QString& reason)
{
    // “Disk full” becomes “Disk full.”, while “Disk full.” and “Retry?” stay as they are. Blank
    // text gives an empty string and not a lone full stop.
    const QString trimmed = reason.trimmed();
    if (trimmed.isEmpty() || trimmed.endsWith(QLatin1Char('.'))
        || trimmed.endsWith(QLatin1Char('!')) || trimmed.endsWith(QLatin1Char('?')))
        return trimmed;
    return trimmed + QLatin1Char('.');
}

QString readOnlyChoice()
{
    return text("Velmora will not change the file. You can open it read-only, and nothing you "
                "change will be saved, or quit.",
        "Start-up alert: the choice offered for a store that is not changed");
}
} // namespace

namespace StoreAlerts {

QString dateText(Date date)
{
    const QDateTime local = Calendar::current().localDateTime(date);
    // A date that has no valid local time gives empty text, so a caller may place the result in a
    // sentence without checking.
    if (!local.isValid())
        return {};
    // The default locale decides the form of both parts: the long date, then the short time.
    const QLocale locale;
    return locale.toString(local.date(), QLocale::LongFormat) + QStringLiteral(", ")
        + locale.toString(local.time(), QLocale::ShortFormat);
}

AlertRequest alertFor(const StoreNotice& notice)
{
    AlertRequest alert;
    switch (notice.kind) {
    case StoreNotice::Kind::Restored: {
        alert.style = AlertStyle::Warning;
        alert.messageText = text("Your tasks and sessions were restored from a backup copy.",
            "Start-up alert title: the store was replaced by a copy");
        const QFileInfo copy(notice.restoredFrom);
        // No space is written between the first two parts, because keptText() brings its own; the
        // copy's sentence has none, so it is added here.
        alert.informativeText = causeText(notice) + keptText(notice) + QLatin1Char(' ')
            + text("The copy “%1$@” in the folder “%2$@”, made on %3$@, now stands in its "
                   "place; what changed after that time is not in it.",
                "Start-up alert: the copy restored, its folder and its date",
                { copy.fileName(), QDir::toNativeSeparators(copy.absolutePath()),
                    dateText(notice.copyDate) });
        break;
    }
    case StoreNotice::Kind::RestoreFailed:
        alert.style = AlertStyle::Critical;
        alert.messageText = text("Your tasks and sessions could not be restored.",
            "Start-up alert title: no copy could replace the store");
        // Built like the restored case, but the last sentence tells that the store starts empty
        // instead of naming a copy.
        alert.informativeText = causeText(notice) + keptText(notice) + QLatin1Char(' ')
            + text("No backup copy could be used, so Velmora starts with an empty store.",
                "Start-up alert: the store starts empty");
        break;
    case StoreNotice::Kind::NewerSchema:
        alert.style = AlertStyle::Warning;
        alert.messageText = text("This store was made by a newer version of Velmora.",
            "Start-up alert title: the store has a newer schema");
        // The arguments must stay in the order path, found version, known version. A store of
        // version 5 opened where 3 is known fills %2$d with 5 and %3$d with 3.
        alert.informativeText
            = text("The store file “%1$@” has version %2$d of the store; this version of "
                   "Velmora knows version %3$d.",
                  "Start-up alert: the store's schema version and the known one",
                  { QDir::toNativeSeparators(notice.storePath), notice.schemaVersion,
                      notice.knownSchemaVersion })
            + QLatin1Char(' ') + readOnlyChoice();
        break;
    case StoreNotice::Kind::ReadOnly:
        alert.style = AlertStyle::Warning;
        alert.messageText
            = text("The store cannot be written.", "Start-up alert title: the store is read-only");
        // This format ends with its own full stop after the reason, so the reason goes in without
        // sentence().
        alert.informativeText = text("Velmora cannot change the store file “%1$@”: %2$@.",
                                    "Start-up alert: the store file and why it cannot be written",
                                    { QDir::toNativeSeparators(notice.storePath), notice.reason })
            + QLatin1Char(' ') + readOnlyChoice();
        break;
    }
    // Asked of the notice once, after the switch, so the choice does not depend on which case
    // wrote the text. Other notices leave the buttons as AlertRequest makes them.
    if (notice.isReadOnly()) {
        alert.buttons = {
            { openReadOnly, text("Open Read-Only", "Start-up alert button: go on without saving"),
                true },
            { quit, text("Quit", "Start-up alert button: quit the program") },
        };
    }
    return alert;
}

AlertRequest cannotOpenAlert(const QString& storePath, const QString& reason)
{
    AlertRequest alert;
    alert.style = AlertStyle::Critical;
    alert.messageText = text("Velmora cannot open its store.",
        "Start-up alert title: the store can neither be opened nor restored");
    // Here the format ends with the reason itself, so sentence() has to supply the full stop
    // before the next sentence follows.
    alert.informativeText = text("The store file “%1$@” cannot be opened: %2$@",
                                "Start-up alert: the store file and why it cannot be opened",
                                { QDir::toNativeSeparators(storePath), sentence(reason) })
        + QLatin1Char(' ')
        + text("Velmora quits without changing it.",
            "Start-up alert: the program ends and leaves the store as it is");
    // The single button is also the default, as there is nothing to choose.
    alert.buttons = { { quit, text("Quit", "Start-up alert button: quit the program"), true } };
    return alert;
}

AlertRequest saveFailureAlert(SaveStatus::Part part, const QString& reason)
{
    AlertRequest alert;
    alert.style = AlertStyle::Critical;
    // The two parts differ in when the next try comes: the store at every save, the settings at
    // the next change. Only the store's text points to the window title.
    if (part == SaveStatus::Part::Store) {
        alert.messageText
            = text("Your changes could not be saved.", "Alert title: a save of the store failed");
        alert.informativeText = sentence(reason) + QLatin1Char(' ')
            + text("Velmora keeps them and tries again at every save; until one succeeds, the "
                   "window title says they are not saved.",
                "Alert: what happens to changes that could not be saved");
    } else {
        alert.messageText = text(
            "Your settings could not be saved.", "Alert title: a write of the settings failed");
        alert.informativeText = sentence(reason) + QLatin1Char(' ')
            + text("Velmora keeps them and tries again at the next change.",
                "Alert: what happens to settings that could not be saved");
    }
    return alert;
}

QString windowTitle(const QString& name, bool readOnly, bool unsaved)
{
    // The double case is tested first; after either single test it would lose one of its two
    // marks. Each combination has a whole text of its own, so translations need not join pieces.
    if (readOnly && unsaved)
        return text("%1$@ (Read-Only, Not Saved)",
            "Main window title while the store is read-only and changes are not saved", { name });
    if (readOnly)
        return text(
            "%1$@ (Read-Only)", "Main window title while the store is open read-only", { name });
    if (unsaved)
        return text(
            "%1$@ (Not Saved)", "Main window title while changes cannot be saved", { name });
    return name;
}

} // namespace StoreAlerts
