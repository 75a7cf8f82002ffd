/*
 * Checks the copies that StoreBackup makes of an SQLite store: plain, time-stamped and daily ones,
 * along with pruning and the integrity check. The fixture builds a store of 20 items in a
 * temporary folder, and tests often tell an old copy from a new one by its item count, after
 * adding an item in between. Dates come from a virtual clock, which a test has to move forward
 * itself to get a new name or a new day. The last tests kill a copy midway or fill the disk, then
 * expect the store and the earlier copies to be intact.
 */
#include "store/StoreBackup.h"

#include "TestSupport.h"
#include "test_StoreBackupSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace {
class StoreBackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without its folder.
        ASSERT_TRUE(dir.isValid());
        // The item counts expected in the tests start from these 20.
        makeDatabase(storePath(), 20);
    }
    // The hook is set by a static call, not on a fixture object, so one left in place could reach
    // the next test.
    void TearDown() override { StoreBackup::setStageHookForTesting({}); }

    QString storePath() const { return dir.filePath(QStringLiteral("Velmora.sqlite")); }
    QString backups() const { return dir.filePath(QStringLiteral("VelmoraBackups")); }
    QString daily() const { return dir.filePath(QStringLiteral("Velmora.backup.sqlite")); }
    // Order by name is also order of time for time-stamped names, which run from the year down to
    // the second. Hidden files and names that go on after .sqlite are left out; filesIn() lists
    // those too.
    QStringList copies() const
    {
        QStringList names
            = QDir(backups()).entryList({ QStringLiteral("*.sqlite") }, QDir::Files, QDir::Name);
        return names;
    }
    // Opens and closes a connection of its own, so the test holds none when it goes on to make a
    // copy.
    void addItem()
    {
        TestDatabase db(storePath());
        ASSERT_EQ(db.exec(QStringLiteral("INSERT INTO items(note) VALUES('more')")), QString());
    }

    QTemporaryDir dir;
    // Starts 46 minutes and 40 seconds before local midnight in the zone below, which the
    // once-per-day test counts on.
    ScopedVirtualLoop clock { 1'700'000'000.0 };
    ScopedTimeZone zone { "Europe/Rome" };
    ScopedDefaults defaults;
};

// Forks a child that starts `work` and is killed by SIGKILL when it reaches `stage`; returns
// true when the child died that way.
bool killedDuring(StoreBackup::Stage stage, const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // Set in the child only, so the parent's own copies run without it. SIGKILL can't be
        // caught: no destructor or clean-up code runs, and whatever is on disk at that stage stays
        // there for the parent to examine.
        StoreBackup::setStageHookForTesting([stage](StoreBackup::Stage reached) {
            if (reached == stage)
                ::kill(::getpid(), SIGKILL);
        });
        // Comes back only if the stage was never reached. _exit() then ends the child at once;
        // returning would run the rest of the test twice and let the fixture delete the folder
        // under the parent.
        work();
        ::_exit(0);
    }
    // Zero reads as a normal exit, so a failed fork, where waitpid() has no child to report on,
    // gives false.
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
} // namespace

