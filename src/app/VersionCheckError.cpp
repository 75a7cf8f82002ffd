/*
 * Words the texts of a failed update check by layering sources. Except for the description, which
 * is chosen by domain first, each text is asked of AppError before a general fallback is used, so
 * whatever the error's own information holds wins.
 */
#include "app/VersionCheckError.h"

#include "app/BundleInfo.h"
#include "platform/Localization.h"

std::shared_ptr<const VersionCheckError> VersionCheckError::feedError(const QString& reason)
{
    return std::make_shared<const VersionCheckError>(
        errorDomain(), -2, UserInfo { { failureReasonKey(), reason } });
}

QString VersionCheckError::localizedDescription() const
{
    if (domain() == errorDomain())
        return localized("Version check failed.", "Version check error description");
    return AppError::localizedDescription();
}

std::optional<QString> VersionCheckError::localizedFailureReason() const
{
    if (std::optional<QString> reason = AppError::localizedFailureReason())
        return reason;
    // The underlying error answers through its own virtual method, so it may read its information
    // or apply a fallback of its own before the general text below is reached.
    if (const std::shared_ptr<const AppError> underlying = underlyingError())
        if (std::optional<QString> reason = underlying->localizedFailureReason())
            return reason;
    return localized("Try again later.", "Version check error failure reason");
}

std::optional<QString> VersionCheckError::localizedRecoverySuggestion() const
{
    if (std::optional<QString> suggestion = AppError::localizedRecoverySuggestion())
        return suggestion;
    return formatted(
        localized("Please check if there is an update for %@ in the download page of our website.",
            "Version check error recovery suggestion"),
        { BundleInfo::bundleName() });
}

QStringList VersionCheckError::localizedRecoveryOptions() const
{
    const QStringList options = AppError::localizedRecoveryOptions();
    if (!options.isEmpty())
        return options;
    // An error with code 0 offers no choices of its own; one from feedError() carries -2 and gets
    // both.
    if (code() == 0)
        return {};
    return { localized("Go to Download Page", "Version check error recovery option"),
        localized("Cancel", "Cancel button title") };
}
