/*
 * Serves lookups from a dictionary built of compile-time constants, unless a replacement is held
 * in the static inside replacement(). The readers all go through infoDictionary(), which caches
 * nothing, so a replacement shows at the next lookup.
 */
#include "app/BundleInfo.h"

#ifndef VELMORA_VERSION
#error "VELMORA_VERSION must name the project's version"
#endif

namespace BundleInfo {

namespace {

QVariantMap builtDictionary()
{
    const QString version = QStringLiteral(VELMORA_VERSION);
    return {
        { QStringLiteral("CFBundleName"), QStringLiteral("Velmora") },
        { QStringLiteral("CFBundleDisplayName"), QStringLiteral("Velmora") },
        { QStringLiteral("CFBundleExecutable"), QStringLiteral("velmora") },
        { QStringLiteral("CFBundleVersion"), version },
        { QStringLiteral("CFBundleShortVersionString"), version },
    };
}

std::optional<QVariantMap>& replacement()
{
    static std::optional<QVariantMap> dictionary;
    return dictionary;
}

} // namespace

QVariantMap infoDictionary()
{
    return replacement() ? *replacement() : builtDictionary();
}

void setInfoDictionary(std::optional<QVariantMap> dictionary)
{
    replacement() = std::move(dictionary);
}

std::optional<QString> string(const QString& key)
{
    const QVariant value = infoDictionary().value(key);
    // Checked before converting, because toString() would also turn a number into text: an int 12
    // gives none, not "12". A missing key yields an invalid QVariant and fails the same test.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QString appName()
{
    // An empty string counts as found and ends the search.
    for (const char* key : { "CFBundleName", "CFBundleDisplayName", "CFBundleExecutable" })
        if (const std::optional<QString> name = string(QString::fromLatin1(key)))
            return *name;
    return {};
}

QString bundleName()
{
    return string(QStringLiteral("CFBundleName")).value_or(QString());
}

} // namespace BundleInfo