TEST_F(StoreBackupTest, CopyHoldsWhatIsCommittedButNotYetInTheMainFile)
{
    // An open store keeps its latest commits in the write-ahead log until a checkpoint.
    TestDatabase writer(storePath());
    // Keeps the new commit from being moved into the main file. The writer also has to stay open,
    // since closing the last connection runs a checkpoint.
    ASSERT_EQ(writer.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")), QString());
    ASSERT_EQ(writer.exec(QStringLiteral("INSERT INTO items(note) VALUES('only in the log')")),
        QString());

    // Copying the main file alone loses that commit.
    const QString fileCopy = dir.filePath(QStringLiteral("file-copy.sqlite"));
    ASSERT_TRUE(QFile::copy(storePath(), fileCopy));
    // Asks for anything but 21 instead of exactly 20, as itemCount() gives -1 when it can't read
    // the file.
    EXPECT_NE(itemCount(fileCopy), 21);

    const QString copy = dir.filePath(QStringLiteral("copy.sqlite"));
    const StoreBackupResult result
        = StoreBackup::copyDatabase(storePath(), copy, StoreBackup::Existing::Fail);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(itemCount(copy), 21);
    // A self-contained file: no log of its own beside it.
    TestDatabase check(copy, SQLITE_OPEN_READONLY);
    // A database still in write-ahead mode would answer "wal" here and need side files when
    // opened.
    EXPECT_EQ(check.value(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("-wal")));
    EXPECT_EQ(StoreBackup::quickCheck(copy), QStringLiteral("ok"));
}

// With Fail the old bytes must survive. With Replace the old file needn't even be a database:
// "older" is plain text and still gives way to a copy with 20 items.
TEST_F(StoreBackupTest, ACopyOnlyReplacesAnExistingFileWhenAskedTo)
{
    const QString copy = dir.filePath(QStringLiteral("copy.sqlite"));
    writeFile(copy, "older");

    const StoreBackupResult refused
        = StoreBackup::copyDatabase(storePath(), copy, StoreBackup::Existing::Fail);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("already exists")))
        << refused.message.toStdString();
    EXPECT_EQ(readFile(copy), QByteArray("older"));

    const StoreBackupResult replaced
        = StoreBackup::copyDatabase(storePath(), copy, StoreBackup::Existing::Replace);
    ASSERT_TRUE(replaced.ok) << replaced.message.toStdString();
    EXPECT_EQ(itemCount(copy), 20);
    // Nothing but the store, its side files and the copy.
    for (const QString& name : filesIn(dir.path()))
        EXPECT_FALSE(name.endsWith(QStringLiteral(".tmp"))) << name.toStdString();
}

TEST_F(StoreBackupTest, AFailedCopyLeavesTheDestinationAndNoTemporaryFile)
{
    const QString garbage = dir.filePath(QStringLiteral("garbage.sqlite"));
    writeFile(garbage, QByteArray(8192, 'g'));
    const QString copy = dir.filePath(QStringLiteral("copy.sqlite"));
    makeDatabase(copy, 3);
    ASSERT_EQ(itemCount(copy), 3);
    // Listed after the count above, because opening a write-ahead database can leave side files
    // even when it is read only, and the whole folder is compared below.
    const QStringList before = filesIn(dir.path());

    // One source exists but is no database, the other doesn't exist. Replace is used for both, so
    // only the failure itself protects the 3 items already there.
    for (const QString& source : { garbage, dir.filePath(QStringLiteral("missing.sqlite")) }) {
        const StoreBackupResult result
            = StoreBackup::copyDatabase(source, copy, StoreBackup::Existing::Replace);
        EXPECT_FALSE(result.ok) << source.toStdString();
        EXPECT_FALSE(result.message.isEmpty());
        EXPECT_EQ(itemCount(copy), 3);
        EXPECT_EQ(filesIn(dir.path()), before);
    }
}

