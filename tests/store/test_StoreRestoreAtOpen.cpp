// Opening a store file that is damaged: the newest sound copy takes its place.
#include "store/AppDelegate.h"
#include "store/TavrinManager.h"

#include "ReadOnlyFile.h"
#include "test_SaveContextSupport.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {
// Each test follows the same path: quit the app, change the store file on disk, launch, then open.
// Notices arrive later, when the loop is drained.
class RestoreAtOpenTest : public SaveTest {
protected:
    // Three saves through the save command (copies of 0, 1 and 2 tasks), then quit.
    void makeHistory()
    {
        for (int k = 1; k <= 3; ++k) {
            addTask(QStringLiteral("task %1").arg(k));
            ASSERT_TRUE(app->saveContext().ok);
            // A minute between saves gives the copies distinct stamps in their names: 0, 60 and
            // 120 seconds after the start.
            clock.loop.advance(60);
            // Real time has to pass as well, so that the files' own times differ.
            QThread::msleep(3);
        }
        quit();
    }
    void overwriteWithGarbage() { writeFile(storePath(), QByteArray(20000, '\x5a')); }
    QStringList setAside() const
    {
        // The pattern also matches side files such as Velmora.sqlite-wal.damaged-..., so a count
        // of 1 means that the main file was set aside without any.
        return QDir(folder).entryList({ QStringLiteral("Velmora.sqlite*.damaged-*") }, QDir::Files);
    }
    QStringList openAndLog()
    {
        ScopedLogCapture log;
        // The store is opened by this first call and not by launch, so the capture has to surround
        // it to see the restore's messages.
        app->persistentContainer();
        return log.messages();
    }
};
} // namespace

TEST_F(RestoreAtOpenTest, AGarbageStoreIsSetAsideAndTheNewestCopyRestored)
{
    makeHistory();
    overwriteWithGarbage();
    launch();
    const QStringList log = openAndLog();
    EXPECT_EQ(log, QStringList { QStringLiteral("Automatic restore completed successfully") });

    // The copy taken before the third save.
    EXPECT_EQ(TavrinTask::fetchAll(context()).size(), 2u);
    // Exactly one file, still byte for byte what was found, so a user could try to recover data
    // from it.
    ASSERT_EQ(setAside().size(), 1);
    const QString aside = QDir(folder).filePath(setAside().front());
    EXPECT_EQ(readFile(aside), QByteArray(20000, '\x5a'));

    // Told once, on the next turn.
    EXPECT_TRUE(app->restored.empty());
    clock.loop.drain();
    ASSERT_EQ(app->restored.size(), 1u);
    // The pair holds the copy that was used and the place where the bad file is kept.
    EXPECT_EQ(app->restored[0].first, QDir(backups()).filePath(copies().last()));
    EXPECT_EQ(app->restored[0].second, aside);
    EXPECT_TRUE(app->failed.empty());
    // A second drain shows that the notice is not queued again.
    clock.loop.drain();
    EXPECT_EQ(app->restored.size(), 1u);

    // The restored store works like any other.
    addTask(QStringLiteral("after"));
    ASSERT_TRUE(app->saveContext().ok);
    quit();
    // Two tasks from the copy and one added after the restore.
    EXPECT_EQ(tasksIn(storePath()), 3);
}

TEST_F(RestoreAtOpenTest, TheNewerDailyCopyWinsAndDamagedCopiesAreSkipped)
{
    makeHistory();
    // The daily copy of the last state, newer than every time-stamped copy.
    launch();
    TavrinManager::create(nullptr)->dailyBackup();
    quit();
    overwriteWithGarbage();
    launch();
    EXPECT_EQ(
        openAndLog(), QStringList { QStringLiteral("Automatic restore completed successfully") });
    // The daily copy holds all three tasks, while the newest time-stamped copy holds two, so the
    // count tells which one was used.
    EXPECT_EQ(TavrinTask::fetchAll(context()).size(), 3u);
    quit();

    // Now the daily copy and the newest time-stamped copy are damaged too.
    writeFile(daily(), "garbage");
    // With the daily copy and the 2-task copy unusable, the next in line is the copy made before
    // the second save, which holds 1 task.
    writeFile(QDir(backups()).filePath(copies().last()), "garbage");
    overwriteWithGarbage();
    launch();
    const QStringList log = openAndLog();
    ASSERT_EQ(log.size(), 3) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Ripristino fallito: ")));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("Ripristino fallito: ")));
    EXPECT_EQ(log[2], QStringLiteral("Automatic restore completed successfully"));
    EXPECT_EQ(TavrinTask::fetchAll(context()).size(), 1u);
    // One file from each of the two opens; the second did not overwrite the first.
    EXPECT_EQ(setAside().size(), 2);
}

