/*
 * Keeps a short list in memory and mirrors it to the user defaults. The constructor loads the list
 * or falls back to the defaults; add() and reset() change m_descriptions first and then go through
 * store(), which writes before it posts, so an observer called by the post finds the new list.
 */
#include "store/RecentTaskDescriptions.h"

#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QVariant>

#include <memory>

namespace {
std::unique_ptr<RecentTaskDescriptions>& sharedSlot()
{
    // The slot is allocated once and never deleted, so no static destructor takes the list away
    // while other code still runs at exit.
    static auto* slot = new std::unique_ptr<RecentTaskDescriptions>();
    return *slot;
}

bool canonicallyEqual(const QString& a, const QString& b)
{
    // Equal strings skip the normalizing. A composed é and an e with a combining accent match only
    // in the second comparison.
    return a == b
        || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}
} // namespace

const QString& RecentTaskDescriptions::updatedNotification()
{
    static const QString name = QStringLiteral("recentDescriptionsUpdated");
    return name;
}

RecentTaskDescriptions& RecentTaskDescriptions::shared()
{
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<RecentTaskDescriptions>();
    return *slot;
}

void RecentTaskDescriptions::dropShared()
{
    sharedSlot().reset();
}

RecentTaskDescriptions::RecentTaskDescriptions()
{
    const QVariant stored = UserDefaults::standard().object(userDefaultsKey);
    if (stored.metaType().id() == QMetaType::QVariantList) {
        QStringList list;
        bool allStrings = true;
        for (const QVariant& item : stored.toList()) {
            if (item.metaType().id() != QMetaType::QString) {
                allStrings = false;
                break;
            }
            list.append(item.toString());
        }
        if (allStrings) {
            m_descriptions = list;
            return;
        }
    }
    m_descriptions = defaultDescriptions();
}

void RecentTaskDescriptions::add(const QString& text)
{
    if (text.isEmpty())
        return;
    if (!m_descriptions.isEmpty() && canonicallyEqual(m_descriptions.first(), text))
        return;
    // Equivalents go before the prepend, so a text already in fourth place moves to the front and
    // the size stays the same. A new text on a full list makes 11 entries, and the oldest is cut.
    m_descriptions.removeIf([&](const QString& entry) { return canonicallyEqual(entry, text); });
    m_descriptions.prepend(text);
    if (m_descriptions.size() > maxItems)
        m_descriptions.resize(maxItems);
    store();
}

void RecentTaskDescriptions::reset()
{
    m_descriptions = defaultDescriptions();
    store();
}

QStringList RecentTaskDescriptions::defaultDescriptions()
{
    return localized(
        "defaultTaskDescriptionsList", "Comma-separated list of default task descriptions")
        .split(QLatin1Char(','), Qt::KeepEmptyParts);
}

void RecentTaskDescriptions::store()
{
    // Stored as a variant list, the one type the constructor accepts when it reads the value back.
    UserDefaults::standard().set(userDefaultsKey, QVariant(m_descriptions).toList());
    NotificationCenter::defaultCenter().post(updatedNotification());
}
