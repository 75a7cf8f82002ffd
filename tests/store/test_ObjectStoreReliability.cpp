/*
 * Checks what a save leaves on disk when it is cut short, either by killing the process or by
 * running out of space. For the first, a forked child saves in an endless loop and reports each
 * finished save through a pipe; the parent kills it, reads the database file directly and compares
 * the saves found with the last one reported. For the second, one scenario takes hooks that fill
 * and free the disk, and runs on a small tmpfs or, where none can be mounted, in a child process
 * whose writes are made to fail.
 */
#include "StoreTestSupport.h"

#include "platform/SqliteDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

namespace {

constexpr int runsPerSave = 20;

// One save of the loop: a task "save k" with its runs, and the target of task k - 1 set to k,
// all in one transaction.
bool saveStep(ObjectContext& context, int k, const std::shared_ptr<TavrinTask>& previous)
{
    auto task = TavrinTask::create(context);
    task->setName(QStringLiteral("save %1").arg(k));
    // The remainder keeps the index within int16_t, whose maximum is 32767: k = 30000 gives 0 and
    // k = 30001 gives 1.
    task->setIndex(static_cast<int16_t>(k % 30000));
    for (int i = 0; i < runsPerSave; ++i) {
        auto run = TavrinRun::create(context);
        run->setStartDate(k * 1000.0 + i);
        run->setEndDate(k * 1000.0 + i + 0.5);
        run->setKind(QStringLiteral("work"));
        run->setRunDescription(QString::number(k));
        run->setTask(task);
    }
    // Save 0 has no predecessor. From save 1 on, the transaction both inserts rows and updates an
    // older one, so a save applied in part shows up in either place.
    if (previous)
        previous->setTarget(k);
    return context.save().ok;
}

// Runs in the forked child and leaves only through _exit, which skips the exit handlers and
// buffered output inherited from the test process. The codes 3, 4 and 5 tell the parent which step
// failed.
[[noreturn]] void saveLoop(const QString& folder, int ackFd)
{
    PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
    if (!container.loadPersistentStore(folder))
        _exit(3);
    ObjectContext& context = container.viewContext();
    auto tasks = TavrinTask::fetchAll(context);
    // Numbering goes on where the killed child of the round before stopped: with saves 0 .. 6 in
    // the store, k is 7 and previous is "save 6". In an empty store k is 0 and the name looked up
    // is "save -1", which no step creates.
    int k = int(tasks.size());
    std::shared_ptr<TavrinTask> previous
        = TavrinTask::fetchNamed(context, QStringLiteral("save %1").arg(k - 1));
    for (;;) {
        if (!saveStep(context, k, previous))
            _exit(4);
        previous = TavrinTask::fetchNamed(context, QStringLiteral("save %1").arg(k));
        // The number is sent only once the save has succeeded, so whatever the parent reads must
        // be in the file. A pipe write this small is atomic, so the parent never gets half a
        // number.
        if (write(ackFd, &k, sizeof k) != sizeof k)
            _exit(5);
        ++k;
    }
}

// Every save k is there whole (its task, all its runs, and the target it set) or not at all,
// and the saves present are 0 .. n-1. Returns n.
int checkStore(const QString& path)
{
    // Reads with plain SQL instead of through a container, so the checks see the rows themselves.
    SqliteDatabase db;
    EXPECT_TRUE(db.open(path, false).ok);
    EXPECT_EQ(db.integrityCheck(), QStringLiteral("ok"));
    auto tasks = db.prepare(QStringLiteral("SELECT t.name, t.target, (SELECT count(*) FROM "
                                           "TavrinRun r WHERE r.task = t.id) FROM TavrinTask t"));
    std::map<int, std::pair<double, int>> saves;
    while (tasks->next()) {
        // Drops the five characters of "save ", so "save 12" gives 12.
        const int k = tasks->text(0).mid(5).toInt();
        saves[k] = { tasks->real(1), int(tasks->int64(2)) };
    }
    const int n = int(saves.size());
    for (const auto& [k, values] : saves) {
        // With n different numbers, a gap pushes one of them to n or above: saves 0, 1 and 3 give
        // n = 3, and 3 is not below 3.
        EXPECT_LT(k, n) << "saves are a prefix";
        EXPECT_EQ(values.second, runsPerSave) << "save " << k << " is whole";
        // With saves 0 .. 4 present, the target of 3 must be 4 and that of 4 still 0. A target of
        // 5 on the last one would be a piece of save 5 without its task.
        EXPECT_EQ(values.first, saves.count(k + 1) ? k + 1 : 0) << "save " << k + 1 << " is whole";
    }
    // The counts per task miss runs that belong to no task; the total catches them.
    EXPECT_EQ(
        db.queryValue(QStringLiteral("SELECT count(*) FROM TavrinRun")).toInt(), n * runsPerSave);
    return n;
}

} // namespace

TEST(StoreReliability, AKilledSaveLeavesEverySaveWholeOrAbsent)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Velmora.sqlite"));
    // The fixed seed repeats the same delays in every run of the test, though the point each kill
    // hits still depends on scheduling.
    std::mt19937 random(20240605);
    int acknowledged = -1;
    // The rounds share one store, so later children also have to load what a killed one left
    // behind.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            saveLoop(dir.path(), fds[1]);
        }
        // The parent has to give up its own write end, or the draining loop below would never see
        // the end of the pipe and would hang.
        close(fds[1]);
        int k = -1;
        // Waits for the first save of this round, so the kill cannot come before the store exists.
        // End of file here means the child left before it could report one.
        ASSERT_EQ(read(fds[0], &k, sizeof k), ssize_t(sizeof k)) << "the child saved nothing";
        acknowledged = std::max(acknowledged, k);
        usleep(std::uniform_int_distribution<int>(0, 20000)(random));
        kill(child, SIGKILL);
        // Numbers sent before the kill are still in the pipe. Leaving them unread would set the
        // bar for the check below too low.
        while (read(fds[0], &k, sizeof k) == ssize_t(sizeof k))
            acknowledged = std::max(acknowledged, k);
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status))
            << "the child stopped by itself with " << WEXITSTATUS(status);
        const int present = checkStore(path);
        // One is a count and the other a number from 0: if save 7 was acknowledged, at least 8
        // must be present. A kill between the save and its report leaves one more.
        EXPECT_GT(present, acknowledged) << "an acknowledged save is never lost";
    }
}