TEST_F(RestoreAtOpenTest, WithoutACopyTheStoreStartsEmptyAndTheGarbageIsKept)
{
    // The app has to be closed before its store file is replaced.
    quit();
    overwriteWithGarbage();
    // A stray log has to leave together with the main file. If it stayed, the new empty store
    // would open with a log that does not belong to it.
    writeFile(storePath() + QStringLiteral("-wal"), QByteArray(5000, '\x01'));
    launch();
    const QStringList log = openAndLog();
    const QStringList expected = { QStringLiteral("Nessun backup trovato"),
        QStringLiteral("Automatic restore failed - continuing with empty state") };
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(TavrinTask::fetchAll(context()).empty());

    // 23:13:20 in Rome.
    const QString main = storePath() + QStringLiteral(".damaged-2023-11-14-23-13-20");
    EXPECT_EQ(readFile(main), QByteArray(20000, '\x5a'));
    EXPECT_EQ(readFile(storePath() + QStringLiteral("-wal.damaged-2023-11-14-23-13-20")),
        QByteArray(5000, '\x01'));

    clock.loop.drain();
    EXPECT_TRUE(app->restored.empty());
    // Failure goes through its own callback, which still names the kept file so that the user can
    // be told where it is.
    ASSERT_EQ(app->failed.size(), 1u);
    EXPECT_EQ(app->failed[0], main);

    // The empty store saves, and the garbage stays aside.
    addTask(QStringLiteral("new"));
    ASSERT_TRUE(app->saveContext().ok);
    EXPECT_EQ(readFile(main), QByteArray(20000, '\x5a'));
}

TEST_F(RestoreAtOpenTest, ASoundStoreIsNeverReplaced)
{
    makeHistory();
    launch();
    EXPECT_TRUE(openAndLog().isEmpty());
    EXPECT_EQ(TavrinTask::fetchAll(context()).size(), 3u);
    EXPECT_TRUE(setAside().isEmpty());
    // Not while it is open either.
    ScopedLogCapture log;
    // Asking for a restore while the container is open is refused: the call returns false, logs
    // one line and touches neither the store nor the folder.
    EXPECT_FALSE(app->restoreLatestBackup(storePath()));
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages()[0].startsWith(QStringLiteral("Ripristino fallito: ")));
    EXPECT_TRUE(QFileInfo::exists(storePath()));
    EXPECT_TRUE(setAside().isEmpty());
}

TEST_F(RestoreAtOpenTest, RestoringAClosedStorePutsTheNewestCopyInPlace)
{
    makeHistory();
    ScopedLogCapture log;
    // makeHistory ended with quit, so no container holds the file and a separate delegate can do
    // the restore.
    EXPECT_TRUE(app == nullptr);
    RestoreNoticeDelegate other;
    other.setStoreDirectory(folder);
    EXPECT_TRUE(other.restoreLatestBackup(storePath()));
    EXPECT_TRUE(log.messages().isEmpty());
    // The store was sound and held 3 tasks. An explicit restore still replaces it with the newest
    // copy of 2 tasks and sets the current file aside first, so the third task is not lost.
    EXPECT_EQ(tasksIn(storePath()), 2);
    EXPECT_EQ(setAside().size(), 1);
}

