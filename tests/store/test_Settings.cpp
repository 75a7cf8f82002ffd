/*
 * Checks how Settings reads and writes preferences through UserDefaults, and what its setters set
 * off beyond storing. Tests often write through one side and read through the other: a setter is
 * checked against the raw stored value, or a raw value is planted and read back through a getter.
 * They share UserDefaults::standard(), and those that imitate a restart must flush before calling
 * resetStandard() on the same folder. The status item tests add a FakeAppDelegate, whose list of
 * calls shows what the setter asked of the application.
 */
#include "store/Settings.h"

#include "FakeAppDelegate.h"
#include "TestSupport.h"
#include "platform/Log.h"
#include "timer/TavrinSet.h"

#include <limits>

#include <gtest/gtest.h>

#include <functional>

namespace {
class SettingsTest : public ::testing::Test {
protected:
    // Calls standard() anew each time instead of keeping a reference, so a test that goes on after
    // resetStandard() gets whatever standard() returns then.
    UserDefaults& defaults() { return UserDefaults::standard(); }
    // Its dir is the folder that the restart tests hand to resetStandard() to read the flushed
    // values again.
    ScopedDefaults m_defaults;
};

// One Boolean property: its getter, its setter and its key.
struct BoolProperty {
    // Goes to SCOPED_TRACE, so a failure in the shared loop says which property it came from.
    const char* name;
    std::function<bool()> get;
    std::function<void(bool)> set;
    QLatin1String key;
};

// showStatusItem is Boolean too but is left out, since its setter also calls the application
// delegate; it has tests of its own below.
std::vector<BoolProperty> plainBoolProperties()
{
    return {
        { "autoCheckForUpdates", [] { return Settings::autoCheckForUpdates(); },
            [](bool v) { Settings::setAutoCheckForUpdates(v); },
            Settings::Key::autoCheckForUpdates },
        { "suggestBreakActivities", [] { return Settings::suggestBreakActivities(); },
            [](bool v) { Settings::setSuggestBreakActivities(v); },
            Settings::Key::suggestBreakActivities },
        { "showTotalWorkedTime", [] { return Settings::showTotalWorkedTime(); },
            [](bool v) { Settings::setShowTotalWorkedTime(v); },
            Settings::Key::showTotalWorkedTime },
        { "roundToMinimum", [] { return Settings::roundToMinimum(); },
            [](bool v) { Settings::setRoundToMinimum(v); }, Settings::Key::roundToMinimum },
    };
}
// Comparing the JSON with that of a new TavrinSet covers the encoded fields at once. The literal
// values pin the defaults themselves: if a default changed, both JSON texts would change together
// and still match.
void expectDefaultSet(const TavrinSet& set)
{
    const TavrinSet fresh;
    EXPECT_EQ(set.toJSON(), fresh.toJSON());
    EXPECT_FALSE(set.autostart);
    EXPECT_TRUE(set.showOptions);
    EXPECT_TRUE(set.pauseOnSleep);
    EXPECT_EQ(set.sessionsCompleted, 0);
    EXPECT_EQ(set.totalWorked, 0.0);
    // Stops the helper before the next line dereferences the session. An ASSERT returns from this
    // function only, so the calling test goes on.
    ASSERT_TRUE(set.session);
    EXPECT_EQ(set.session->workDuration, 3000.0);
}

// The fields that expectDefaultSet() checks by value differ here, so a set that was lost and
// replaced by the default can't pass for this one. 7200.25 and 0.5f have exact binary forms.
TavrinSet customSet()
{
    TavrinSet set;
    set.autostart = true;
    set.showOptions = false;
    set.pauseOnSleep = false;
    set.sessionsCompleted = 5;
    set.totalWorked = 7200.25;
    set.session->mode = Mode::Break;
    set.session->volume = 0.5f;
    set.session->workDuration = 1500;
    set.session->breakDuration = 420;
    // No sound is a value of its own and has to come back as nullopt, not as some default sound.
    set.session->endWorkSound = std::nullopt;
    set.session->endBreakSound = Sound::UhOh;
    set.session->restFrequency = RestFrequency::Two;
    set.session->startRestSound = Sound::Rooster;
    return set;
}
} // namespace

