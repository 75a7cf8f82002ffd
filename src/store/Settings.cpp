/*
 * Maps each typed setting to one key of the UserDefaults passed in, holding no copy, so a read
 * sees what was last stored there. Most functions pass the value straight through. The exceptions
 * are the timer set, which travels as JSON and is checked before storing, and the status item,
 * whose setter also changes the menu bar.
 */
#include "store/Settings.h"

#include "store/AppDelegate.h"
#include "timer/TavrinSet.h"

namespace Settings {

bool autoCheckForUpdates(const UserDefaults& defaults)
{
    return defaults.boolForKey(Key::autoCheckForUpdates);
}

void setAutoCheckForUpdates(bool value, UserDefaults& defaults)
{
    defaults.setBool(Key::autoCheckForUpdates, value);
}

std::optional<Date> lastUpdatesCheck(const UserDefaults& defaults)
{
    return defaults.dateForKey(Key::lastUpdatesCheck);
}

std::shared_ptr<TavrinSet> tavrinSet(const UserDefaults& defaults)
{
    const QVariant stored = defaults.object(Key::tavrinSet);
    // The type is checked first because toByteArray() would also convert a string. An absent value
    // fails the same test and gives the default set.
    if (stored.metaType().id() != QMetaType::QByteArray)
        return std::make_shared<TavrinSet>();
    return TavrinSet::fromJSON(stored.toByteArray());
}

void setTavrinSet(const TavrinSet& set, UserDefaults& defaults)
{
    // The encoder writes numbers JSON cannot hold as 0, which would read back as a wholly
    // default set; keeping the last good value loses less of the user's settings.
    const QByteArray json = set.toJSON();
    // A trial decode of the very bytes to be stored, so what is written can be read back by
    // tavrinSet().
    if (json.isEmpty() || !TavrinSet::decode(json))
        return;
    defaults.setData(Key::tavrinSet, json);
}

bool firstLaunch(const UserDefaults& defaults)
{
    // Asks for presence, not value: storing either answer through setSuggestBreakActivities() ends
    // the first launch.
    return !defaults.contains(Key::suggestBreakActivities);
}

bool suggestBreakActivities(const UserDefaults& defaults)
{
    return defaults.boolForKey(Key::suggestBreakActivities);
}

void setSuggestBreakActivities(bool value, UserDefaults& defaults)
{
    defaults.setBool(Key::suggestBreakActivities, value);
}

bool showStatusItem(const UserDefaults& defaults)
{
    return defaults.boolForKey(Key::showStatusItem);
}

void setShowStatusItem(bool value, UserDefaults& defaults)
{
    // Stored before the item is touched, so the choice holds even when the delegate is missing.
    defaults.setBool(Key::showStatusItem, value);
    AppDelegate& app = AppDelegate::shared();
    // The item follows `value` whichever defaults were passed. Only removal asks whether an item
    // is shown.
    if (value)
        app.createStatusItem();
    else if (app.hasStatusItem())
        app.removeStatusItem();
}

bool showTotalWorkedTime(const UserDefaults& defaults)
{
    return defaults.boolForKey(Key::showTotalWorkedTime);
}

void setShowTotalWorkedTime(bool value, UserDefaults& defaults)
{
    defaults.setBool(Key::showTotalWorkedTime, value);
}

double minimumRunTime(const UserDefaults& defaults)
{
    return defaults.doubleForKey(Key::minimumRunTime);
}

void setMinimumRunTime(double seconds, UserDefaults& defaults)
{
    defaults.setDouble(Key::minimumRunTime, seconds);
}

bool roundToMinimum(const UserDefaults& defaults)
{
    return defaults.boolForKey(Key::roundToMinimum);
}

void setRoundToMinimum(bool value, UserDefaults& defaults)
{
    defaults.setBool(Key::roundToMinimum, value);
}

} // namespace Settings