TEST_F(RestoreAtOpenTest, ANewerSchemaIsNotTakenForDamageAndIsOpenedReadOnly)
{
    makeHistory();
    {
        TestDatabase db(storePath());
        // 999 lies beyond the known schema steps. The scope closes the connection so that the
        // change is in the main file before its bytes are read below.
        ASSERT_EQ(db.exec(QStringLiteral("PRAGMA user_version=999")), QString());
    }
    const QByteArray before = readFile(storePath());
    launch();
    const QStringList log = openAndLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("is open read-only")));
    EXPECT_TRUE(log[0].contains(QStringLiteral("999")));
    EXPECT_TRUE(app->isStoreReadOnly());
    // A newer schema means a store from a later program, so the file stays where it is and its
    // three tasks remain readable.
    EXPECT_TRUE(setAside().isEmpty());
    EXPECT_EQ(TavrinTask::fetchAll(context()).size(), 3u);

    // Saves are refused and keep their changes; no copy is made for them.
    auto task = addTask(QStringLiteral("not saved"));
    const StoreResult saved = app->saveContext();
    EXPECT_FALSE(saved.ok);
    EXPECT_TRUE(saved.message.contains(QStringLiteral("read-only"))) << saved.message.toStdString();
    EXPECT_TRUE(context().hasChanges());
    // Still the three copies from makeHistory: the refusal comes before a copy would be made.
    EXPECT_EQ(copies().size(), 3);

    clock.loop.drain();
    ASSERT_EQ(app->notices.size(), 1u);
    EXPECT_EQ(app->notices[0].kind, StoreNotice::Kind::NewerSchema);
    EXPECT_EQ(app->notices[0].schemaVersion, 999);
    // The highest version this program knows equals the number of its schema steps.
    EXPECT_EQ(app->notices[0].knownSchemaVersion,
        int(app->persistentContainer().model().schemaSteps().size()));
    EXPECT_EQ(app->notices[0].storePath, QFileInfo(storePath()).absoluteFilePath());
    quit();
    // Opening, reading, the refused save and quitting must leave the file byte for byte unchanged.
    EXPECT_EQ(readFile(storePath()), before);
    EXPECT_EQ(tasksIn(storePath()), 3);
}

TEST_F(RestoreAtOpenTest, AStoreThatCannotBeWrittenIsOpenedReadOnly)
{
    makeHistory();
    const QByteArray before = readFile(storePath());
    ScopedReadOnlyFile readOnly(storePath());
    // Some accounts may write to a file despite its read-only mode, so the test is skipped where
    // the setup has no effect.
    if (!readOnly.ok())
        GTEST_SKIP() << "cannot make a file read-only here";
    launch();
    const QStringList log = openAndLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("is open read-only")));
    EXPECT_TRUE(app->isStoreReadOnly());
    EXPECT_EQ(TavrinTask::fetchAll(context()).size(), 3u);
    addTask(QStringLiteral("not saved"));
    EXPECT_FALSE(app->saveContext().ok);
    EXPECT_TRUE(context().hasChanges());

    clock.loop.drain();
    ASSERT_EQ(app->notices.size(), 1u);
    // The same read-only behaviour as with a newer schema, but a different kind, and here the
    // notice carries a reason text.
    EXPECT_EQ(app->notices[0].kind, StoreNotice::Kind::ReadOnly);
    EXPECT_TRUE(app->notices[0].isReadOnly());
    EXPECT_FALSE(app->notices[0].reason.isEmpty());
    quit();
    EXPECT_EQ(readFile(storePath()), before);
}