// Calls the getters first and looks at the raw keys last, so a getter that wrote its default back
// would be caught by the contains() loop.
TEST_F(SettingsTest, FreshUserReadsTheFixedDefaults)
{
    EXPECT_TRUE(Settings::firstLaunch());
    EXPECT_FALSE(Settings::autoCheckForUpdates());
    EXPECT_FALSE(Settings::suggestBreakActivities());
    EXPECT_FALSE(Settings::showStatusItem());
    EXPECT_FALSE(Settings::showTotalWorkedTime());
    EXPECT_FALSE(Settings::roundToMinimum());
    EXPECT_EQ(Settings::minimumRunTime(), 0.0);
    EXPECT_FALSE(Settings::lastUpdatesCheck().has_value());
    expectDefaultSet(*Settings::tavrinSet());
    // Reading stores nothing.
    for (QLatin1String key : { Settings::Key::autoCheckForUpdates, Settings::Key::lastUpdatesCheck,
             Settings::Key::tavrinSet, Settings::Key::suggestBreakActivities,
             Settings::Key::showStatusItem, Settings::Key::showTotalWorkedTime,
             Settings::Key::minimumRunTime, Settings::Key::roundToMinimum })
        EXPECT_FALSE(defaults().contains(key)) << key.data();
}

// Writes true first because a fresh property already reads false, so a setter that did nothing
// would fail at once. After false, the raw comparison asks for a stored false, not just a getter
// that falls back to it.
TEST_F(SettingsTest, BooleanPropertiesStoreBooleansUnderTheirKeys)
{
    for (const BoolProperty& p : plainBoolProperties()) {
        SCOPED_TRACE(p.name);
        p.set(true);
        EXPECT_TRUE(p.get());
        EXPECT_EQ(defaults().object(p.key), QVariant(true));
        p.set(false);
        EXPECT_FALSE(p.get());
        EXPECT_EQ(defaults().object(p.key), QVariant(false));
    }
}

// Spells the keys out as literals because stored values are found by these names: a constant with
// a changed text would still work within one run, yet leave earlier settings unread.
TEST_F(SettingsTest, KeysAreTheStoredNames)
{
    EXPECT_EQ(QString(Settings::Key::autoCheckForUpdates), QStringLiteral("autoCheckForUpdates"));
    EXPECT_EQ(QString(Settings::Key::lastUpdatesCheck), QStringLiteral("lastUpdatesCheck"));
    EXPECT_EQ(QString(Settings::Key::tavrinSet), QStringLiteral("tavrinSet"));
    EXPECT_EQ(
        QString(Settings::Key::suggestBreakActivities), QStringLiteral("suggestBreakActivities"));
    EXPECT_EQ(QString(Settings::Key::showStatusItem), QStringLiteral("showStatusItem"));
    EXPECT_EQ(QString(Settings::Key::showTotalWorkedTime), QStringLiteral("showTotalWorkedTime"));
    EXPECT_EQ(QString(Settings::Key::minimumRunTime), QStringLiteral("minimumRunTime"));
    EXPECT_EQ(QString(Settings::Key::roundToMinimum), QStringLiteral("roundToMinimum"));
}

// Presence of the key decides, not its value: false ends the first launch, removing the key brings
// it back, and even a string ends it again.
TEST_F(SettingsTest, FirstLaunchEndsWithAnyStoredSuggestion)
{
    Settings::setSuggestBreakActivities(false);
    EXPECT_FALSE(Settings::firstLaunch());
    defaults().remove(Settings::Key::suggestBreakActivities);
    EXPECT_TRUE(Settings::firstLaunch());
    defaults().setString(Settings::Key::suggestBreakActivities, QStringLiteral("no"));
    EXPECT_FALSE(Settings::firstLaunch());
}

TEST_F(SettingsTest, MinimumRunTimeKeepsFractions)
{
    Settings::setMinimumRunTime(60);
    EXPECT_EQ(Settings::minimumRunTime(), 60.0);
    Settings::setMinimumRunTime(12.5);
    EXPECT_EQ(Settings::minimumRunTime(), 12.5);
    // The last value written is 12.5; its stored type must be a double, so nothing cuts the
    // fraction off on the way.
    EXPECT_EQ(defaults().object(Settings::Key::minimumRunTime).metaType().id(), QMetaType::Double);
}

