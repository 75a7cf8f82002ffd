/*
 * Checks what the app delegate's save does to the store file, the backup folder, the log and the
 * preferences. The tests add tasks to the view context, call saveContext(), then compare the files
 * on disk with the objects in memory. Editing is committed first, then the store is copied, then
 * it is saved, so a copy holds the state before its save. A refused commit or a failed copy is
 * only logged; a failed save comes back in the result and leaves the changes pending. Tests
 * advance the virtual clock between saves because copies are named by the second.
 */
#include "store/AppDelegate.h"
#include "store/StoreBackup.h"

#include "test_SaveContextSupport.h"

#include <gtest/gtest.h>

namespace {
class SaveContextTest : public SaveTest { };

} // namespace

TEST_F(SaveContextTest, SevenSavesWithChangesLeaveExactlyFiveCopies)
{
    // Files that merely share the folder must survive the pruning to five copies, even one named
    // much like the store. copies() lists *.sqlite and so leaves both out of the count.
    QDir().mkpath(backups());
    writeFile(QDir(backups()).filePath(QStringLiteral("README")), "mine");
    writeFile(QDir(backups()).filePath(QStringLiteral("Velmora-notes.sqlite-journal")), "mine");

    for (int k = 1; k <= 7; ++k) {
        addTask(QStringLiteral("task %1").arg(k));
        ScopedLogCapture log;
        const StoreResult result = app->saveContext();
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_EQ(log.messages(), QStringList { QStringLiteral("Backup completed successfully") });
        // Without this step the next copy would get the same name as this one and fail.
        clock.loop.advance(1.0);
    }
    // Each copy is taken before its save: the copy of save k holds k - 1 tasks.
    const QStringList names = copies();
    ASSERT_EQ(names.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const QString path = QDir(backups()).filePath(names[i]);
        // Save k runs at start + (k - 1) seconds, so the five copies left come from saves 3 to 7:
        // i = 0 is save 3, named for start + 2 and holding 2 tasks; i = 4 is save 7, named for
        // start + 6 and holding 6.
        EXPECT_EQ(names[i], StoreBackup::timeStampedName(1'700'000'000.0 + 2 + i));
        EXPECT_EQ(sqliteCli(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"))
            << names[i].toStdString();
        EXPECT_EQ(sqliteCli(path, QStringLiteral("SELECT count(*) FROM TavrinTask;")),
            QString::number(2 + i));
    }
    EXPECT_EQ(readFile(QDir(backups()).filePath(QStringLiteral("README"))), QByteArray("mine"));
    EXPECT_EQ(readFile(QDir(backups()).filePath(QStringLiteral("Velmora-notes.sqlite-journal"))),
        QByteArray("mine"));
    // The seventh task is in the store but in none of the copies, the newest of which holds six.
    EXPECT_EQ(tasksIn(storePath()), 7);
    EXPECT_EQ(app->preferencesSaved, 7);
}

TEST_F(SaveContextTest, ASaveWithoutChangesMakesNoCopyAndSavesThePreferences)
{
    addTask(QStringLiteral("saved"));
    // Saving the context directly bypasses the delegate, so the count of preference saves below
    // still starts from zero.
    ASSERT_TRUE(context().save().ok);
    ScopedLogCapture log;
    EXPECT_TRUE(app->saveContext().ok);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_EQ(app->preferencesSaved, 1);
    EXPECT_EQ(app->calls.last(), QStringLiteral("savePreferences"));
}

TEST_F(SaveContextTest, TwoSavesWithinOneSecondTheSecondCopyFailsButTheSaveHappens)
{
    addTask(QStringLiteral("first"));
    ASSERT_TRUE(app->saveContext().ok);
    // 0.4 s later the clock is still within the same whole second, so the second copy gets the
    // first one's name and is refused rather than written over it.
    clock.loop.advance(0.4);
    addTask(QStringLiteral("second"));
    ScopedLogCapture log;
    const StoreResult result = app->saveContext();
    EXPECT_TRUE(result.ok) << result.message.toStdString();
    ASSERT_EQ(log.messages().size(), 2) << log.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.messages()[0].startsWith(QStringLiteral("Backup fallito: ")));
    EXPECT_TRUE(log.messages()[0].contains(QStringLiteral("already exists")));
    EXPECT_EQ(log.messages()[1], QStringLiteral("Warning: Backup failed"));
    EXPECT_EQ(tasksIn(storePath()), 2);
    ASSERT_EQ(copies().size(), 1);
    // The copy left is the first one, taken while the store was still empty.
    EXPECT_EQ(tasksIn(QDir(backups()).filePath(copies().front())), 0);
    EXPECT_EQ(app->preferencesSaved, 2);
}

TEST_F(SaveContextTest, ARefusedCommitIsLoggedAndTheSaveGoesOn)
{
    app->commitEditingResult = false;
    addTask(QStringLiteral("edited"));
    ScopedLogCapture log;
    EXPECT_TRUE(app->saveContext().ok);
    ASSERT_FALSE(log.messages().isEmpty());
    // The refusal is logged ahead of the backup's message, since committing is the first step of
    // the save.
    EXPECT_EQ(log.messages().front(),
        QStringLiteral("VelmoraTests.FakeAppDelegate unable to commit editing before saving"));
    EXPECT_EQ(tasksIn(storePath()), 1);
    EXPECT_EQ(app->calls.first(), QStringLiteral("commitEditing"));
}

TEST_F(SaveContextTest, AFailedSaveKeepsEveryChangeAndTheStoreFile)
{
    // An older copy that a restore would put back, and a saved task.
    addTask(QStringLiteral("saved"));
    ASSERT_TRUE(app->saveContext().ok);
    clock.loop.advance(5);
    auto kept = addTask(QStringLiteral("saved too"));
    ASSERT_TRUE(app->saveContext().ok);
    clock.loop.advance(5);

    // The trigger fires on inserts only: the rename below would not trip it, so it is the new task
    // that makes this save fail.
    refuseSaves();
    auto pending = addTask(QStringLiteral("not yet saved"));
    kept->setName(QStringLiteral("renamed"));
    ScopedLogCapture log;
    const StoreResult result = app->saveContext();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.contains(QStringLiteral("refused for the test")))
        << result.message.toStdString();
    // The copy is taken before the save is tried, so it still succeeds. Comparing the whole list
    // shows that the failure logs nothing else.
    const QStringList expected = { QStringLiteral("Backup completed successfully"),
        QStringLiteral("Error during save: ") + result.message };
    EXPECT_EQ(log.messages(), expected);
    EXPECT_FALSE(log.contains(QStringLiteral("Automatic restore")));
    // Two good saves and the failed one: the preferences are written even when the store is not.
    EXPECT_EQ(app->preferencesSaved, 3);

    // Nothing was reset, rolled back or put back from a copy.
    EXPECT_TRUE(context().hasChanges());
    EXPECT_EQ(pending->name(), QStringLiteral("not yet saved"));
    EXPECT_EQ(kept->name(), QStringLiteral("renamed"));
    // The fetch counts the unsaved task too, 3 in the context against 2 in the file.
    EXPECT_EQ(TavrinTask::fetchAll(context()).size(), 3u);
    EXPECT_EQ(tasksIn(storePath()), 2);

    // The next save writes them.
    allowSaves();
    clock.loop.advance(5);
    ASSERT_TRUE(app->saveContext().ok);
    EXPECT_FALSE(context().hasChanges());
    // A new delegate has to read the tasks from the file, so they cannot be found just because the
    // old context still held them.
    quit();
    launch();
    EXPECT_TRUE(TavrinTask::fetchNamed(context(), QStringLiteral("not yet saved")));
    EXPECT_TRUE(TavrinTask::fetchNamed(context(), QStringLiteral("renamed")));
}

TEST_F(SaveContextTest, OnAFullDiskTheSaveFailsAndKeepsTheChangesAndTheCopies)
{
    ScopedTmpfs fs(dir.path(), "4m");
    SKIP_WITHOUT_TMPFS(fs);
    quit();
    // The store's paths all derive from folder, so it has to change before launch() hands it to
    // the new delegate.
    folder = fs.path();
    launch();
    for (int k = 0; k < 3; ++k) {
        addTask(QStringLiteral("task %1").arg(k));
        ASSERT_TRUE(app->saveContext().ok);
        clock.loop.advance(1);
    }
    const QStringList before = copies();
    ASSERT_EQ(before.size(), 3);

    fs.fill();
    // More than the write-ahead log already holds room for.
    std::vector<std::shared_ptr<TavrinTask>> pending;
    // 400 descriptions of 2000 characters make 800,000 characters, so the save needs new room on
    // the full disk.
    for (int i = 0; i < 400; ++i) {
        pending.push_back(addTask(QStringLiteral("pending %1").arg(i)));
        pending.back()->setTaskDescription(QString(2000, QLatin1Char('d')));
    }
    ScopedLogCapture log;
    const StoreResult result = app->saveContext();
    EXPECT_FALSE(result.ok);
    const QStringList& lines = log.messages();
    // A failed copy does not stop the save from being tried, so both failures are logged, the
    // copy's first.
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Backup fallito: "))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("Warning: Backup failed"));
    EXPECT_EQ(lines[2], QStringLiteral("Error during save: ") + result.message);

    EXPECT_TRUE(context().hasChanges());
    EXPECT_EQ(pending.front()->name(), QStringLiteral("pending 0"));
    // A failed copy must neither push out an older one nor leave a partial file behind.
    EXPECT_EQ(copies(), before);
    for (const QString& name : filesIn(backups()))
        EXPECT_FALSE(name.contains(QStringLiteral(".tmp"))) << name.toStdString();
    for (const QString& name : before)
        EXPECT_EQ(StoreBackup::quickCheck(QDir(backups()).filePath(name)), QStringLiteral("ok"));
    EXPECT_EQ(StoreBackup::quickCheck(storePath()), QStringLiteral("ok"));
    EXPECT_EQ(tasksIn(storePath()), 3);

    // With room again, the next save writes everything.
    QFile::remove(QDir(fs.path()).filePath(QStringLiteral("filler")));
    clock.loop.advance(1);
    const StoreResult again = app->saveContext();
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    // The delegate is gone before the count: 3 tasks saved earlier plus the 400 that were pending.
    quit();
    EXPECT_EQ(tasksIn(storePath()), 403);
}

// A plain TEST, because the SaveTest fixture would create a delegate. EXPECT_DEATH runs the
// statement in a child process, so its end does not stop the test run.
TEST(SaveContextDeathTest, TheStoreNeedsTheDelegate)
{
    EXPECT_DEATH(AppDelegate::shared().saveContext(), "Invalid app delegate");
}
