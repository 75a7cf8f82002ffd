#include "store/Settings.h"

#include "FakeAppDelegate.h"
#include "TestSupport.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
class SettingsTest : public ::testing::Test {
protected:
    UserDefaults& defaults() { return UserDefaults::standard(); }
    ScopedDefaults m_defaults;
};

// One Boolean property: its getter, its setter and its key.
struct BoolProperty {
    const char* name;
    std::function<bool()> get;
    std::function<void(bool)> set;
    QLatin1String key;
};

std::vector<BoolProperty> plainBoolProperties()
{
    return {
        {"autoCheckForUpdates", [] { return Settings::autoCheckForUpdates(); },
         [](bool v) { Settings::setAutoCheckForUpdates(v); }, Settings::Key::autoCheckForUpdates},
        {"suggestBreakActivities", [] { return Settings::suggestBreakActivities(); },
         [](bool v) { Settings::setSuggestBreakActivities(v); },
         Settings::Key::suggestBreakActivities},
        {"showTotalWorkedTime", [] { return Settings::showTotalWorkedTime(); },
         [](bool v) { Settings::setShowTotalWorkedTime(v); }, Settings::Key::showTotalWorkedTime},
        {"roundToMinimum", [] { return Settings::roundToMinimum(); },
         [](bool v) { Settings::setRoundToMinimum(v); }, Settings::Key::roundToMinimum},
    };
}
}  // namespace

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
    // Reading stores nothing.
    for (QLatin1String key : {Settings::Key::autoCheckForUpdates, Settings::Key::lastUpdatesCheck,
                              Settings::Key::tavrinSet, Settings::Key::suggestBreakActivities,
                              Settings::Key::showStatusItem, Settings::Key::showTotalWorkedTime,
                              Settings::Key::minimumRunTime, Settings::Key::roundToMinimum})
        EXPECT_FALSE(defaults().contains(key)) << key.data();
}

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

TEST_F(SettingsTest, KeysAreTheStoredNames)
{
    EXPECT_EQ(QString(Settings::Key::autoCheckForUpdates), QStringLiteral("autoCheckForUpdates"));
    EXPECT_EQ(QString(Settings::Key::lastUpdatesCheck), QStringLiteral("lastUpdatesCheck"));
    EXPECT_EQ(QString(Settings::Key::tavrinSet), QStringLiteral("tavrinSet"));
    EXPECT_EQ(QString(Settings::Key::suggestBreakActivities),
              QStringLiteral("suggestBreakActivities"));
    EXPECT_EQ(QString(Settings::Key::showStatusItem), QStringLiteral("showStatusItem"));
    EXPECT_EQ(QString(Settings::Key::showTotalWorkedTime), QStringLiteral("showTotalWorkedTime"));
    EXPECT_EQ(QString(Settings::Key::minimumRunTime), QStringLiteral("minimumRunTime"));
    EXPECT_EQ(QString(Settings::Key::roundToMinimum), QStringLiteral("roundToMinimum"));
}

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
    EXPECT_EQ(defaults().object(Settings::Key::minimumRunTime).metaType().id(), QMetaType::Double);
}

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
    QTemporaryDir dir;
    UserDefaults other(dir.path() + QStringLiteral("/other.json"));
    Settings::setMinimumRunTime(30, other);
    Settings::setShowTotalWorkedTime(true, other);
    EXPECT_EQ(Settings::minimumRunTime(other), 30.0);
    EXPECT_TRUE(Settings::showTotalWorkedTime(other));
    EXPECT_TRUE(Settings::firstLaunch(other));
    EXPECT_EQ(Settings::minimumRunTime(), 0.0);
    EXPECT_FALSE(Settings::showTotalWorkedTime());
}

TEST_F(SettingsTest, ValuesSurviveARestart)
{
    Settings::setAutoCheckForUpdates(true);
    Settings::setMinimumRunTime(60);
    Settings::setRoundToMinimum(true);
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
    EXPECT_EQ(changes, 1);
}

// The menu-bar item follows the setting through the application delegate.

TEST_F(SettingsTest, ShowingTheStatusItemStoresThenCreatesIt)
{
    FakeAppDelegate app;
    bool storedFirst = false;
    Observation watch = defaults().observe(Settings::Key::showStatusItem, [&] {
        storedFirst = app.calls.isEmpty();
    });
    Settings::setShowStatusItem(true);
    EXPECT_TRUE(storedFirst);
    EXPECT_TRUE(Settings::showStatusItem());
    EXPECT_EQ(app.calls, QStringList{QStringLiteral("createStatusItem")});
    EXPECT_TRUE(app.hasStatusItem());
}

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
    app.setHasStatusItem(true);
    Settings::setShowStatusItem(false);
    Settings::setShowStatusItem(false);
    EXPECT_FALSE(Settings::showStatusItem());
    EXPECT_EQ(defaults().object(Settings::Key::showStatusItem), QVariant(false));
    EXPECT_EQ(app.calls, QStringList{QStringLiteral("removeStatusItem")});
    EXPECT_FALSE(app.hasStatusItem());
}

TEST_F(SettingsTest, HidingWithoutAnItemTouchesNothing)
{
    FakeAppDelegate app;
    Settings::setShowStatusItem(false);
    EXPECT_TRUE(app.calls.isEmpty());
    EXPECT_TRUE(defaults().contains(Settings::Key::showStatusItem));
}

using SettingsDeathTest = SettingsTest;

TEST_F(SettingsDeathTest, WritingShowStatusItemWithoutDelegateStopsAfterStoring)
{
    ASSERT_FALSE(AppDelegate::isRegistered());
    for (bool value : {true, false}) {
        SCOPED_TRACE(value);
        EXPECT_DEATH(
            {
                Observation watch = defaults().observe(Settings::Key::showStatusItem, [] {
                    logMessage(QStringLiteral("stored"));
                });
                Settings::setShowStatusItem(value);
            },
            "stored(.|\n)*Invalid app delegate");
    }
}
