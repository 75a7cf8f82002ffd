// Every failed save of the store or the settings is heard in one place, whoever saved.
#include "store/SaveStatus.h"

#include "platform/UserDefaults.h"

#include "test_SaveContextSupport.h"

#include <gtest/gtest.h>

namespace {
class SaveStatusTest : public SaveTest {
protected:
    void SetUp() override
    {
        SaveTest::SetUp();
        app->saveStatus().setHandler(
            [this](const SaveStatus::Change& change) { changes.push_back(change); });
    }
    QString settingsFile() const { return UserDefaults::standard().filePath(); }

    std::vector<SaveStatus::Change> changes;
};
} // namespace

TEST_F(SaveStatusTest, ASeriesOfFailedSavesIsToldAtItsStartAndAtItsEnd)
{
    refuseSaves();
    addTask(QStringLiteral("pending"));
    // Any save of the view context counts: the autosave, a command, a session's end.
    EXPECT_FALSE(context().save().ok);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].part, SaveStatus::Part::Store);
    EXPECT_TRUE(changes[0].failing);
    EXPECT_TRUE(changes[0].reason.contains(QStringLiteral("refused for the test")));
    EXPECT_TRUE(app->saveStatus().isFailing());
    EXPECT_TRUE(app->saveStatus().isFailing(SaveStatus::Part::Store));
    EXPECT_FALSE(app->saveStatus().isFailing(SaveStatus::Part::Settings));

    // The same series goes on without a word.
    EXPECT_FALSE(app->saveContext().ok);
    EXPECT_FALSE(context().save().ok);
    EXPECT_EQ(changes.size(), 1u);

    allowSaves();
    EXPECT_TRUE(context().save().ok);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FALSE(changes[1].failing);
    EXPECT_FALSE(app->saveStatus().isFailing());
    EXPECT_TRUE(app->saveStatus().reason(SaveStatus::Part::Store).isEmpty());
    EXPECT_EQ(tasksIn(storePath()), 1);
}

TEST_F(SaveStatusTest, AFailedWriteOfTheSettingsIsToldWithTheSystemsReason)
{
    UserDefaults& settings = UserDefaults::standard();
    settings.setString(QStringLiteral("first"), QStringLiteral("written"));
    ASSERT_TRUE(settings.flush());
    EXPECT_TRUE(changes.empty());

    // A folder where the file goes: the new file cannot be renamed into place.
    ASSERT_TRUE(QFile::remove(settingsFile()));
    ASSERT_TRUE(QDir().mkdir(settingsFile()));
    settings.setString(QStringLiteral("second"), QStringLiteral("pending"));
    EXPECT_FALSE(settings.flush());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].part, SaveStatus::Part::Settings);
    EXPECT_TRUE(changes[0].failing);
    EXPECT_TRUE(changes[0].reason.contains(settingsFile())) << changes[0].reason.toStdString();
    EXPECT_FALSE(changes[0].reason.contains(QStringLiteral("canceled")))
        << changes[0].reason.toStdString();

    // A store other than the standard one is not the user's.
    UserDefaults other(dir.filePath(QStringLiteral("other/Velmora.json")));
    other.setBool(QStringLiteral("x"), true);
    EXPECT_TRUE(other.flush());
    EXPECT_EQ(changes.size(), 1u);

    ASSERT_TRUE(QDir().rmdir(settingsFile()));
    EXPECT_TRUE(settings.flush());
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FALSE(changes[1].failing);
}