// The same number is stored once as a date and once as a plain double, and only the date is
// answered. A string that looks like a date isn't parsed either.
TEST_F(SettingsTest, LastUpdatesCheckAnswersOnlyForADate)
{
    defaults().setDate(Settings::Key::lastUpdatesCheck, 1'700'000'123.5);
    EXPECT_EQ(Settings::lastUpdatesCheck(), std::optional<Date>(1'700'000'123.5));
    defaults().setDouble(Settings::Key::lastUpdatesCheck, 1'700'000'123.5);
    EXPECT_FALSE(Settings::lastUpdatesCheck().has_value());
    defaults().setString(Settings::Key::lastUpdatesCheck, QStringLiteral("2024-01-01"));
    EXPECT_FALSE(Settings::lastUpdatesCheck().has_value());
}

TEST_F(SettingsTest, PropertiesWorkOnAnyDefaults)
{
    // Declared before the defaults that use the folder, so it is destroyed after them.
    QTemporaryDir dir;
    UserDefaults other(dir.path() + QStringLiteral("/other.json"));
    Settings::setMinimumRunTime(30, other);
    Settings::setShowTotalWorkedTime(true, other);
    EXPECT_EQ(Settings::minimumRunTime(other), 30.0);
    EXPECT_TRUE(Settings::showTotalWorkedTime(other));
    // These defaults hold two values by now, but first launch depends on suggestBreakActivities,
    // not on whether anything is stored.
    EXPECT_TRUE(Settings::firstLaunch(other));
    EXPECT_EQ(Settings::minimumRunTime(), 0.0);
    EXPECT_FALSE(Settings::showTotalWorkedTime());
}

TEST_F(SettingsTest, ValuesSurviveARestart)
{
    Settings::setAutoCheckForUpdates(true);
    Settings::setMinimumRunTime(60);
    Settings::setRoundToMinimum(true);
    // If this failed, the reads after resetStandard() would prove nothing about what reached the
    // disk, hence ASSERT.
    ASSERT_TRUE(defaults().flush());
    UserDefaults::resetStandard(m_defaults.dir.path());
    EXPECT_TRUE(Settings::autoCheckForUpdates());
    EXPECT_EQ(Settings::minimumRunTime(), 60.0);
    EXPECT_TRUE(Settings::roundToMinimum());
    EXPECT_TRUE(Settings::firstLaunch());
}

TEST_F(SettingsTest, ObserversOfAKeySeeTheSetter)
{
    int changes = 0;
    Observation watch = defaults().observe(Settings::Key::autoCheckForUpdates, [&] { ++changes; });
    Settings::setAutoCheckForUpdates(true);
    // Read straight after the setter, so the callback has to run before the setter returns, and
    // just once for one change.
    EXPECT_EQ(changes, 1);
}

TEST_F(SettingsTest, TavrinSetRoundTripsAsJSONData)
{
    const TavrinSet set = customSet();
    Settings::setTavrinSet(set);
    // The type matters to the reader as well: the same JSON stored as a string reads as the
    // default set, as a later test shows.
    EXPECT_EQ(defaults().object(Settings::Key::tavrinSet).metaType().id(), QMetaType::QByteArray);

    const auto read = Settings::tavrinSet();
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->autostart);
    EXPECT_FALSE(read->showOptions);
    EXPECT_FALSE(read->pauseOnSleep);
    EXPECT_EQ(read->sessionsCompleted, 5);
    EXPECT_EQ(read->totalWorked, 7200.25);
    EXPECT_EQ(read->session->mode, Mode::Break);
    EXPECT_EQ(read->session->volume, 0.5f);
    EXPECT_EQ(read->session->workDuration, 1500.0);
    EXPECT_EQ(read->session->breakDuration, 420.0);
    EXPECT_EQ(read->session->endWorkSound, std::nullopt);
    EXPECT_EQ(read->session->endBreakSound, Sound::UhOh);
    EXPECT_EQ(read->session->restFrequency, RestFrequency::Two);
    EXPECT_EQ(read->session->startRestSound, Sound::Rooster);

    // Goes through the disk as well. Comparing the JSON is enough here, as the fields were checked
    // one by one above.
    ASSERT_TRUE(defaults().flush());
    UserDefaults::resetStandard(m_defaults.dir.path());
    EXPECT_EQ(Settings::tavrinSet()->toJSON(), set.toJSON());
}

// Compares identity, not contents: both the sets and their sessions must be separate objects.
// Changing one to 99 leaves the stored 5 alone, so a caller has to go through setTavrinSet() to
// keep a change.
TEST_F(SettingsTest, EveryTavrinSetReadIsANewObject)
{
    Settings::setTavrinSet(customSet());
    const auto first = Settings::tavrinSet();
    const auto second = Settings::tavrinSet();
    EXPECT_NE(first, second);
    EXPECT_NE(first->session, second->session);
    first->sessionsCompleted = 99;
    EXPECT_EQ(Settings::tavrinSet()->sessionsCompleted, 5);
}

TEST_F(SettingsTest, ForeignOrUndecodableTavrinSetReadsAsDefaultAndStaysStored)
{
    // The first case holds JSON that would decode, so its type alone rules it out. The case of
    // another shape has autostart true, but the default with autostart false is expected: a
    // partial object isn't merged into the default.
    const std::vector<std::pair<const char*, QVariant>> cases = {
        { "string of valid JSON", QVariant(QString::fromUtf8(customSet().toJSON())) },
        { "plain string", QVariant(QStringLiteral("tavrinSet")) },
        { "number", QVariant(3.0) },
        { "data, not JSON", QVariant(QByteArray("\xff\xfe not json")) },
        { "empty data", QVariant(QByteArray()) },
        { "JSON of another shape", QVariant(QByteArray(R"({"autostart":true})")) },
        { "JSON array", QVariant(QByteArray("[1,2,3]")) },
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        defaults().set(Settings::Key::tavrinSet, value);
        expectDefaultSet(*Settings::tavrinSet());
        // A read must not write the default back over a value it can't decode.
        EXPECT_EQ(defaults().object(Settings::Key::tavrinSet), value);
    }
}

// JSON has no form for infinity or NaN, so encoding such a set fails. The setter then has to keep
// the old value whole.
TEST_F(SettingsTest, ASetThatCannotBeEncodedLeavesTheStoredOneAlone)
{
    Settings::setTavrinSet(customSet());
    const QVariant before = defaults().object(Settings::Key::tavrinSet);
    for (double length :
        { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() }) {
        TavrinSet broken = customSet();
        // A marker: 11 in a later read would mean the broken set got through, while 5 means
        // customSet() is still stored.
        broken.sessionsCompleted = 11;
        broken.session->workDuration = length;
        Settings::setTavrinSet(broken);
        EXPECT_EQ(defaults().object(Settings::Key::tavrinSet), before);
        EXPECT_EQ(Settings::tavrinSet()->sessionsCompleted, 5);
    }
}

// The menu-bar item follows the setting through the application delegate.

TEST_F(SettingsTest, ShowingTheStatusItemStoresThenCreatesIt)
{
    FakeAppDelegate app;
    // Starts false so that an observer that never ran fails the test too. When it runs, an empty
    // call list means the value was stored before the delegate was asked for an item.
    bool storedFirst = false;
    Observation watch = defaults().observe(
        Settings::Key::showStatusItem, [&] { storedFirst = app.calls.isEmpty(); });
    Settings::setShowStatusItem(true);
    EXPECT_TRUE(storedFirst);
    EXPECT_TRUE(Settings::showStatusItem());
    EXPECT_EQ(app.calls, QStringList { QStringLiteral("createStatusItem") });
    EXPECT_TRUE(app.hasStatusItem());
}

// Showing doesn't depend on a change of value or on an item being there already: two writes of
// true give two creations and no removal.
TEST_F(SettingsTest, ShowingTheStatusItemAgainMakesANewOne)
{
    FakeAppDelegate app;
    Settings::setShowStatusItem(true);
    Settings::setShowStatusItem(true);
    EXPECT_EQ(app.statusItemsCreated, 2);
    EXPECT_EQ(app.statusItemsRemoved, 0);
}

TEST_F(SettingsTest, HidingTheStatusItemTwiceRemovesItOnce)
{
    FakeAppDelegate app;
    // Gives the fake an item without adding to its call list, so the list below holds the setter's
    // work alone.
    app.setHasStatusItem(true);
    Settings::setShowStatusItem(false);
    Settings::setShowStatusItem(false);
    EXPECT_FALSE(Settings::showStatusItem());
    EXPECT_EQ(defaults().object(Settings::Key::showStatusItem), QVariant(false));
    EXPECT_EQ(app.calls, QStringList { QStringLiteral("removeStatusItem") });
    EXPECT_FALSE(app.hasStatusItem());
}

// A missing item skips the delegate call but not the write, so the key must exist afterwards.
TEST_F(SettingsTest, HidingWithoutAnItemTouchesNothing)
{
    FakeAppDelegate app;
    Settings::setShowStatusItem(false);
    EXPECT_TRUE(app.calls.isEmpty());
    EXPECT_TRUE(defaults().contains(Settings::Key::showStatusItem));
}

using SettingsDeathTest = SettingsTest;

// GoogleTest runs suites whose names end in DeathTest before the others, hence the alias. The
// statement runs in a child process, so the observer set up in it is gone before the next round.
TEST_F(SettingsDeathTest, WritingShowStatusItemWithoutDelegateStopsAfterStoring)
{
    ASSERT_FALSE(AppDelegate::isRegistered());
    for (bool value : { true, false }) {
        SCOPED_TRACE(value);
        // The pattern fixes the order: the observer's line has to come before the fatal message,
        // so the value was stored first. Its middle part lets other output and line breaks stand
        // between them.
        EXPECT_DEATH(
            {
                Observation watch = defaults().observe(
                    Settings::Key::showStatusItem, [] { logMessage(QStringLiteral("stored")); });
                Settings::setShowStatusItem(value);
            },
            "stored(.|\n)*Invalid app delegate");
    }
}
