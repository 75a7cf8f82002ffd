// The program's folders and files are the user's alone, whatever the umask.
#include "store/StoreBackup.h"

#include "platform/UserDefaults.h"

#include "test_SaveContextSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// lstat looks at the path itself, not at what a link points to, and the mask 07777 drops the file
// type so that only the permission bits are compared. A missing path gives mode_t(-1), which
// equals neither 0600 nor 0700, so the comparisons below fail for it too.
mode_t modeOf(const QString& path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777
                                                                      : mode_t(-1);
}

void setMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// The usual umask of a desktop session: without care, files come out readable by all.
class FileModeTest : public SaveTest {
protected:
    void SetUp() override
    {
        // The mask must be set before the base class and launch() create anything. With 022 a
        // folder asked for as 0777 comes out 0755 and a file asked for as 0666 comes out 0644. It
        // belongs to the whole process, so the old one is kept for TearDown.
        m_old = ::umask(022);
        SaveTest::SetUp();
        folder = dir.filePath(QStringLiteral("data/Velmora"));
        launch();
    }
    void TearDown() override { ::umask(m_old); }

private:
    mode_t m_old = 022;
};
} // namespace

TEST_F(FileModeTest, TheStoreItsCopiesAndTheirFoldersAreMadeForTheUserAlone)
{
    addTask(QStringLiteral("one"));
    ASSERT_TRUE(app->saveContext().ok);
    addTask(QStringLiteral("two"));
    ASSERT_TRUE(context().save().ok);
    ASSERT_TRUE(
        StoreBackup::makeDailyCopy(storePath(), UserDefaults::standard(), clock.loop.now()).ok);

    EXPECT_EQ(modeOf(folder), mode_t(0700));
    // Checked while the store is still open, because SQLite normally removes the -wal and -shm
    // files when the last connection closes, and a missing file fails here.
    for (const QString& file : QStringList { storePath(), storePath() + QStringLiteral("-wal"),
             storePath() + QStringLiteral("-shm"), daily() })
        EXPECT_EQ(modeOf(file), mode_t(0600)) << file.toStdString();
    EXPECT_EQ(modeOf(backups()), mode_t(0700));
    ASSERT_EQ(copies().size(), 1);
    EXPECT_EQ(modeOf(QDir(backups()).filePath(copies().front())), mode_t(0600));
}

TEST_F(FileModeTest, WhatWasLeftOpenBeforeIsTightenedAtStartUp)
{
    addTask(QStringLiteral("one"));
    ASSERT_TRUE(app->saveContext().ok);
    ASSERT_TRUE(
        StoreBackup::makeDailyCopy(storePath(), UserDefaults::standard(), clock.loop.now()).ok);
    quit();
    const QString copy = QDir(backups()).filePath(copies().front());
    const QString aside = storePath() + QStringLiteral(".damaged-2023-11-14-23-13-20");
    writeFile(aside, "kept from an earlier restore");
    // The modes are loosened between quit() and the next launch, so the tightening has to come
    // from starting up, not from creating the files.
    for (const QString& file : QStringList { storePath(), daily(), copy, aside })
        setMode(file, 0644);
    setMode(backups(), 0755);
    setMode(folder, 0755);

    launch();
    app->persistentContainer();
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    EXPECT_EQ(modeOf(backups()), mode_t(0700));
    for (const QString& file : QStringList { storePath(), daily(), copy, aside })
        EXPECT_EQ(modeOf(file), mode_t(0600)) << file.toStdString();
}

TEST_F(FileModeTest, TheSettingsAndTheirFolderAreTheUsersAlone)
{
    const QString settingsFolder = dir.filePath(QStringLiteral("config/Velmora"));
    const QString file = settingsFolder + QStringLiteral("/Velmora.json");
    {
        // This object is gone before the modes are changed, so the second one has to read the
        // settings from the file.
        UserDefaults settings(file);
        settings.setBool(QStringLiteral("made"), true);
        ASSERT_TRUE(settings.flush());
    }
    EXPECT_EQ(modeOf(settingsFolder), mode_t(0700));
    EXPECT_EQ(modeOf(file), mode_t(0600));

    // Left open by an older version: tightened as soon as it is read.
    setMode(settingsFolder, 0755);
    setMode(file, 0644);
    UserDefaults settings(file);
    EXPECT_TRUE(settings.boolForKey(QStringLiteral("made")));
    EXPECT_EQ(modeOf(settingsFolder), mode_t(0700));
    EXPECT_EQ(modeOf(file), mode_t(0600));
    settings.setBool(QStringLiteral("again"), true);
    ASSERT_TRUE(settings.flush());
    // Written again under the 022 mask, the file must not fall back to 0644.
    EXPECT_EQ(modeOf(file), mode_t(0600));
}