TEST_F(RestoreAtOpenTest, AnEmptyOrSchemaLessStoreIsSetAsideAndTheNewestCopyRestored)
{
    makeHistory();
    // Taken once before the loop. The cases save nothing, so this stays the newest copy for all of
    // them.
    const QString newest = QDir(backups()).filePath(copies().last());
    struct Case {
        const char* name;
        std::function<void()> make;
        StoreNotice::Cause cause;
    };
    const std::vector<Case> cases = {
        { "zero bytes", [&] { writeFile(storePath(), QByteArray()); }, StoreNotice::Cause::Empty },
        { "a database with nothing in it",
            [&] {
                QFile::remove(storePath());
                TestDatabase db(storePath());
                // Creating and dropping a table leaves a valid, non-empty SQLite file without
                // tables, which is a different cause from zero bytes.
                ASSERT_EQ(db.exec(QStringLiteral("CREATE TABLE t(a); DROP TABLE t;")), QString());
            },
            StoreNotice::Cause::NoSchema },
        { "another program's database",
            [&] {
                QFile::remove(storePath());
                TestDatabase db(storePath());
                // A sound database with somebody else's table. It has to be kept readable, as it
                // may be another program's data.
                ASSERT_EQ(db.exec(QStringLiteral("CREATE TABLE notes(text); "
                                                 "INSERT INTO notes VALUES('theirs');")),
                    QString());
            },
            StoreNotice::Cause::NoSchema },
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closes the app of the turn before; on the first turn makeHistory has done so already.
        quit();
        c.make();
        const QByteArray bytes = readFile(storePath());
        // Gives the file set aside in this turn a stamp of its own.
        clock.loop.advance(1);
        launch();
        EXPECT_EQ(openAndLog(),
            QStringList { QStringLiteral("Automatic restore completed successfully") });
        EXPECT_EQ(TavrinTask::fetchAll(context()).size(), 2u);
        // Files from earlier turns stay, so the count grows to 1, 2 and 3.
        ASSERT_EQ(setAside().size(), ++kept);
        clock.loop.drain();
        ASSERT_EQ(app->notices.size(), 1u);
        const StoreNotice& notice = app->notices[0];
        EXPECT_EQ(notice.kind, StoreNotice::Kind::Restored);
        EXPECT_EQ(notice.cause, c.cause);
        EXPECT_EQ(notice.restoredFrom, newest);
        // The copy's name: the third save, two minutes after the first.
        EXPECT_EQ(notice.copyDate, 1'700'000'120.0);
        // Compared with the bytes read before the launch, so setting aside must be a plain move
        // and not a rewrite.
        EXPECT_EQ(readFile(notice.keptAt), bytes);
        EXPECT_FALSE(notice.isReadOnly());
    }
}

TEST_F(RestoreAtOpenTest, AMissingStoreIsRestoredWhenCopiesExist)
{
    makeHistory();
    ASSERT_TRUE(QFile::remove(storePath()));
    launch();
    EXPECT_EQ(
        openAndLog(), QStringList { QStringLiteral("Automatic restore completed successfully") });
    EXPECT_EQ(TavrinTask::fetchAll(context()).size(), 2u);
    // There was no file to move, so nothing is set aside and the notice has no kept path.
    EXPECT_TRUE(setAside().isEmpty());
    clock.loop.drain();
    ASSERT_EQ(app->notices.size(), 1u);
    EXPECT_EQ(app->notices[0].kind, StoreNotice::Kind::Restored);
    EXPECT_EQ(app->notices[0].cause, StoreNotice::Cause::Missing);
    EXPECT_TRUE(app->notices[0].keptAt.isEmpty());
}

TEST_F(RestoreAtOpenTest, AFirstLaunchStartsEmptyAndSaysNothing)
{
    // No store and no copies is the normal first start. A missing store is treated as a loss only
    // when copies show that there was one.
    EXPECT_TRUE(openAndLog().isEmpty());
    EXPECT_TRUE(TavrinTask::fetchAll(context()).empty());
    clock.loop.drain();
    EXPECT_TRUE(app->notices.empty());
}

TEST_F(RestoreAtOpenTest, AnEmptyStoreWithoutCopiesStartsEmptyAndSaysSo)
{
    quit();
    // Unlike a missing file, an existing file of zero bytes is reported even without copies,
    // because something had created it.
    writeFile(storePath(), QByteArray());
    launch();
    const QStringList expected = { QStringLiteral("Nessun backup trovato"),
        QStringLiteral("Automatic restore failed - continuing with empty state") };
    EXPECT_EQ(openAndLog(), expected);
    ASSERT_EQ(setAside().size(), 1);
    clock.loop.drain();
    ASSERT_EQ(app->notices.size(), 1u);
    EXPECT_EQ(app->notices[0].kind, StoreNotice::Kind::RestoreFailed);
    EXPECT_EQ(app->notices[0].cause, StoreNotice::Cause::Empty);
    EXPECT_EQ(app->notices[0].keptAt, QDir(folder).filePath(setAside().front()));
}

TEST_F(RestoreAtOpenTest, AStoreThatCannotBeCreatedIsAFatalStop)
{
    quit();
    writeFile(QDir(folder).filePath(QStringLiteral("file")), "not a folder");
    // The store folder would lie below a regular file, so it cannot be created. The path is
    // changed before launch so that the new app picks it up.
    folder = QDir(folder).filePath(QStringLiteral("file/store"));
    launch();
    // The death test runs the open in a child process and matches its error output, so the test
    // program itself goes on.
    EXPECT_DEATH(app->persistentContainer(), "Unresolved error ");
}

TEST_F(RestoreAtOpenTest, TheContainerHasTheUndoManagerOfTheViewContext)
{
    PersistentContainer& container = app->persistentContainer();
    // Asking again returns the same container and does not open the store a second time.
    EXPECT_EQ(&container, &app->persistentContainer());
    EXPECT_EQ(container.name(), QStringLiteral("Velmora"));
    EXPECT_EQ(app->storeFilePath(), QFileInfo(storePath()).absoluteFilePath());
    ASSERT_NE(context().undoManager(), nullptr);
    EXPECT_EQ(context().undoManager(), container.undoManager().get());
    // Registration is off by default, so plain changes to objects do not become undo steps.
    EXPECT_FALSE(context().undoManager()->isUndoRegistrationEnabled());
    EXPECT_EQ(app->backupsDirectory(), QDir(folder).filePath(QStringLiteral("VelmoraBackups")));
}
