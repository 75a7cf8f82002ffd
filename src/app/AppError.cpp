/*
 * Answers an error's texts, options and underlying error by looking up a key in the information
 * map and casting the stored value to the expected type. An absent key and a value of another type
 * give the same empty answer. The description alone has a fallback, built from domain and code.
 */
#include "app/AppError.h"

#include "platform/Localization.h"

AppError::AppError(QString domain, int code, UserInfo userInfo)
    : m_domain(std::move(domain))
    , m_code(code)
    , m_userInfo(std::move(userInfo))
{
}

AppError::~AppError() = default;

std::optional<QString> AppError::infoString(const QString& key) const
{
    const auto it = m_userInfo.find(key);
    if (it == m_userInfo.end())
        return std::nullopt;
    // The pointer form of any_cast gives null for another type instead of throwing, so a const
    // char* stored here counts as no text.
    if (const auto* text = std::any_cast<QString>(&it->second))
        return *text;
    return std::nullopt;
}

QString AppError::localizedDescription() const
{
    if (const std::optional<QString> text = infoString(descriptionKey()))
        return *text;
    return formatted(localized("The operation couldn’t be completed. (%@ error %d.)",
                         "Description of an error that has none of its own"),
        { m_domain, m_code });
}

std::optional<QString> AppError::localizedFailureReason() const
{
    return infoString(failureReasonKey());
}

std::optional<QString> AppError::localizedRecoverySuggestion() const
{
    return infoString(recoverySuggestionKey());
}

QStringList AppError::localizedRecoveryOptions() const
{
    const auto it = m_userInfo.find(recoveryOptionsKey());
    if (it == m_userInfo.end())
        return {};
    if (const auto* options = std::any_cast<QStringList>(&it->second))
        return *options;
    return {};
}

std::shared_ptr<const AppError> AppError::underlyingError() const
{
    const auto it = m_userInfo.find(underlyingErrorKey());
    if (it == m_userInfo.end())
        return nullptr;
    if (const auto* error = std::any_cast<std::shared_ptr<const AppError>>(&it->second))
        return *error;
    return nullptr;
}

ShellError AppError::shellError() const
{
    // The texts come through the virtual getters, so a derived error's own wording reaches the
    // shell.
    return { ShellError::Kind::other, localizedDescription(), localizedFailureReason() };
}
