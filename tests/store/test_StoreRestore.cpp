/*
 * Builds small SQLite stores and backup copies in a temporary folder and checks how a bad store is
 * told from a sound one, moved aside and replaced. A test lays out files, calls the static
 * StoreRestore functions with their paths, then reads the files back to see what changed. The
 * order that candidates returns decides which copy restoreNewest tries first, and a copy that is
 * damaged or refused hands over to the next older one. The last two tests cover examine, which
 * reads a store's condition and schema version before it is opened and has to leave no side files
 * behind.
 */
#include "store/StoreRestore.h"

#include "TestSupport.h"
#include "test_StoreBackupSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {
// The fixed clock and the UTC zone make the time stamps in file names predictable; the files' own
// times still come from the disk unless a test sets them.
class StoreRestoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString storePath() const { return dir.filePath(QStringLiteral("Velmora.sqlite")); }
    QString backups() const { return dir.filePath(QStringLiteral("VelmoraBackups")); }
    // The daily copy lies beside the store and not in the backups folder, so the candidates come
    // from two places.
    QString daily() const { return dir.filePath(QStringLiteral("Velmora.backup.sqlite")); }
    // A copy with `items` rows, made after the ones before it (creation dates differ).
    QString makeCopy(const QString& name, int items)
    {
        QDir().mkpath(backups());
        // This sleeps in real time, because file times come from the file system and the virtual
        // clock does not move them.
        QThread::msleep(3);
        const QString path = QDir(backups()).filePath(name);
        makeDatabase(path, items);
        return path;
    }
    // The daily copy, last written at `modified` (2023-11-11 10:00 UTC unless told).
    void makeDaily(int items, Date modified = 1'699'696'800.0)
    {
        QThread::msleep(3);
        makeDatabase(daily(), items);
        // Has to follow makeDatabase, since writing the file sets its modification time anew.
        setModified(daily(), modified);
    }

    QTemporaryDir dir;
    // 1'700'000'000 is 2023-11-14 22:13:20 UTC, which is the stamp expected in the set-aside
    // names.
    ScopedVirtualLoop clock { 1'700'000'000.0 };
    ScopedTimeZone zone { "UTC" };
};
} // namespace

TEST_F(StoreRestoreTest, DamageIsAFileThatIsNotASoundDatabase)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool damaged;
    };
    QByteArray truncated;
    {
        const QString sound = dir.filePath(QStringLiteral("sound.sqlite"));
        makeDatabase(sound, 300, 300);
        // Keeps the first 20480 bytes, so the file still starts with a proper SQLite header and
        // the damage shows only further in. The full database must be larger than this, or left
        // would return it whole.
        truncated = readFile(sound).left(4096 * 5);
    }
    // Zero bytes do not count as damage here, as SQLite takes an empty file for a new database.
    // Opening the store through the app delegate judges more strictly and sets such a file aside.
    const std::vector<Case> cases = {
        { "garbage", QByteArray(10000, '#'), true },
        { "text", QByteArray("not a database at all\n"), true },
        { "truncated", truncated, true },
        { "empty (a new store)", QByteArray(), false },
    };
    for (const Case& c : cases) {
        writeFile(storePath(), c.bytes);
        EXPECT_EQ(StoreRestore::isDamaged(storePath()), c.damaged) << c.name;
    }
    // The last case left an empty file at this path; it is removed so that the sound database
    // starts from nothing.
    QFile::remove(storePath());
    makeDatabase(storePath(), 3);
    EXPECT_FALSE(StoreRestore::isDamaged(storePath()));
    EXPECT_FALSE(StoreRestore::isDamaged(dir.filePath(QStringLiteral("missing.sqlite"))));
}

