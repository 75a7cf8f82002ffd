#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The shell's own texts, one row a kind, looked up in the string tables by their English text.
// The update window takes the new-version description, the alert of a failed update check
// the error message and error information of its error.
enum class ShellTextKind {
    newVersionAvailable, // (version)
    newVersionDescription, // (new version, current version)
    errorMessage, // an error
    errorInformation, // an error
    actionPhrase, // (action, selection, items)
    generalPane,
    updatesPane,
    kindLabel,
    lastChecked,
    enableChecking,
    enableAutomaticCheck,
    disableChecking,
    disableAutomaticCheck,
    licenseAgreementWindow,
    aboutWindow, // the program's name is filled in
    supportHint,
    quitAnywayButton,
    cancelButton,
    okButton,
};

// An error as the shell's texts see it: the two the shell makes itself, or any other with its
// own localized texts.
struct ShellError {
    enum class Kind { commitRefused, savingFailedWhileQuitting, other };
    Kind kind = Kind::other;
    QString localizedDescription;
    std::optional<QString> localizedFailureReason;
};

// The row of `kind`, its placeholders filled from `args` in order. The error rows need an
// error: here they give the empty string.
QString shellText(ShellTextKind kind, const QStringList& args = {});
// The error rows: for errorMessage the commit and quit messages or else the error's
// description; for errorInformation their information or else the error's failure reason
// (the empty string when it has none). Any other kind gives its row as above.
QString shellText(ShellTextKind kind, const ShellError& error);
