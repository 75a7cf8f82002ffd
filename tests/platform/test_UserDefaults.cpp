/*
 * Exercises the JSON settings store through real files in a temporary folder: typed values are
 * set, written, and read back by a second store over the same path. Changes stay in memory until a
 * write posted to the main run loop, an explicit flush or the store's destruction takes them to
 * disk. The fixture supplies a virtual loop, so a test decides when the posted write runs. Content
 * that cannot be read is kept aside under a name ending in .corrupt, and a failed write leaves its
 * change pending. Later tests force failures with a blocked folder, a file-size limit and a killed
 * child process.
 */
#include "platform/UserDefaults.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <sys/resource.h>

namespace {
// Stores are locals of the test bodies, so they are destroyed, and make their last write, before
// the fixture removes the folder.
class UserDefaultsTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.path() + QStringLiteral("/Velmora.json"); }
    QString corruptPath() const { return path() + QStringLiteral(".corrupt"); }
    void writeFile(const QByteArray& bytes) const
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile(const QString& p) const
    {
        // A missing file and an empty one both give an empty array; QFile::exists tells them
        // apart.
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ScopedVirtualLoop m_loop;
    QTemporaryDir m_dir;
};

// The name is used as the settings key as well as the trace label, so it must be unique.
// storedType is the exact type expected after a reload.
struct TypeCase {
    const char* name;
    QVariant value;
    QMetaType::Type storedType;
};

std::vector<TypeCase> typeCases()
{
    QVariantMap dict { { QStringLiteral("n"), QVariant::fromValue(qint64(7)) },
        { QStringLiteral("s"), QStringLiteral("x") },
        { QStringLiteral("inner"),
            QVariantMap { { QStringLiteral("b"), false },
                { QStringLiteral("d"), QByteArray("\0\1", 2) } } } };
    QVariantList list { QVariant::fromValue(qint64(1)), QStringLiteral("two"), true, 2.5,
        QVariantList {}, dict };
    // Several values are ones that plain JSON would lose. 4611686018427387905 is 2^62 + 1, which a
    // double rounds to 2^62; 60.0 could come back as an integer; infinity has no JSON number. The
    // map with the single key "int" resembles the form an integer takes in the file, {"int": "9"},
    // and must still come back as a map. The byte array needs an explicit length because it begins
    // with a zero byte.
    return {
        { "boolTrue", true, QMetaType::Bool },
        { "boolFalse", false, QMetaType::Bool },
        { "integer", QVariant::fromValue(qint64(-42)), QMetaType::LongLong },
        { "bigInteger", QVariant::fromValue(qint64(4611686018427387905LL)), QMetaType::LongLong },
        { "double", 0.1, QMetaType::Double },
        { "wholeDouble", 60.0, QMetaType::Double },
        { "infinity", std::numeric_limits<double>::infinity(), QMetaType::Double },
        { "string", QStringLiteral("caffè ☕ \"quoted\""), QMetaType::QString },
        { "emptyString", QString(), QMetaType::QString },
        { "dateLikeString", QStringLiteral("2024-01-01T00:00:00Z"), QMetaType::QString },
        { "data", QByteArray("\x00\xff{\"int\":1}", 12), QMetaType::QByteArray },
        { "array", list, QMetaType::QVariantList },
        { "dictionary", dict, QMetaType::QVariantMap },
        { "tagLookalike", QVariantMap { { QStringLiteral("int"), QStringLiteral("5") } },
            QMetaType::QVariantMap },
        { "date", QDateTime::fromMSecsSinceEpoch(1700000000123LL, QTimeZone::utc()),
            QMetaType::QDateTime },
    };
}
} // namespace

