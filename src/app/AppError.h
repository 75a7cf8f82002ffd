#pragma once

#include "app/ShellText.h"

#include <QString>
#include <QStringList>

#include <any>
#include <map>
#include <memory>
#include <optional>

// An error as the platform's error objects carry it: a domain, a code and an information map
// whose entries under the keys below hold its localized texts and the error beneath it.
// Derived errors may answer their texts themselves.
class AppError {
public:
    using UserInfo = std::map<QString, std::any>;

    // QString values; the recovery options a QStringList; the underlying error a
    // std::shared_ptr<const AppError>.
    static QString descriptionKey() { return QStringLiteral("NSLocalizedDescription"); }
    static QString failureReasonKey() { return QStringLiteral("NSLocalizedFailureReason"); }
    static QString recoverySuggestionKey()
    {
        return QStringLiteral("NSLocalizedRecoverySuggestion");
    }
    static QString recoveryOptionsKey() { return QStringLiteral("NSLocalizedRecoveryOptions"); }
    static QString underlyingErrorKey() { return QStringLiteral("NSUnderlyingError"); }

    AppError(QString domain, int code, UserInfo userInfo = {});
    virtual ~AppError();

    const QString& domain() const { return m_domain; }
    int code() const { return m_code; }
    const UserInfo& userInfo() const { return m_userInfo; }

    // The information's description, else "The operation couldn’t be completed. (<domain>
    // error <code>.)".
    virtual QString localizedDescription() const;
    // The information's entries; none when it has none.
    virtual std::optional<QString> localizedFailureReason() const;
    virtual std::optional<QString> localizedRecoverySuggestion() const;
    virtual QStringList localizedRecoveryOptions() const;
    std::shared_ptr<const AppError> underlyingError() const;

    // The error as the shell's text table takes it.
    ShellError shellError() const;

protected:
    std::optional<QString> infoString(const QString& key) const;

private:
    QString m_domain;
    int m_code;
    UserInfo m_userInfo;
};
