#pragma once

#include "app/AppError.h"

// The error of a failed update check: a feed that cannot be used (its own domain
// "VersionCheckErrorDomain", code -2), or a failed request (the request error's domain, code
// and information). It answers its texts itself:
//   description          "Version check failed." in its own domain, else the standard one;
//   failure reason       the information's, else the underlying error's, else "Try again
//                        later.";
//   recovery suggestion  the information's, else "Please check if there is an update for
//                        <name> in the download page of our website.";
//   recovery options     the information's, else "Go to Download Page" and "Cancel" for a
//                        code other than 0.
class VersionCheckError : public AppError {
public:
    static QString errorDomain() { return QStringLiteral("VersionCheckErrorDomain"); }
    // The domain of the errors of a failed request.
    static QString requestErrorDomain() { return QStringLiteral("QNetworkReplyErrorDomain"); }
    // A feed that cannot be used, for `reason`.
    static std::shared_ptr<const VersionCheckError> feedError(const QString& reason);

    using AppError::AppError;

    QString localizedDescription() const override;
    std::optional<QString> localizedFailureReason() const override;
    std::optional<QString> localizedRecoverySuggestion() const override;
    QStringList localizedRecoveryOptions() const override;
};
