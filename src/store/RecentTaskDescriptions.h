#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

// The descriptions used most recently, most recent first, for the whole application: the
// description menus and combo boxes offer them. Kept under "recentTaskDescriptions" in the
// standard user defaults; until something is stored the list is the localized default list.
//
// Every stored change posts "recentDescriptionsUpdated" on the default centre (no sender, no
// user info) while the call runs. Main thread only.
class RecentTaskDescriptions {
public:
    static constexpr int maxItems = 10;
    static constexpr QLatin1String userDefaultsKey { "recentTaskDescriptions" };
    // "recentDescriptionsUpdated"
    static const QString& updatedNotification();

    // The one list of the application, read from the defaults on first use.
    static RecentTaskDescriptions& shared();
    // For tests: forgets the shared list, so the next shared() reads the defaults afresh.
    static void dropShared();

    // Reads the stored list: an array of strings is taken as it is (an empty one too);
    // nothing stored, or an array holding anything but strings, gives defaultDescriptions().
    // Nothing is written here.
    RecentTaskDescriptions();

    const QStringList& descriptions() const { return m_descriptions; }

    // Puts `text` at the front, once, and cuts the list to maxItems. An empty text, or one
    // equal to the first entry (canonically equivalent, case counts), changes nothing and
    // posts nothing.
    void add(const QString& text);
    // The default list again (whole, even when longer than maxItems); stored and posted.
    void reset();

    // The localized "defaultTaskDescriptionsList" split at every comma; pieces are kept as
    // they are (spaces and empty pieces included).
    static QStringList defaultDescriptions();

private:
    void store();

    QStringList m_descriptions;
};