TEST_F(StoreRestoreTest, SettingAsideKeepsTheFileAndItsSideFiles)
{
    writeFile(storePath(), "damaged");
    writeFile(storePath() + QStringLiteral("-wal"), "log");
    writeFile(storePath() + QStringLiteral("-shm"), "shared");
    QString aside;
    ASSERT_TRUE(StoreRestore::setAside(storePath(), clock.loop.now(), &aside).ok);
    // The suffix follows the complete file name. A side file therefore becomes
    // Velmora.sqlite-wal.damaged-<stamp>, and the three files of one store share a stamp and can
    // be matched up later.
    EXPECT_EQ(aside, storePath() + QStringLiteral(".damaged-2023-11-14-22-13-20"));
    EXPECT_EQ(readFile(aside), QByteArray("damaged"));
    EXPECT_EQ(readFile(storePath() + QStringLiteral("-wal.damaged-2023-11-14-22-13-20")),
        QByteArray("log"));
    EXPECT_EQ(readFile(storePath() + QStringLiteral("-shm.damaged-2023-11-14-22-13-20")),
        QByteArray("shared"));
    EXPECT_FALSE(QFileInfo::exists(storePath()));
    EXPECT_FALSE(QFileInfo::exists(storePath() + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(storePath() + QStringLiteral("-shm")));

    // Within the same second nothing set aside before is overwritten.
    writeFile(storePath(), "damaged again");
    ASSERT_TRUE(StoreRestore::setAside(storePath(), clock.loop.now(), &aside).ok);
    // The clock has not moved, so the plain name is taken and a counter starting at 2 is appended.
    EXPECT_EQ(aside, storePath() + QStringLiteral(".damaged-2023-11-14-22-13-20-2"));
    EXPECT_EQ(readFile(aside), QByteArray("damaged again"));
    EXPECT_EQ(readFile(storePath() + QStringLiteral(".damaged-2023-11-14-22-13-20")),
        QByteArray("damaged"));
}

TEST_F(StoreRestoreTest, CandidatesAreNewestFirstWithTheDailyCopyAmongThem)
{
    const QString older = makeCopy(QStringLiteral("Velmora-2023-11-10-10-00-00.sqlite"), 1);
    makeDaily(2);
    const QString newer = makeCopy(QStringLiteral("Velmora-2023-11-12-10-00-00.sqlite"), 3);
    // Neither of these two files may be listed: one is not a database copy by its name, the other
    // is hidden by its leading dot.
    writeFile(QDir(backups()).filePath(QStringLiteral("readme.txt")), "not a copy");
    writeFile(QDir(backups()).filePath(QStringLiteral(".Velmora-x.sqlite")), "hidden");

    const std::vector<StoreBackup::Entry> list = StoreRestore::candidates(storePath(), backups());
    ASSERT_EQ(list.size(), 3u);
    // The name stamps are 12 and 10 November and the daily copy was modified on the 11th, so it
    // falls between them although it has no stamp in its name.
    EXPECT_EQ(list[0].path, newer);
    EXPECT_EQ(list[1].path, QFileInfo(daily()).absoluteFilePath());
    EXPECT_EQ(list[2].path, older);
}

TEST_F(StoreRestoreTest, CopiesGoByTheTimeInTheirNamesNotByWhenTheyCameToDisk)
{
    // A backups folder copied back from elsewhere: the newest copy arrived first.
    const QString newest = makeCopy(QStringLiteral("Velmora-2023-11-12-10-00-00.sqlite"), 3);
    const QString middle = makeCopy(QStringLiteral("Velmora-2023-11-11-10-00-00.sqlite"), 2);
    const QString oldest = makeCopy(QStringLiteral("Velmora-2023-11-10-10-00-00.sqlite"), 1);
    // Names without a time stamp go by their modification time.
    const QString unnamed = makeCopy(QStringLiteral("Velmora-moved.sqlite"), 4);
    setModified(unnamed, 1'699'650'000.0); // 2023-11-10 21:00 UTC
    makeDaily(5, 1'699'999'999.0); // 2023-11-14 22:13 UTC

    const std::vector<StoreBackup::Entry> list = StoreRestore::candidates(storePath(), backups());
    ASSERT_EQ(list.size(), 5u);
    // Expected order: daily copy on the 14th, then the 12th, the 11th at 10:00, the unnamed copy
    // on the 10th at 21:00 and last the 10th at 10:00. Sorting by creation time would put the copy
    // of the 12th behind the other stamped ones.
    EXPECT_EQ(list[0].path, QFileInfo(daily()).absoluteFilePath());
    EXPECT_EQ(list[1].path, newest);
    EXPECT_EQ(list[2].path, middle);
    EXPECT_EQ(list[3].path, unnamed);
    EXPECT_EQ(list[4].path, oldest);
    // 2023-11-12 10:00:00 UTC, read from the name and not from the file.
    EXPECT_EQ(list[1].stamp, 1'699'783'200.0);

    // The daily copy heads the list, so the restore has to pass over it and take the copy of the
    // 12th with its 3 rows.
    writeFile(daily(), "garbage");
    const std::optional<QString> restored = StoreRestore::restoreNewest(storePath(), backups());
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(*restored, newest);
    EXPECT_EQ(itemCount(storePath()), 3);
}

TEST_F(StoreRestoreTest, TheNewestSoundCopyIsRestored)
{
    makeCopy(QStringLiteral("Velmora-2023-11-10-10-00-00.sqlite"), 4);
    makeDaily(5);
    const QString damaged = makeCopy(QStringLiteral("Velmora-2023-11-12-10-00-00.sqlite"), 1);
    // The name keeps its stamp, so this unreadable file is still tried first.
    writeFile(damaged, QByteArray(5000, '!'));

    std::optional<QString> restored;
    const QStringList log
        = logLines([&] { restored = StoreRestore::restoreNewest(storePath(), backups()); });
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(*restored, QFileInfo(daily()).absoluteFilePath());
    EXPECT_EQ(itemCount(storePath()), 5);
    // One line for the copy that failed; the restore that then succeeds logs nothing itself.
    ASSERT_EQ(log.size(), 1) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Ripristino fallito: "))) << log[0].toStdString();
    // The copies themselves stay.
    EXPECT_EQ(itemCount(daily()), 5);
    EXPECT_EQ(readFile(damaged), QByteArray(5000, '!'));
}

TEST_F(StoreRestoreTest, ARefusedCopyMakesWayForAnOlderOne)
{
    makeCopy(QStringLiteral("Velmora-2023-11-10-10-00-00.sqlite"), 4);
    makeCopy(QStringLiteral("Velmora-2023-11-12-10-00-00.sqlite"), 6);
    int asked = 0;
    std::optional<QString> restored;
    const QStringList log = logLines([&] {
        // The callback runs once a copy is in place at the store path, which is why it can count
        // rows there. A failure from it rejects that copy and the next older one is tried: 6 rows
        // are refused, then 4 rows accepted, so it is asked twice.
        restored = StoreRestore::restoreNewest(storePath(), backups(), [&] {
            ++asked;
            if (itemCount(storePath()) == 6)
                return StoreBackupResult::failure(QStringLiteral("too new"));
            return StoreBackupResult::success();
        });
    });
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(restored.has_value());
    EXPECT_TRUE(restored->endsWith(QStringLiteral("Velmora-2023-11-10-10-00-00.sqlite")));
    EXPECT_EQ(itemCount(storePath()), 4);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Ripristino fallito: ")));
    EXPECT_TRUE(log[0].contains(QStringLiteral("too new")));
}

TEST_F(StoreRestoreTest, WithoutAUsableCopyNothingIsFound)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QStringList log;
    };
    const std::vector<Case> cases = {
        { "no folder", [] {}, { QStringLiteral("Nessun backup trovato") } },
        { "an empty folder", [&] { QDir().mkpath(backups()); },
            { QStringLiteral("Nessun backup trovato") } },
        { "only other files",
            [&] {
                QDir().mkpath(backups());
                writeFile(QDir(backups()).filePath(QStringLiteral("notes.txt")), "x");
            },
            { QStringLiteral("Nessun backup trovato") } },
    };
    for (const Case& c : cases) {
        // Each case starts without a folder, so files from the case before cannot count.
        QDir(backups()).removeRecursively();
        c.prepare();
        std::optional<QString> restored;
        const QStringList log
            = logLines([&] { restored = StoreRestore::restoreNewest(storePath(), backups()); });
        EXPECT_FALSE(restored.has_value()) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
        EXPECT_FALSE(QFileInfo::exists(storePath())) << c.name;
    }

    // Damaged copies only: each is reported, then nothing is found.
    makeDaily(1);
    writeFile(daily(), "garbage");
    std::optional<QString> restored;
    const QStringList log
        = logLines([&] { restored = StoreRestore::restoreNewest(storePath(), backups()); });
    EXPECT_FALSE(restored.has_value());
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Ripristino fallito: ")));
    EXPECT_EQ(log[1], QStringLiteral("Nessun backup trovato"));
    // The failed attempt must leave nothing at the store path, or the next open would find a
    // broken store there.
    EXPECT_FALSE(QFileInfo::exists(storePath()));
}

TEST_F(StoreRestoreTest, ALookAtACleanlyClosedStoreLeavesNoLogBesideIt)
{
    // A log beside the file is how the store tells an unclean close; the look before the
    // store opens must not leave one behind, in whatever folder the store lives.
    for (const char* folder : { "plain", "odd ?#%&;= \xc3\xa9 name" }) {
        const QString path
            = dir.filePath(QString::fromUtf8(folder) + QStringLiteral("/Velmora.sqlite"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        makeDatabase(path, 20);
        {
            // The inner scope closes the connection. SQLite then moves the log into the main file
            // and deletes it, which the assertion below confirms before the look begins.
            TestDatabase db(path);
            ASSERT_EQ(db.exec(QStringLiteral("PRAGMA user_version=3")), QString());
        }
        ASSERT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal"))) << folder;

        const StoreRestore::Examination found = StoreRestore::examine(path);
        EXPECT_EQ(found.condition, StoreRestore::Condition::Sound) << folder;
        EXPECT_EQ(found.schemaVersion, 3) << folder;
        for (const char* side : { "-wal", "-shm", "-journal" })
            EXPECT_FALSE(QFileInfo::exists(path + QLatin1String(side))) << folder << side;
    }
}

TEST_F(StoreRestoreTest, ALookAtAStoreWithALogReadsWhatTheLogHolds)
{
    makeDatabase(storePath(), 20);
    // A writer still holding the file: the schema's version is only in the log.
    TestDatabase writer(storePath());
    // With automatic checkpoints off and the writer still open, version 5 stays in the log. A look
    // at the main file alone would report the older version.
    ASSERT_EQ(writer.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")), QString());
    ASSERT_EQ(writer.exec(QStringLiteral("PRAGMA user_version=5")), QString());
    ASSERT_TRUE(QFileInfo::exists(storePath() + QStringLiteral("-wal")));

    const StoreRestore::Examination found = StoreRestore::examine(storePath());
    EXPECT_EQ(found.condition, StoreRestore::Condition::Sound);
    EXPECT_EQ(found.schemaVersion, 5);
}