TEST_F(StoreBackupTest, QuickCheckTellsSoundFilesFromDamagedOnes)
{
    const QString garbage = dir.filePath(QStringLiteral("garbage"));
    writeFile(garbage, QByteArray(4096, 'z'));
    const QString damaged = dir.filePath(QStringLiteral("damaged.sqlite"));
    // 400 blobs of 200 bytes make at least 80,000 bytes, so the stretch overwritten below, from
    // byte 12,288 up to 28,672, lies inside the file.
    makeDatabase(damaged, 400, 200);
    {
        TestDatabase db(damaged);
        // Moves the log into the main file and empties it; pages still in a log would be read from
        // there and hide the damage.
        ASSERT_EQ(db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")), QString());
    }
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Leaves the start of the file alone, header included, so the damage lies in the pages after
    // it and the file still looks like a database.
    ASSERT_TRUE(file.seek(4096 * 3));
    file.write(QByteArray(4096 * 4, '\xff'));
    file.close();

    EXPECT_EQ(StoreBackup::quickCheck(storePath()), QStringLiteral("ok"));
    EXPECT_NE(StoreBackup::quickCheck(garbage), QStringLiteral("ok"));
    EXPECT_NE(StoreBackup::quickCheck(damaged), QStringLiteral("ok"));
    EXPECT_NE(
        StoreBackup::quickCheck(dir.filePath(QStringLiteral("missing"))), QStringLiteral("ok"));
}

// The fixture's zone is one hour ahead of UTC in November and two in July, so 22:13 becomes 23:13
// and 08:05 becomes 10:05.
TEST_F(StoreBackupTest, TimeStampIsTheLocalDateAndTime)
{
    // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(StoreBackup::timeStampedName(1'700'000'000.0),
        QStringLiteral("Velmora-2023-11-14-23-13-20.sqlite"));
    // The fraction is cut, not rounded: .9 still gives second 20.
    EXPECT_EQ(StoreBackup::timeStampedName(1'700'000'000.9),
        QStringLiteral("Velmora-2023-11-14-23-13-20.sqlite"));
    // Summer time: 2023-07-01 08:05:09 UTC
    EXPECT_EQ(StoreBackup::timeStampedName(1'688'198'709.0),
        QStringLiteral("Velmora-2023-07-01-10-05-09.sqlite"));
}

TEST_F(StoreBackupTest, SevenCopiesLeaveTheFiveNewestAndOtherFilesAlone)
{
    // Made by hand because the files below go in before the first copy. Each misses the pattern in
    // its own way: another ending, something after .sqlite, or a leading dot.
    QDir().mkpath(backups());
    writeFile(QDir(backups()).filePath(QStringLiteral("notes.txt")), "keep");
    writeFile(QDir(backups()).filePath(QStringLiteral("Velmora-old.sqlite.bak")), "keep");
    writeFile(QDir(backups()).filePath(QStringLiteral(".hidden.sqlite")), "keep");

    QStringList made;
    for (int i = 0; i < 7; ++i) {
        // Gives each copy its own count: 21 in the first, 27 in the seventh.
        addItem();
        const Date now = clock.loop.now();
        made << StoreBackup::timeStampedName(now);
        const StoreBackupResult result
            = StoreBackup::makeTimeStampedCopy(storePath(), backups(), now);
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        // Names go down to the second, so without this step the next copy would meet the name just
        // used and fail.
        clock.loop.advance(1.0);
    }
    // Of seven names the first two are gone. The oldest copy left was made in the third round and
    // holds 23 items, hence 23 + i below.
    EXPECT_EQ(copies(), made.mid(2));
    for (int i = 0; i < copies().size(); ++i) {
        const QString path = QDir(backups()).filePath(copies()[i]);
        EXPECT_EQ(itemCount(path), 23 + i);
        // Run by the sqlite3 command line, so the verdict doesn't come from StoreBackup's own
        // check.
        EXPECT_EQ(sqliteCli(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    }
    for (const char* kept : { "notes.txt", "Velmora-old.sqlite.bak", ".hidden.sqlite" })
        EXPECT_EQ(readFile(QDir(backups()).filePath(QLatin1String(kept))), QByteArray("keep"));
}

// By name the 9999 file would be the newest, and the first 2023 copy would go in its place. With
// five copies after it there are six, one more than is kept.
TEST_F(StoreBackupTest, PruningGoesByCreationDateNotByName)
{
    QDir().mkpath(backups());
    // Made first, named last: the oldest copy all the same.
    makeDatabase(QDir(backups()).filePath(QStringLiteral("Velmora-9999-01-01-00-00-00.sqlite")), 1);
    for (int i = 0; i < 5; ++i) {
        // Creation dates come from the file system, which the virtual clock doesn't move, so real
        // time has to pass between the files.
        QThread::msleep(3);
        ASSERT_TRUE(StoreBackup::makeTimeStampedCopy(storePath(), backups(), clock.loop.now()).ok);
        clock.loop.advance(1.0);
    }
    EXPECT_EQ(copies().size(), 5);
    EXPECT_FALSE(copies().contains(QStringLiteral("Velmora-9999-01-01-00-00-00.sqlite")));
}

// Half a second after 23:13:20.0 the name is still the same. The second copy must not replace the
// first, so the file keeps 20 items though the store has 21.
TEST_F(StoreBackupTest, TwoCopiesWithinOneSecondTheSecondFails)
{
    ASSERT_TRUE(StoreBackup::makeTimeStampedCopy(storePath(), backups(), clock.loop.now()).ok);
    addItem();
    clock.loop.advance(0.5);
    const StoreBackupResult second
        = StoreBackup::makeTimeStampedCopy(storePath(), backups(), clock.loop.now());
    EXPECT_FALSE(second.ok);
    EXPECT_TRUE(second.message.contains(QStringLiteral("already exists")))
        << second.message.toStdString();
    // ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(copies().size(), 1);
    EXPECT_EQ(itemCount(QDir(backups()).filePath(copies().front())), 20);
}

// SQLite can create a database when it opens a missing path; a missing store must give a failure
// instead of an empty copy.
TEST_F(StoreBackupTest, NoStoreFileNoCopy)
{
    const StoreBackupResult result = StoreBackup::makeTimeStampedCopy(
        dir.filePath(QStringLiteral("none.sqlite")), backups(), clock.loop.now());
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(copies().isEmpty());
}

// A path that runs through a regular file can't be created as a folder, whatever the user's
// rights.
TEST_F(StoreBackupTest, ACopyIntoAFolderThatCannotBeMadeFails)
{
    writeFile(dir.filePath(QStringLiteral("blocked")), "a file, not a folder");
    const StoreBackupResult result = StoreBackup::makeTimeStampedCopy(
        storePath(), dir.filePath(QStringLiteral("blocked/VelmoraBackups")), clock.loop.now());
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.message.isEmpty());
}

TEST_F(StoreBackupTest, DailyCopyIsMadeOncePerCalendarDay)
{
    UserDefaults& prefs = UserDefaults::standard();
    ASSERT_TRUE(StoreBackup::makeDailyCopy(storePath(), prefs, clock.loop.now()).ok);
    EXPECT_EQ(itemCount(daily()), 20);
    EXPECT_EQ(prefs.dateForKey(QStringLiteral("LastBackupDate")), clock.loop.now());

    // 23:13 in Rome: later the same evening the copy stays as it is.
    addItem();
    // 23:13:20 plus 40 minutes is 23:53:20, still the same date. Skipping counts as success, so a
    // caller has to look at skipped to know whether a copy was made.
    clock.loop.advance(40 * 60);
    const StoreBackupResult same = StoreBackup::makeDailyCopy(storePath(), prefs, clock.loop.now());
    EXPECT_TRUE(same.ok && same.skipped);
    EXPECT_EQ(itemCount(daily()), 20);

    // After midnight it is replaced.
    clock.loop.advance(10 * 60);
    // Ten minutes on it is 00:03:20 of the next day. Only 50 minutes have passed since the first
    // copy, so the calendar date decides and not 24 hours.
    const StoreBackupResult next = StoreBackup::makeDailyCopy(storePath(), prefs, clock.loop.now());
    EXPECT_TRUE(next.ok && !next.skipped);
    EXPECT_EQ(itemCount(daily()), 21);
    EXPECT_EQ(prefs.dateForKey(QStringLiteral("LastBackupDate")), clock.loop.now());
}

// Only a stored date from today holds a copy back. A string or a number doesn't count, even when
// it stands for the present day, so a value of the wrong type leads to an extra copy and not a
// missed one.
TEST_F(StoreBackupTest, DailyCopyReadsTheLastDateStrictly)
{
    struct Case {
        const char* name;
        // An invalid QVariant stands for a key that isn't there; the loop then stores nothing.
        QVariant stored;
        bool copies;
    };
    const Date now = clock.loop.now();
    // An hour before 23:13:20 is the same local date, and 86,400 seconds before is the day before.
    const QDateTime today = Dates::toDateTime(now - 3600);
    const QDateTime yesterday = Dates::toDateTime(now - 86400);
    const std::vector<Case> cases = {
        { "absent", QVariant(), true },
        { "earlier today", QVariant(today), false },
        { "yesterday", QVariant(yesterday), true },
        { "a string", QVariant(QStringLiteral("2023-11-14")), true },
        { "a number", QVariant(now), true },
        { "a string of today's date", QVariant(today.toString(Qt::ISODate)), true },
    };
    for (const Case& c : cases) {
        UserDefaults& prefs = UserDefaults::standard();
        // Clears what the previous case left, so that the file's existence alone tells whether
        // this case made a copy.
        QFile::remove(daily());
        prefs.remove(QStringLiteral("LastBackupDate"));
        if (c.stored.isValid())
            prefs.set(QStringLiteral("LastBackupDate"), c.stored);
        const StoreBackupResult result = StoreBackup::makeDailyCopy(storePath(), prefs, now);
        EXPECT_TRUE(result.ok) << c.name;
        EXPECT_EQ(QFileInfo::exists(daily()), c.copies) << c.name;
        if (c.copies) {
            EXPECT_EQ(prefs.dateForKey(QStringLiteral("LastBackupDate")), now) << c.name;
        }
    }
}

// The date must not move on after a failure: it still names the day before, so another call on the
// same day isn't skipped.
TEST_F(StoreBackupTest, AFailedDailyCopyLeavesTheOldCopyAndTheDate)
{
    UserDefaults& prefs = UserDefaults::standard();
    ASSERT_TRUE(StoreBackup::makeDailyCopy(storePath(), prefs, clock.loop.now()).ok);
    const QByteArray before = readFile(daily());
    const Date last = clock.loop.now();

    clock.loop.advance(86400);
    writeFile(storePath(), QByteArray(8192, 'g'));
    // SQLite reads newer pages from a log beside the file, so one left here could stand in for the
    // overwritten content.
    QFile::remove(storePath() + QStringLiteral("-wal"));
    QFile::remove(storePath() + QStringLiteral("-shm"));
    const StoreBackupResult result
        = StoreBackup::makeDailyCopy(storePath(), prefs, clock.loop.now());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(readFile(daily()), before);
    EXPECT_EQ(prefs.dateForKey(QStringLiteral("LastBackupDate")), last);
}

TEST_F(StoreBackupTest, AKilledCopyLeavesTheStoreAndTheCopiesIntact)
{
    // Big enough that the backup API needs several steps.
    makeDatabase(storePath(), 30, 100'000);
    // Both kinds of copy are finished once before any is killed, so there is something to lose.
    ASSERT_TRUE(StoreBackup::makeTimeStampedCopy(storePath(), backups(), clock.loop.now()).ok);
    ASSERT_TRUE(
        StoreBackup::makeDailyCopy(storePath(), UserDefaults::standard(), clock.loop.now()).ok);
    const QStringList before = copies();
    const QByteArray dailyBefore = readFile(daily());
    // The store now holds 20 + 30 + 1 = 51 items, one more than its copies, so a replaced copy
    // would show.
    addItem();
    // Without a new day makeDailyCopy() would skip, the child would never reach the stage, and
    // killedDuring() would give false.
    clock.loop.advance(86400);

    for (StoreBackup::Stage stage : { StoreBackup::Stage::Copying, StoreBackup::Stage::Checked }) {
        // The clock stands still here, so both stages and the final copy use the same name. That
        // the final one succeeds shows that no killed copy took the name.
        const Date now = clock.loop.now();
        EXPECT_TRUE(killedDuring(
            stage, [&] { StoreBackup::makeTimeStampedCopy(storePath(), backups(), now); }));
        EXPECT_TRUE(killedDuring(stage,
            [&] { StoreBackup::makeDailyCopy(storePath(), UserDefaults::standard(), now); }));
        EXPECT_EQ(StoreBackup::quickCheck(storePath()), QStringLiteral("ok"));
        EXPECT_EQ(itemCount(storePath()), 51);
        EXPECT_EQ(copies(), before);
        for (const QString& name : copies())
            EXPECT_EQ(
                StoreBackup::quickCheck(QDir(backups()).filePath(name)), QStringLiteral("ok"));
        EXPECT_EQ(readFile(daily()), dailyBefore);
    }

    // The next copy that succeeds clears what the killed ones left.
    ASSERT_TRUE(StoreBackup::makeTimeStampedCopy(storePath(), backups(), clock.loop.now()).ok);
    ASSERT_TRUE(
        StoreBackup::makeDailyCopy(storePath(), UserDefaults::standard(), clock.loop.now()).ok);
    // Looks for .tmp anywhere in the name, so side files of a temporary copy count as well.
    for (const QString& folder : { dir.path(), backups() })
        for (const QString& name : filesIn(folder))
            EXPECT_FALSE(name.contains(QStringLiteral(".tmp"))) << name.toStdString();
    EXPECT_EQ(itemCount(daily()), 51);
}

TEST_F(StoreBackupTest, OnAFullDiskCopiesFailCleanlyAndPruningStillWorks)
{
    // Destroyed before the fixture's dir, so the file system is detached before the temporary
    // folder is removed.
    ScopedTmpfs fs(dir.path(), "3m");
    SKIP_WITHOUT_TMPFS(fs);
    const QString store = QDir(fs.path()).filePath(QStringLiteral("Velmora.sqlite"));
    const QString folder = QDir(fs.path()).filePath(QStringLiteral("VelmoraBackups"));
    // 60 blobs of 4000 bytes are 240,000 bytes, so the store, five copies and the daily one fit
    // into 3 MB, with room for a copy in progress.
    makeDatabase(store, 60, 4000);
    UserDefaults& prefs = UserDefaults::standard();
    // The sixth copy pushes out the first, so five are there before the disk fills up.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(StoreBackup::makeTimeStampedCopy(store, folder, clock.loop.now()).ok);
        clock.loop.advance(1.0);
    }
    ASSERT_TRUE(StoreBackup::makeDailyCopy(store, prefs, clock.loop.now()).ok);
    const Date last = clock.loop.now();
    const QStringList before = filesIn(folder);
    ASSERT_EQ(before.size(), 5);
    const QByteArray dailyBefore = readFile(QDir(fs.path()).filePath(StoreBackup::dailyCopyName()));

    // The filler goes beside the store and not into the copies' folder, so the listing compared
    // below doesn't change through it.
    fs.fill();
    clock.loop.advance(86400);
    const StoreBackupResult copy
        = StoreBackup::makeTimeStampedCopy(store, folder, clock.loop.now());
    EXPECT_FALSE(copy.ok);
    EXPECT_TRUE(copy.message.contains(QStringLiteral("full"))) << copy.message.toStdString();
    const StoreBackupResult dailyCopy = StoreBackup::makeDailyCopy(store, prefs, clock.loop.now());
    EXPECT_FALSE(dailyCopy.ok);

    // filesIn() shows hidden files too, so equality also rules out a partial copy under another
    // name.
    EXPECT_EQ(filesIn(folder), before);
    EXPECT_EQ(readFile(QDir(fs.path()).filePath(StoreBackup::dailyCopyName())), dailyBefore);
    EXPECT_EQ(prefs.dateForKey(QStringLiteral("LastBackupDate")), last);
    EXPECT_EQ(itemCount(store), 60);
    for (const QString& name : filesIn(folder))
        EXPECT_EQ(StoreBackup::quickCheck(QDir(folder).filePath(name)), QStringLiteral("ok"));
    for (const QString& name : filesIn(fs.path()))
        EXPECT_FALSE(name.contains(QStringLiteral(".tmp"))) << name.toStdString();

    // Removing needs no room.
    const StoreBackupResult pruned = StoreBackup::prune(folder, 2);
    EXPECT_TRUE(pruned.ok) << pruned.message.toStdString();
    // Keeping 2 of 5 drops the first three names; names and creation dates run in the same order
    // here.
    EXPECT_EQ(filesIn(folder), before.mid(3));
}
