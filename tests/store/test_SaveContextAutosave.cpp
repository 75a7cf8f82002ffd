// The manager's save (the autosave) and the daily copy that follows it.
#include "store/TavrinManager.h"

#include "platform/UserDefaults.h"

#include "test_SaveContextSupport.h"

#include <gtest/gtest.h>

namespace {
class AutosaveTest : public SaveTest {
protected:
    // Built with the fixture, before SetUp() launches the delegate, so creating a manager must not
    // need one.
    std::shared_ptr<TavrinManager> manager = TavrinManager::create(nullptr);
    UserDefaults& prefs() { return UserDefaults::standard(); }
    // Empty when no date is stored, which is how a test tells that no daily copy was recorded.
    std::optional<Date> lastBackupDate()
    {
        return prefs().dateForKey(QStringLiteral("LastBackupDate"));
    }
};
} // namespace

TEST_F(AutosaveTest, TheDailyCopyIsMadeOncePerCalendarDay)
{
    // 23:13:20 in Rome.
    addTask(QStringLiteral("one"));
    ASSERT_TRUE(manager->saveStore().ok);
    // The daily copy follows the save and so already holds the new task, unlike the delegate's
    // copy, which is taken before it.
    EXPECT_EQ(tasksIn(daily()), 1);
    EXPECT_EQ(lastBackupDate(), clock.loop.now());
    const Date first = clock.loop.now();

    // 23:43:20, still the same day: the store is saved, but the copy and its date stay as they
    // were.
    clock.loop.advance(30 * 60);
    addTask(QStringLiteral("two"));
    ASSERT_TRUE(manager->saveStore().ok);
    EXPECT_EQ(tasksIn(storePath()), 2);
    EXPECT_EQ(tasksIn(daily()), 1);
    EXPECT_EQ(lastBackupDate(), first);

    // Past midnight.
    clock.loop.advance(20 * 60);
    // 00:03:20 on the next day. Only 50 minutes have passed since the first copy, so what counts
    // is the local calendar date and not a span of 24 hours.
    addTask(QStringLiteral("three"));
    ASSERT_TRUE(manager->saveStore().ok);
    EXPECT_EQ(tasksIn(daily()), 3);
    EXPECT_EQ(lastBackupDate(), clock.loop.now());
    EXPECT_EQ(sqliteCli(daily(), QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
}

TEST_F(AutosaveTest, AnAutosaveWithoutChangesNeitherSavesNorCopies)
{
    addTask(QStringLiteral("one"));
    ASSERT_TRUE(manager->saveStore().ok);
    const QByteArray copy = readFile(daily());
    const std::optional<Date> last = lastBackupDate();

    // Three days on, a copy would be due, but with nothing to save none is made.
    clock.loop.advance(3 * 86400);
    ScopedLogCapture log;
    EXPECT_TRUE(manager->saveStore().ok);
    EXPECT_EQ(readFile(daily()), copy);
    EXPECT_EQ(lastBackupDate(), last);
    EXPECT_TRUE(log.messages().isEmpty());
    // The first save did have changes, so this also shows that an autosave puts nothing in the
    // delegate's backup folder.
    EXPECT_TRUE(copies().isEmpty());
}

TEST_F(AutosaveTest, AValueThatIsNotADateDoesNotBlockTheCopy)
{
    // A string under this key must count as no date, so a copy is due; making it replaces the
    // string with a real date.
    prefs().setString(QStringLiteral("LastBackupDate"), QStringLiteral("today"));
    addTask(QStringLiteral("one"));
    ASSERT_TRUE(manager->saveStore().ok);
    EXPECT_EQ(tasksIn(daily()), 1);
    EXPECT_EQ(lastBackupDate(), clock.loop.now());
}

TEST_F(AutosaveTest, AFailedAutosaveKeepsTheChangesForTheNextOne)
{
    auto saved = addTask(QStringLiteral("saved"));
    ASSERT_TRUE(manager->saveStore().ok);
    const QByteArray copy = readFile(daily());
    const std::optional<Date> last = lastBackupDate();
    // On the next day a copy would be due. Without this step an unchanged copy would prove nothing
    // about the failed save.
    clock.loop.advance(86400);

    refuseSaves();
    auto pending = addTask(QStringLiteral("pending"));
    saved->setName(QStringLiteral("renamed"));
    ScopedLogCapture log;
    const StoreResult result = manager->saveStore();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(
        log.messages(), QStringList { QStringLiteral("Error during save: ") + result.message });
    // Not rolled back, not refreshed, no copy of the day.
    EXPECT_TRUE(context().hasChanges());
    EXPECT_FALSE(pending->isDeleted());
    EXPECT_EQ(pending->name(), QStringLiteral("pending"));
    EXPECT_EQ(saved->name(), QStringLiteral("renamed"));
    EXPECT_EQ(readFile(daily()), copy);
    EXPECT_EQ(lastBackupDate(), last);

    allowSaves();
    ASSERT_TRUE(manager->saveStore().ok);
    EXPECT_EQ(tasksIn(storePath()), 2);
    // The failed attempt left the date alone, so the copy is still due and takes both tasks.
    EXPECT_EQ(tasksIn(daily()), 2);
    EXPECT_EQ(lastBackupDate(), clock.loop.now());
}

TEST_F(AutosaveTest, AFailedDailyCopyIsTriedAgainAtTheNextAutosave)
{
    // A folder standing where the copy goes: the copy cannot be renamed into place.
    QDir().mkpath(daily());
    addTask(QStringLiteral("one"));
    ASSERT_TRUE(manager->saveStore().ok);
    // The save succeeds although the copy fails, and the date is not recorded for a copy that was
    // not made. That keeps the copy due.
    EXPECT_FALSE(lastBackupDate().has_value());
    EXPECT_EQ(tasksIn(storePath()), 1);

    QDir().rmdir(daily());
    // No time has passed since the failed try, so it is the missing date and not a new day that
    // brings the copy.
    addTask(QStringLiteral("two"));
    ASSERT_TRUE(manager->saveStore().ok);
    EXPECT_EQ(tasksIn(daily()), 2);
}

TEST_F(AutosaveTest, AStoreThatLostTasksNeverTakesTheDailyCopysPlace)
{
    for (const char* name : { "one", "two", "three" })
        addTask(QString::fromLatin1(name));
    ASSERT_TRUE(manager->saveStore().ok);
    ASSERT_EQ(tasksIn(daily()), 3);
    // Manager and delegate are both let go before another connection changes the store, and both
    // are made anew afterwards.
    manager.reset();
    quit();

    // Something else emptied the store; the next day's first save must not wipe the copy.
    {
        TestDatabase db(storePath());
        ASSERT_EQ(db.exec(QStringLiteral("DELETE FROM TavrinTask")), QString());
    }
    clock.loop.advance(86400);
    launch();
    manager = TavrinManager::create(nullptr);
    // The store now holds one task against three in yesterday's copy, so that copy is set aside
    // under another name before the new one takes its place.
    addTask(QStringLiteral("new"));
    ScopedLogCapture log;
    ASSERT_TRUE(manager->saveStore().ok);
    EXPECT_EQ(tasksIn(daily()), 1);
    // The hyphen in the pattern leaves out the daily copy itself, Velmora.backup.sqlite.
    const QStringList kept
        = QDir(folder).entryList({ QStringLiteral("Velmora.backup-*.sqlite") }, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(tasksIn(QDir(folder).filePath(kept.front())), 3);
    EXPECT_TRUE(log.contains(QStringLiteral("Daily copy kept as ")));

    // What the user deletes in this run is not missed: the copy is simply replaced.
    clock.loop.advance(86400);
    // The store goes from 1 task to 0, fewer than its copy again, but through the running app's
    // own context, so no second copy is set aside.
    context().deleteObject(TavrinTask::fetchAll(context()).front());
    ASSERT_TRUE(manager->saveStore().ok);
    EXPECT_EQ(tasksIn(daily()), 0);
    EXPECT_EQ(QDir(folder).entryList({ QStringLiteral("Velmora.backup-*.sqlite") }).size(), 1);
}

// No delegate exists in a plain TEST. Creating the manager still works, while the save and the
// daily copy called on its own both stop with the same message.
TEST(AutosaveDeathTest, TheManagersSavesNeedTheDelegate)
{
    auto manager = TavrinManager::create(nullptr);
    EXPECT_DEATH(manager->saveStore(), "Invalid app delegate");
    EXPECT_DEATH(manager->dailyBackup(), "Invalid app delegate");
}
