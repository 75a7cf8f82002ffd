/*
 * Maps each text kind to a localized string, filling placeholders where the row has them. Plain
 * rows go straight to localized(), while rows with placeholders go through format(), which looks
 * the pattern up first and fills it afterwards. The overload taking a ShellError answers the two
 * error kinds from the error and passes other kinds on to the first overload.
 */
#include "app/ShellText.h"

#include "app/BundleInfo.h"
#include "platform/Localization.h"

#include <QVariantList>

namespace {

// The formatter takes its arguments as variants, so the strings are wrapped one by one in their
// given order.
QVariantList variants(const QStringList& args)
{
    QVariantList out;
    for (const QString& a : args)
        out.append(a);
    return out;
}

QString format(const char* key, const char* comment, const QStringList& args)
{
    // The lookup uses the unfilled pattern as its key; a text with the version already in it would
    // not be found in the tables.
    return formatted(localized(key, comment), variants(args));
}

} // namespace

QString shellText(ShellTextKind kind, const QStringList& args)
{
    switch (kind) {
    case ShellTextKind::newVersionAvailable:
        return format("New version %@ available.", "New version available", args);
    case ShellTextKind::newVersionDescription:
        // The new version comes first: { "2.0", "1.5" } gives "New version is 2.0, you have 1.5."
        // in English.
        return format("New version is %@, you have %@.", "New version description", args);
    case ShellTextKind::errorMessage:
    // Both error rows depend on an error, which this overload does not have.
    case ShellTextKind::errorInformation:
        return {};
    case ShellTextKind::actionPhrase:
        // The numbered placeholders let a translation change the word order: "Delete", "3" and
        // "tasks" read "Delete 3 tasks" in English, while a table entry may put the third argument
        // first.
        return format("%1$@ %2$@ %3$@", "<Action> <Selected> <Items>", args);
    case ShellTextKind::generalPane:
        return localized("General", "General");
    case ShellTextKind::updatesPane:
        return localized("Updates", "Updates");
    case ShellTextKind::kindLabel:
        return localized("Kind:", "Kind Label");
    case ShellTextKind::lastChecked:
        return localized("Last checked", "Last checked");
    case ShellTextKind::enableChecking:
        return localized("Enable Checking", "Enable Version Checking");
    case ShellTextKind::enableAutomaticCheck:
        return localized("Enable automatic check for updates", "Enable automatic check tooltip");
    case ShellTextKind::disableChecking:
        return localized("Disable Checking", "Disable Version Checking");
    case ShellTextKind::disableAutomaticCheck:
        return localized("Disable automatic check for updates", "Disable automatic check tooltip");
    case ShellTextKind::licenseAgreementWindow:
        return localized("License Agreement", "License Agreement Window Title");
    case ShellTextKind::aboutWindow:
        // The name is supplied here, so args passed by the caller are ignored for this row.
        return format("About %@", "About Window Title", { BundleInfo::appName() });
    case ShellTextKind::supportHint:
        return localized(
            "If you need support, please click on the question mark button.", "Support teaser");
    case ShellTextKind::quitAnywayButton:
        return localized("Quit Anyway", "Quit anyway button");
    case ShellTextKind::cancelButton:
        return localized("Cancel", "Cancel Button");
    case ShellTextKind::okButton:
        return localized("OK", "OK Button");
    }
    // Reached only by a value outside the listed kinds. With no default label in the switch, a
    // compiler can warn when a new kind has no row.
    return {};
}

QString shellText(ShellTextKind kind, const ShellError& error)
{
    using Kind = ShellError::Kind;
    // The message is the alert's main line; the same error gives the longer explanation through
    // errorInformation below, so a new error kind needs a case in both switches.
    if (kind == ShellTextKind::errorMessage) {
        switch (error.kind) {
        case Kind::commitRefused:
            return localized("Unable to commit changes.", "Unable to commit changes");
        case Kind::savingFailedWhileQuitting:
            return localized("Could not save changes while quitting. Quit anyway?",
                "Quit without saves error question message");
        case Kind::other:
            // Other errors bring a text that is already localized, so it is returned without a
            // lookup.
            return error.localizedDescription;
        }
    }
    if (kind == ShellTextKind::errorInformation) {
        switch (error.kind) {
        case Kind::commitRefused:
            return localized("Quit canceled, try again later.", "Quit canceled");
        case Kind::savingFailedWhileQuitting:
            return localized("Quitting now will lose any changes you have made since the last "
                             "successful save.",
                "Quit without saves error question info");
        case Kind::other:
            // A missing failure reason becomes an empty string, so the caller need not tell it
            // from an empty reason.
            return error.localizedFailureReason.value_or(QString());
        }
    }
    // No arguments are passed on, so rows whose placeholders come from the caller need the other
    // overload.
    return shellText(kind);
}
