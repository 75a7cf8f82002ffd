/*
 * Runs the permission helpers against real files in a temporary directory and reads the resulting
 * modes back from the file system. Each test first sets a known mode with chmod, then calls a
 * helper, then compares the bits. Together they pin one rule: group and other lose their access,
 * the owner gains nothing, and neither links nor unmatched files are touched.
 */
#include "platform/PrivateFiles.h"
#include "ScopedUmask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Uses lstat, so a link reports its own mode and not its target's. A path that can't be read gives
// mode_t(-1), which no masked mode can equal, so a comparison with an expected mode fails.
mode_t modeOf(const QString& path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777
                                                                      : mode_t(-1);
}

void makeFile(const QString& path, mode_t mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // The mode given at creation is cut by the umask, so the exact bits are set afterwards.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

} // namespace

TEST(PrivateFiles, AFolderIsMadeForTheUserAloneWhateverTheUmask)
{
    // With this umask a plain mkdir gives 0777 & ~022 = 0755, which tells the parent folders apart
    // from the 0700 one.
    ScopedUmask mask(022);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("a/b/Velmora"));
    ASSERT_TRUE(PrivateFiles::makeFolder(folder));
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    // The folders above are not the program's: the system's modes stay.
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("a"))), mode_t(0755));

    // An existing folder is tightened.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
    ASSERT_TRUE(PrivateFiles::makeFolder(folder));
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    // A file where the folder goes cannot become one.
    makeFile(dir.filePath(QStringLiteral("file")), 0644);
    EXPECT_FALSE(PrivateFiles::makeFolder(dir.filePath(QStringLiteral("file"))));
}

TEST(PrivateFiles, TighteningOnlyTakesPermissionsAway)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        mode_t before;
        mode_t after;
    };
    // The expected mode is the old one masked with 0600: 0755 becomes 0600, while 0444 becomes
    // 0400 because a missing write bit is not added.
    const Case cases[] = {
        { "shared", 0644, 0600 },
        { "open to all", 0666, 0600 },
        { "executable", 0755, 0600 },
        { "made read-only by the user", 0444, 0400 },
        { "already private", 0600, 0600 },
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        makeFile(path, c.before);
        EXPECT_TRUE(PrivateFiles::tighten(path)) << c.name;
        EXPECT_EQ(modeOf(path), c.after) << c.name;
    }
    // A link is left as it is, and so is what it points at.
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    makeFile(target, 0644);
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_EQ(
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    // Skipping a link counts as success; a missing path does not.
    EXPECT_TRUE(PrivateFiles::tighten(link));
    EXPECT_EQ(modeOf(target), mode_t(0644));
    EXPECT_FALSE(PrivateFiles::tighten(dir.filePath(QStringLiteral("missing"))));
}

TEST(PrivateFiles, AFolderIsTightenedWithTheFilesItHolds)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Velmora"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    makeFile(folder + QStringLiteral("/Velmora.sqlite"), 0644);
    makeFile(folder + QStringLiteral("/.hidden.tmp"), 0644);
    makeFile(folder + QStringLiteral("/notes.txt"), 0644);
    // notes.txt matches neither pattern and keeps 0644 until the call without patterns below.
    PrivateFiles::tightenFolder(folder, { QStringLiteral("Velmora*"), QStringLiteral(".*") });
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    EXPECT_EQ(modeOf(folder + QStringLiteral("/Velmora.sqlite")), mode_t(0600));
    EXPECT_EQ(modeOf(folder + QStringLiteral("/.hidden.tmp")), mode_t(0600));
    EXPECT_EQ(modeOf(folder + QStringLiteral("/notes.txt")), mode_t(0644));
    PrivateFiles::tightenFolder(folder);
    EXPECT_EQ(modeOf(folder + QStringLiteral("/notes.txt")), mode_t(0600));
}