namespace {

// Fills the file system of `folder` up to the last block.
QString fillDisk(const QString& folder)
{
    const QString filler = QDir(folder).filePath(QStringLiteral("filler"));
    const int fd = ::open(QFile::encodeName(filler).constData(), O_CREAT | O_WRONLY, 0600);
    const QByteArray block(4096, 'f');
    // Whole blocks go first, then single bytes take what is left, until write reports an error.
    // The path is returned so that the caller can free the space by removing the file.
    while (::write(fd, block.constData(), block.size()) > 0) { }
    while (::write(fd, block.constData(), 1) > 0) { }
    ::close(fd);
    return filler;
}

// `fill` is called after a first good save, so there is a state to preserve, and `free` before the
// file is looked at.
void fullDiskScenario(
    const QString& folder, const std::function<void()>& fill, const std::function<void()>& free)
{
    PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
    StoreResult r = container.loadPersistentStore(folder);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    ObjectContext& context = container.viewContext();
    auto task = TavrinTask::create(context);
    task->setName(QStringLiteral("Before"));
    ASSERT_TRUE(context.save().ok);

    fill();
    // 3000 runs of 300 characters make 900,000 characters of text, far more than the space already
    // allocated to the store could take.
    const QString text = QString(300, QLatin1Char('x'));
    for (int i = 0; i < 3000; ++i) {
        auto run = TavrinRun::create(context);
        run->setRunDescription(text);
        run->setTask(task);
    }
    task->setName(QStringLiteral("After"));
    r = context.save();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_TRUE(context.hasChanges()) << "the changes stay in memory";
    EXPECT_EQ(context.insertedObjects().size(), 3000u);
    // With space back (fiu fails every read too while on), the file is as before.
    free();
    {
        // The block closes this second connection before the container saves again.
        SqliteDatabase file;
        ASSERT_TRUE(file.open(container.storePath(), false).ok);
        EXPECT_EQ(file.integrityCheck(), QStringLiteral("ok"));
        // The rename and the runs belonged to the same failed save; the old name and no runs show
        // that neither part got through.
        EXPECT_EQ(file.queryValue(QStringLiteral("SELECT name FROM TavrinTask")).toString(),
            QStringLiteral("Before"));
        EXPECT_EQ(file.queryValue(QStringLiteral("SELECT count(*) FROM TavrinRun")).toInt(), 0);
    }

    // No change is made again before this retry: it has to succeed from what the context kept.
    r = context.save();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // Reopening makes the final checks read the file and not the objects still in memory.
    container.close();
    ASSERT_TRUE(container.loadPersistentStore(folder).ok);
    auto tasks = TavrinTask::fetchAll(container.viewContext());
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->name(), QStringLiteral("After"));
    EXPECT_EQ(tasks[0]->sessions().size(), 3000u);
}

} // namespace

TEST(StoreReliability, ASaveOntoAFullDiskFailsAndKeepsEverything)
{
    QTemporaryDir dir;
    const QString mountPoint = QDir(dir.path()).filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    // Setting the variable takes the fiu-run path even where a mount would work.
    const bool forceFiu = qEnvironmentVariableIsSet("VELMORA_FORCE_FIU");
    if (!forceFiu
        && ::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=4m")
            == 0) {
        QString filler;
        fullDiskScenario(
            mountPoint, [&] { filler = fillDisk(mountPoint); }, [&] { QFile::remove(filler); });
        ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
        return;
    }
    // No tmpfs of our own: run the scenario in a child under fiu-run, failing writes with
    // ENOSPC while the disk should be full.
    const QString fiuRun = QStandardPaths::findExecutable(QStringLiteral("fiu-run"));
    if (fiuRun.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("fiu-ctrl")).isEmpty())
        GTEST_SKIP() << "cannot mount a small tmpfs here and fiu-run/fiu-ctrl are not installed";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Tells the child where to put the store; without the variable its test skips itself.
    environment.insert(QStringLiteral("VELMORA_FIU_FOLDER"), mountPoint);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(fiuRun,
        { QStringLiteral("-x"), QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=StoreReliability.DISABLED_FullDiskUnderFiu") });
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // The exit code is also 0 when the filter matches nothing or the test is skipped, so the
    // output must show one test that passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

// The child's side; disabled, so that a run of the suite neither runs nor reports it.
TEST(StoreReliability, DISABLED_FullDiskUnderFiu)
{
    const QString folder = qEnvironmentVariable("VELMORA_FIU_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP()
            << "runs only as the fiu-run child of ASaveOntoAFullDiskFailsAndKeepsEverything";
    // fiu-ctrl reaches this very process by its pid, so failures can be switched on and off in the
    // middle of the scenario.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    auto control = [&](const QString& command) {
        const int code
            = QProcess::execute(QStringLiteral("fiu-ctrl"), { QStringLiteral("-c"), command, pid });
        ASSERT_EQ(code, 0) << command.toStdString();
    };
    fullDiskScenario(
        folder, [&] { control(QStringLiteral("enable name=posix/io/rw/*,failinfo=28")); },
        [&] { control(QStringLiteral("disable name=posix/io/rw/*")); });
}