TEST_F(UserDefaultsTest, EveryTypeRoundTripsWithItsType)
{
    const auto cases = typeCases();
    {
        // The loop is not drained in this test: leaving the block destroys the store, and that
        // writes the file.
        UserDefaults d(path());
        for (const auto& c : cases)
            d.set(QString::fromLatin1(c.name), c.value);
    }
    UserDefaults d(path());
    EXPECT_EQ(d.keys().size(), static_cast<qsizetype>(cases.size()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant back = d.object(QString::fromLatin1(c.name));
        // The type is checked on its own because QVariant compares numbers by value: an integer 60
        // would equal the double 60.0.
        EXPECT_EQ(back.metaType().id(), c.storedType);
        EXPECT_EQ(back, c.value);
    }
    EXPECT_FALSE(QFile::exists(corruptPath()));
}

TEST_F(UserDefaultsTest, NarrowTypesAreStoredInTheirWideForm)
{
    UserDefaults d(path());
    d.set(QStringLiteral("int"), 5);
    d.set(QStringLiteral("float"), 1.5f);
    d.set(QStringLiteral("list"), QStringList { QStringLiteral("a"), QStringLiteral("b") });
    d.set(QStringLiteral("nested"), QVariantMap { { QStringLiteral("n"), 3 } });
    // The same types before and after a reload.
    for (int round = 0; round < 2; ++round) {
        // The first round runs before any flush, so it shows that values are already wide in
        // memory and do not become so only by passing through the file.
        SCOPED_TRACE(round);
        EXPECT_EQ(d.object(QStringLiteral("int")).metaType().id(), QMetaType::LongLong);
        EXPECT_EQ(d.object(QStringLiteral("float")).metaType().id(), QMetaType::Double);
        EXPECT_EQ(d.object(QStringLiteral("list")).metaType().id(), QMetaType::QVariantList);
        EXPECT_EQ(
            d.dictionaryForKey(QStringLiteral("nested")).value(QStringLiteral("n")).metaType().id(),
            QMetaType::LongLong);
        d.flush();
        UserDefaults reread(path());
        EXPECT_EQ(reread.object(QStringLiteral("nested")), d.object(QStringLiteral("nested")));
    }
}

TEST_F(UserDefaultsTest, TypedReadsTellTypesApart)
{
    UserDefaults d(path());
    d.setString(QStringLiteral("when"), QStringLiteral("2024-01-01"));
    d.setDate(QStringLiteral("date"), 1700000000.25);
    d.setBool(QStringLiteral("flag"), false);
    // A string that looks like a date is not parsed into one; a read of another type gives no
    // value.
    EXPECT_EQ(d.dateForKey(QStringLiteral("when")), std::nullopt);
    // A quarter of a second is exactly 250 ms and exact in binary, so the doubles can be compared
    // for equality.
    EXPECT_EQ(d.dateForKey(QStringLiteral("date")), 1700000000.25);
    EXPECT_EQ(d.stringForKey(QStringLiteral("date")), QString());
    EXPECT_TRUE(d.contains(QStringLiteral("flag"))); // absent and false are different
    EXPECT_FALSE(d.contains(QStringLiteral("other")));
    EXPECT_FALSE(d.boolForKey(QStringLiteral("other")));
    EXPECT_EQ(d.arrayForKey(QStringLiteral("flag")), QVariantList());
}

TEST_F(UserDefaultsTest, NumbersConvertWithoutOverflow)
{
    UserDefaults d(path());
    d.setDouble(QStringLiteral("huge"), 1e300);
    d.setDouble(QStringLiteral("nan"), std::nan(""));
    d.setDouble(QStringLiteral("half"), -2.5);
    d.setString(QStringLiteral("text"), QStringLiteral(" 12 "));
    d.setInteger(QStringLiteral("int"), 3);
    d.setString(QStringLiteral("yes"), QStringLiteral("YES"));
    // Converting a double outside the range of qint64 is undefined in C++, so the store has to
    // deal with 1e300 and NaN before any cast: the first gives the largest integer, the second 0.
    EXPECT_EQ(d.integerForKey(QStringLiteral("huge")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(d.integerForKey(QStringLiteral("nan")), 0);
    // The fraction is cut off toward zero; rounding down would give -3.
    EXPECT_EQ(d.integerForKey(QStringLiteral("half")), -2);
    EXPECT_EQ(d.integerForKey(QStringLiteral("text")), 12);
    EXPECT_EQ(d.doubleForKey(QStringLiteral("int")), 3.0);
    EXPECT_TRUE(d.boolForKey(QStringLiteral("yes")));
    EXPECT_TRUE(d.boolForKey(QStringLiteral("int")));
}

TEST_F(UserDefaultsTest, AValueOfAnUnstorableTypeIsRefusedAndTheFileStaysReadable)
{
    {
        UserDefaults d(path());
        d.setBool(QStringLiteral("keep"), true);
        d.set(QStringLiteral("url"), QUrl(QStringLiteral("https://example.org")));
        // One element that cannot be stored refuses the whole list, including the 1 before it.
        d.set(QStringLiteral("list"), QVariantList { 1, QUrl() });
        // NaN is accepted by setDouble but has no meaning as a point in time, so setDate leaves
        // the key absent.
        d.setDate(QStringLiteral("nanDate"), std::nan(""));
        EXPECT_FALSE(d.contains(QStringLiteral("url")));
        EXPECT_FALSE(d.contains(QStringLiteral("list")));
        EXPECT_FALSE(d.contains(QStringLiteral("nanDate")));
    }
    UserDefaults d(path());
    EXPECT_TRUE(d.boolForKey(QStringLiteral("keep")));
    EXPECT_FALSE(QFile::exists(corruptPath()));
}

TEST_F(UserDefaultsTest, AnInvalidValueRemovesTheKey)
{
    UserDefaults d(path());
    // The key is set first, so that its absence afterwards shows a removal and not merely an
    // ignored call.
    d.setInteger(QStringLiteral("n"), 1);
    d.set(QStringLiteral("n"), QVariant());
    EXPECT_FALSE(d.contains(QStringLiteral("n")));
}

// The bytes are the complete content of the settings file. The name becomes part of the test's
// name, where GoogleTest accepts only letters, digits and underscores.
struct BadFileCase {
    const char* name;
    QByteArray bytes;
};

class UserDefaultsBadFile : public UserDefaultsTest,
                            public ::testing::WithParamInterface<BadFileCase> { };

TEST_P(UserDefaultsBadFile, StartsEmptyAndKeepsTheBadFileAside)
{
    writeFile(GetParam().bytes);
    // The capture has to exist before the store does, or the message logged on reading would be
    // missed.
    ScopedLogCapture log;
    {
        UserDefaults d(path());
        EXPECT_TRUE(d.keys().isEmpty());
        // The bad file is moved, not copied: its old name is free for the next write.
        EXPECT_FALSE(QFile::exists(path()));
        EXPECT_EQ(readFile(corruptPath()), GetParam().bytes);
        EXPECT_TRUE(log.contains(QStringLiteral("Settings file could not be read")));
        d.setBool(QStringLiteral("fresh"), true);
    }
    UserDefaults again(path());
    EXPECT_TRUE(again.boolForKey(QStringLiteral("fresh")));
    // Neither the new write nor a second start over a readable file may touch the bytes kept
    // aside.
    EXPECT_EQ(readFile(corruptPath()), GetParam().bytes);
}

// An existing file of zero bytes counts as unreadable, whereas a missing one is an ordinary first
// start. The array is valid JSON, but the top level must be an object.
INSTANTIATE_TEST_SUITE_P(Files, UserDefaultsBadFile,
    ::testing::Values(
        BadFileCase { "truncated", QByteArray("{\n    \"a\": true,\n    \"b\": {\"int\": \"1") },
        BadFileCase { "empty", QByteArray() },
        BadFileCase { "garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) },
        BadFileCase { "array", QByteArray("[1, 2, 3]") }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserDefaultsTest, AnUndecodableEntryIsDroppedAndTheRestKept)
{
    // Here the file as a whole parses and single entries fail: b has an unknown tag, d is null,
    // and e is a date far beyond what a 64-bit count of milliseconds can hold. Entry c decodes to
    // the integer 9.
    const QByteArray bytes = "{\"a\": true, \"b\": {\"color\": \"red\"}, \"c\": {\"int\": \"9\"},"
                             " \"d\": null, \"e\": {\"date\": 1e300}}";
    writeFile(bytes);
    {
        UserDefaults d(path());
        EXPECT_EQ(d.keys(), (QStringList { QStringLiteral("a"), QStringLiteral("c") }));
        EXPECT_EQ(d.integerForKey(QStringLiteral("c")), 9);
        EXPECT_EQ(readFile(corruptPath()), bytes); // everything kept aside
        d.setBool(QStringLiteral("a"), false);
    }
    // The next write holds only the decoded entries, so the dropped ones survive in the .corrupt
    // copy alone.
    const QJsonObject written = QJsonDocument::fromJson(readFile(path())).object();
    EXPECT_EQ(written.keys(), (QStringList { QStringLiteral("a"), QStringLiteral("c") }));
}

TEST_F(UserDefaultsTest, ObserversHearChangesAfterTheyAreMade)
{
    UserDefaults d(path());
    std::vector<QVariant> seen;
    // The callback reads the store itself, so it records the state at the moment of the call.
    // After the removal that is an invalid QVariant.
    Observation o
        = d.observe(QStringLiteral("k"), [&] { seen.push_back(d.object(QStringLiteral("k"))); });
    int others = 0;
    Observation other = d.observe(QStringLiteral("other"), [&] { ++others; });

    d.setInteger(QStringLiteral("k"), 1);
    d.setString(QStringLiteral("k"), QStringLiteral("one"));
    d.remove(QStringLiteral("k"));
    d.remove(QStringLiteral("k")); // nothing to remove, nothing heard
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], QVariant::fromValue(qint64(1)));
    EXPECT_EQ(seen[1], QVariant(QStringLiteral("one")));
    EXPECT_FALSE(seen[2].isValid());
    EXPECT_EQ(others, 0);

    o.reset();
    d.setInteger(QStringLiteral("k"), 2);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(UserDefaultsTest, ObservationsMayOutliveTheStore)
{
    // Declared outside the block so that it outlives the store it observes.
    Observation o;
    {
        UserDefaults d(path());
        o = d.observe(QStringLiteral("k"), [] {});
    }
    o.reset(); // must not touch the destroyed store
    SUCCEED();
}

TEST_F(UserDefaultsTest, ChangesOfOneTurnAreWrittenOnceAtTheEndOfIt)
{
    UserDefaults d(path());
    d.setInteger(QStringLiteral("a"), 1);
    d.setInteger(QStringLiteral("a"), 2);
    d.setBool(QStringLiteral("b"), true);
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(m_loop.loop.pendingCount(), 1); // one coalesced write
    m_loop.loop.drain();
    UserDefaults reread(path());
    EXPECT_EQ(reread.integerForKey(QStringLiteral("a")), 2);
    EXPECT_TRUE(reread.boolForKey(QStringLiteral("b")));

    // The next turn's change posts a new write.
    d.setInteger(QStringLiteral("a"), 3);
    // The count is 1 again because the drained write no longer stands for later changes; without
    // that, this change would stay in memory until destruction.
    EXPECT_EQ(m_loop.loop.pendingCount(), 1);
    m_loop.loop.drain();
    EXPECT_EQ(UserDefaults(path()).integerForKey(QStringLiteral("a")), 3);
}

TEST_F(UserDefaultsTest, SettingAnEqualValueDoesNotRewriteTheFile)
{
    UserDefaults d(path());
    d.setInteger(QStringLiteral("a"), 1);
    // Draining first brings the pending count to 0, so a write posted below can be seen.
    m_loop.loop.drain();
    int heard = 0;
    Observation o = d.observe(QStringLiteral("a"), [&] { ++heard; });
    d.setInteger(QStringLiteral("a"), 1);
    // Observers are told about every set, even of an equal value; only the write is skipped.
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(m_loop.loop.pendingCount(), 0);
    d.setDouble(QStringLiteral("a"), 1.0); // equal number, other type: a change
    EXPECT_EQ(m_loop.loop.pendingCount(), 1);
}

TEST_F(UserDefaultsTest, PendingChangesAreWrittenAtDestruction)
{
    {
        UserDefaults d(path());
        d.setString(QStringLiteral("s"), QStringLiteral("last words"));
    }
    EXPECT_EQ(UserDefaults(path()).stringForKey(QStringLiteral("s")), QStringLiteral("last words"));
    m_loop.loop.drain(); // the posted write of the destroyed store does nothing
}

TEST_F(UserDefaultsTest, AWriteDroppedWithItsLoopIsPostedAgainOnTheNextChange)
{
    UserDefaults d(path());
    {
        VirtualLoop other;
        RunLoop::setMain(&other);
        d.setInteger(QStringLiteral("a"), 1);
        EXPECT_EQ(other.pendingCount(), 1);
    } // gone without running its work
    // Setting a value posts to the main loop, so the destroyed one must be replaced before the
    // next change.
    RunLoop::setMain(&m_loop.loop);
    // A store that merely remembered having posted a write would now wait for work that is gone
    // and never post again.
    d.setInteger(QStringLiteral("a"), 2);
    EXPECT_EQ(m_loop.loop.pendingCount(), 1);
    m_loop.loop.drain();
    EXPECT_EQ(UserDefaults(path()).integerForKey(QStringLiteral("a")), 2);
}

TEST_F(UserDefaultsTest, AFailedWriteIsReportedAndKeptPending)
{
    // The folder is a file, so nothing can be written below it.
    QFile blocker(m_dir.path() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults d(m_dir.path() + QStringLiteral("/blocked/Velmora.json"));
    d.setBool(QStringLiteral("x"), true);
    ScopedLogCapture log;
    EXPECT_FALSE(d.flush());
    EXPECT_FALSE(d.lastError().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot write settings file")));
    // Once the folder can be made, the same change goes out.
    QFile::remove(blocker.fileName());
    // No value is set in between: flush still holds the change from the failed attempt, creates
    // the folder and clears the error.
    EXPECT_TRUE(d.flush());
    EXPECT_TRUE(d.lastError().isEmpty());
    EXPECT_TRUE(UserDefaults(d.filePath()).boolForKey(QStringLiteral("x")));
}

TEST_F(UserDefaultsTest, AWriteCutShortByAFullDiskLeavesThePreviousFileWhole)
{
    UserDefaults d(path());
    d.setString(QStringLiteral("first"), QStringLiteral("kept"));
    ASSERT_TRUE(d.flush());
    const QByteArray before = readFile(path());
    // A file-size limit stands in for a full disk: the new file fits QSaveFile's buffer, so
    // the short write only happens when the buffer is emptied.
    d.setString(QStringLiteral("big"), QString(4000, QLatin1Char('x')));
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. Raising a lowered hard limit again would need privileges,
    // and the old value could not be restored.
    small.rlim_cur = 1024;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with EFBIG instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    ScopedLogCapture log;
    // The limit holds for the whole process, test output to a file included, so only the flush
    // runs under it and its result is checked after the limit is restored.
    const bool written = d.flush();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(path()), before);
    EXPECT_EQ(UserDefaults(path()).stringForKey(QStringLiteral("first")), QStringLiteral("kept"));
    // The refused change was still pending and goes out once there is room.
    EXPECT_TRUE(d.flush());
}

TEST_F(UserDefaultsTest, AFailedWriteIsAnnouncedWithTheDisksReason)
{
    UserDefaults d(path());
    std::vector<QString> failures;
    int written = 0;
    // Passing the store as sender keeps writes of other stores out of both counts.
    const Observation failed = NotificationCenter::defaultCenter().addObserver(
        UserDefaults::didFailWriteNotification, &d, [&](const Notification& n) {
            // The lookup gives a null pointer when the notification carries no reason; an empty
            // string then stands in and fails the comparison with lastError below.
            const QString* why = n.info<QString>(UserDefaults::errorKey);
            failures.push_back(why ? *why : QString());
        });
    const Observation wrote = NotificationCenter::defaultCenter().addObserver(
        UserDefaults::didWriteNotification, &d, [&](const Notification&) { ++written; });
    d.setString(QStringLiteral("big"), QString(8000, QLatin1Char('x')));
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 1024;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool flushed = d.flush();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(flushed);
    // The loop has not been drained, so the observer was called within flush itself, once for the
    // one attempt.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], d.lastError());
    // What the disk said, not the writer's "Writing canceled by application".
    EXPECT_TRUE(d.lastError().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << d.lastError().toStdString();
    EXPECT_EQ(written, 0);
    EXPECT_TRUE(d.flush());
    EXPECT_EQ(written, 1);
}

TEST(UserDefaultsStandard, LivesUnderTheXdgConfigFolder)
{
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    // The expected folder is built from this variable, so the test environment has to set it.
    ASSERT_FALSE(config.isEmpty());
    EXPECT_EQ(
        UserDefaults::defaultFolder(), QString::fromUtf8(config) + QStringLiteral("/Velmora"));
    // While this object lives, the standard store uses its temporary folder and not the default
    // one checked above.
    ScopedDefaults defaults;
    EXPECT_EQ(
        UserDefaults::standard().filePath(), defaults.dir.path() + QStringLiteral("/Velmora.json"));
}

// Run by KilledWriterLeavesAReadableFile in a child process: writes until killed. Disabled, so
// that a run of the suite neither runs nor reports it.
TEST(UserDefaultsChild, DISABLED_WriteForever)
{
    const QByteArray target = qgetenv("VELMORA_DEFAULTS_WRITER");
    if (target.isEmpty())
        GTEST_SKIP() << "runs only as the child of KilledWriterLeavesAReadableFile";
    UserDefaults d(QString::fromUtf8(target));
    // Two megabytes make each write long enough for a kill to have a chance of landing in the
    // middle of it.
    const QByteArray blob(2 * 1024 * 1024, 'x');
    QElapsedTimer safety;
    safety.start();
    // Counting goes on from the number in the file, so each child moves past the one before it.
    // The limit of 60 seconds ends a child whose parent is gone.
    for (qint64 i = d.integerForKey(QStringLiteral("counter")) + 1; safety.elapsed() < 60000; ++i) {
        d.setInteger(QStringLiteral("counter"), i);
        // The blob ends in the same number as the counter, and both go out in one flush, so a file
        // mixing two writes would show.
        d.setData(QStringLiteral("blob"), blob + QByteArray::number(i));
        d.flush();
    }
}

TEST_F(UserDefaultsTest, AKilledWriterLeavesTheLastCompleteFile)
{
    qint64 lastCounter = 0;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        QStringList args { QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=UserDefaultsChild.DISABLED_WriteForever") };
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_DEFAULTS_WRITER"), path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), args);
        ASSERT_TRUE(child.waitForStarted());
        // Let it get going, then kill it at a different point of its write each round.
        QElapsedTimer waited;
        waited.start();
        // The loop ends once the counter is at least lastCounter + 2, that is, after two complete
        // writes in the first round. Each poll opens a new store while the child is replacing the
        // file; had one met a half-written file, it would have left a .corrupt file for the check
        // below.
        while (UserDefaults(path()).integerForKey(QStringLiteral("counter")) <= lastCounter + 1
            && waited.elapsed() < 20000)
            QThread::msleep(5);
        // The extra delays are 3, 10, 17, 24 and 31 ms.
        QThread::msleep(7 * round + 3);
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished());

        UserDefaults after(path());
        EXPECT_FALSE(QFile::exists(corruptPath()));
        const qint64 counter = after.integerForKey(QStringLiteral("counter"));
        EXPECT_GT(counter, lastCounter);
        EXPECT_EQ(after.dataForKey(QStringLiteral("blob")),
            QByteArray(2 * 1024 * 1024, 'x') + QByteArray::number(counter));
        lastCounter = counter;
    }
}

TEST(UserDefaultsStandard, IsWrittenWhenTheApplicationIsAboutToQuit)
{
    ScopedVirtualLoop loop; // the coalesced write never runs here
    ScopedDefaults defaults;
    UserDefaults::standard().setString(QStringLiteral("quit"), QStringLiteral("saved"));
    const QString path = UserDefaults::standard().filePath();
    EXPECT_FALSE(QFile::exists(path));
    // The signal is private to QCoreApplication and is therefore invoked by name. The direct
    // connection runs its receivers before the call returns, so the file can be read on the next
    // line.
    ASSERT_TRUE(QMetaObject::invokeMethod(
        QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_EQ(UserDefaults(path).stringForKey(QStringLiteral("quit")), QStringLiteral("saved"));
}
