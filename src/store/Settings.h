#pragma once

#include "platform/Time.h"
#include "platform/UserDefaults.h"

#include <QLatin1String>

#include <memory>
#include <optional>

class TavrinSet;

// The typed settings kept in the user defaults. Each property is a getter and, where it can
// be written, a setter over a UserDefaults instance, the standard one unless another is
// passed:
//
//     if (Settings::showStatusItem()) ...
//     Settings::setMinimumRunTime(60);
//
// No defaults are registered: a property that was never written reads as the value given
// below. Observe a property with UserDefaults::observe(Settings::Key::..., handler).
// Main thread only.
namespace Settings {

namespace Key {
inline constexpr QLatin1String autoCheckForUpdates { "autoCheckForUpdates" };
inline constexpr QLatin1String lastUpdatesCheck { "lastUpdatesCheck" };
inline constexpr QLatin1String tavrinSet { "tavrinSet" };
inline constexpr QLatin1String suggestBreakActivities { "suggestBreakActivities" };
inline constexpr QLatin1String showStatusItem { "showStatusItem" };
inline constexpr QLatin1String showTotalWorkedTime { "showTotalWorkedTime" };
inline constexpr QLatin1String minimumRunTime { "minimumRunTime" };
inline constexpr QLatin1String roundToMinimum { "roundToMinimum" };
} // namespace Key

// false until written.
bool autoCheckForUpdates(const UserDefaults& defaults = UserDefaults::standard());
void setAutoCheckForUpdates(bool value, UserDefaults& defaults = UserDefaults::standard());

// The date of the last completed update check; none when absent or not stored as a date.
// The update check writes it under Key::lastUpdatesCheck.
std::optional<Date> lastUpdatesCheck(const UserDefaults& defaults = UserDefaults::standard());

// The timer settings decoded from the JSON data under "tavrinSet"; a new default set when
// nothing is stored there, the value is not data, or the data does not decode. Every read
// builds a new object: the live settings are the manager's.
std::shared_ptr<TavrinSet> tavrinSet(const UserDefaults& defaults = UserDefaults::standard());
// Stores `set` as JSON data under "tavrinSet". When it cannot be encoded so that it reads back
// (a length that is not a positive finite number), nothing is stored and the previous value
// stays.
void setTavrinSet(const TavrinSet& set, UserDefaults& defaults = UserDefaults::standard());

// True while nothing at all is stored under "suggestBreakActivities" (false counts as stored).
bool firstLaunch(const UserDefaults& defaults = UserDefaults::standard());

// false until written.
bool suggestBreakActivities(const UserDefaults& defaults = UserDefaults::standard());
void setSuggestBreakActivities(bool value, UserDefaults& defaults = UserDefaults::standard());

// false until written. The setter stores the value first, then, through the application
// delegate, makes a new menu-bar item (true; also when one is shown) or removes the one shown
// (false). Without a registered delegate it stops with "Invalid app delegate".
bool showStatusItem(const UserDefaults& defaults = UserDefaults::standard());
void setShowStatusItem(bool value, UserDefaults& defaults = UserDefaults::standard());

// false until written.
bool showTotalWorkedTime(const UserDefaults& defaults = UserDefaults::standard());
void setShowTotalWorkedTime(bool value, UserDefaults& defaults = UserDefaults::standard());

// The shortest run kept when a session ends, in seconds; 0 until written.
double minimumRunTime(const UserDefaults& defaults = UserDefaults::standard());
void setMinimumRunTime(double seconds, UserDefaults& defaults = UserDefaults::standard());

// false until written; kept for the preferences, nothing else reads it.
bool roundToMinimum(const UserDefaults& defaults = UserDefaults::standard());
void setRoundToMinimum(bool value, UserDefaults& defaults = UserDefaults::standard());

} // namespace Settings
