/*
 * Turns four notifications, a success and a failure for each of two parts, into one failing flag
 * and reason per part. The observers set up in the constructor all end in record(), which stores
 * the new state and then calls the handler if the flag flipped.
 */
#include "store/SaveStatus.h"

#include "platform/ObjectContext.h"
#include "platform/UserDefaults.h"

namespace {
QString reasonOf(const Notification& notification, const QString& key)
{
    // A notification without a reason still counts as a failure, with an empty text.
    const QString* reason = notification.info<QString>(key);
    return reason ? *reason : QString();
}

// Only the standard settings are the user's; other stores (tests, a settings file read
// aside) are not watched.
bool isStandard(const Notification& notification)
{
    return UserDefaults::isStandard(notification.object);
}
} // namespace

SaveStatus::SaveStatus(const ObjectContext& viewContext)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Passed as the sender to listen to, so saves of other contexts do not reach record().
    const void* context = &viewContext;
    m_saved = center.addObserver(ObjectContext::didSaveNotification, context,
        [this](const Notification&) { record(Part::Store, false, {}); });
    m_saveFailed = center.addObserver(
        ObjectContext::didFailSaveNotification, context, [this](const Notification& n) {
            record(Part::Store, true, reasonOf(n, ObjectContext::errorKey));
        });
    m_written = center.addObserver(
        UserDefaults::didWriteNotification, nullptr, [this](const Notification& n) {
            if (isStandard(n))
                record(Part::Settings, false, {});
        });
    m_writeFailed = center.addObserver(
        UserDefaults::didFailWriteNotification, nullptr, [this](const Notification& n) {
            if (isStandard(n))
                record(Part::Settings, true, reasonOf(n, UserDefaults::errorKey));
        });
}

void SaveStatus::record(Part part, bool failing, const QString& reason)
{
    State& s = part == Part::Store ? m_store : m_settings;
    // Failure, failure, success calls the handler twice: for the first and the third. The second
    // still replaces the stored reason. State is written before the call, so a handler that asks
    // isFailing() gets the new answer.
    const bool changed = s.failing != failing;
    s.failing = failing;
    s.reason = failing ? reason : QString();
    if (changed && m_handler)
        m_handler(Change { part, failing, reason });
}
