// What opening the store found is told once the main window is up: a restore, a restore that
// found no copy, a store of a newer version or one that cannot be written.
#include "test_ApplicationLaunchSupport.h"

#include "app/MainWindow.h"
#include "app/StoreAlerts.h"
#include "store/StoreBackup.h"
#include "store/TavrinModel.h"

#include "ReadOnlyFile.h"

#include <QDir>
#include <QFile>

namespace {

// Each test prepares the store file on disk first, then calls launch(), then drains the test loop,
// which is when the alert arrives. The answer to a question has to be given to the presenter
// before that drain. The helpers below work on the file directly and expect that no container has
// it open.
class StartupNoticeTest : public AppTest {
protected:
    QString storeFile() const { return storeDir.filePath(QStringLiteral("Velmora.sqlite")); }
    QString backupsFolder() const { return storeDir.filePath(QStringLiteral("VelmoraBackups")); }

    // A store of `tasks` tasks and, when asked, a time-stamped copy of it made now.
    void makeStore(int tasks, bool copy)
    {
        {
            // The inner block destroys the container before the file is copied, so the copy is
            // taken from a closed store and later steps can cut or edit the file freely.
            PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
            ASSERT_TRUE(container.loadPersistentStore(storeDir.path()).ok);
            for (int i = 0; i < tasks; ++i)
                TavrinTask::create(container.viewContext())
                    ->setName(QStringLiteral("kept %1").arg(i));
            ASSERT_TRUE(container.viewContext().save().ok);
        }
        if (copy) {
            // The copy is stamped with the test clock, not the real one. A test can therefore work
            // out its name from the same now(), as long as it does so before moving the clock.
            ASSERT_TRUE(
                StoreBackup::makeTimeStampedCopy(storeFile(), backupsFolder(), clock.loop.now())
                    .ok);
        }
    }
    void truncateStore()
    {
        // This leaves a file of zero bytes, which is not the same as a missing one. Where there
        // was no file, opening it for writing creates it.
        QFile file(storeFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    QByteArray storeBytes() const
    {
        QFile file(storeFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void setSchemaVersion(int version)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(storeFile()).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                      QByteArray("PRAGMA user_version=" + QByteArray::number(version)).constData(),
                      nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    // Checking the count here means that a notice shown twice fails the tests that use this
    // helper.
    const ScriptedPresenter::ShownAlert& onlyAlert()
    {
        EXPECT_EQ(presenter.alerts().size(), 1u);
        return presenter.alerts().front();
    }
    // The cast gives null when there is no main window or it is not a widget, and windowTitle()
    // then returns a null string.
    QWidget* mainWindow() const { return qobject_cast<QWidget*>(app->mainWindow()); }
    QString windowTitle() const { return mainWindow() ? mainWindow()->windowTitle() : QString(); }
};

} // namespace

TEST_F(StartupNoticeTest, AnEmptyStoreIsRestoredAndTheAlertNamesTheCopyAndTheFileKeptAside)
{
    makeStore(2, true);
    // The name depends on the present time, so it is taken before the clock moves on.
    const QString copy
        = QDir(backupsFolder()).filePath(StoreBackup::timeStampedName(clock.loop.now()));
    truncateStore();
    // An hour passes between copy and launch, so the date in the alert can be told apart: it must
    // be that of the copy, now() - 3600, and not that of the restore.
    clock.loop.advance(3600);
    launch();
    EXPECT_EQ(TavrinTask::fetchAll(context()).size(), 2u);
    // Nothing before the window is up and the loop turns.
    EXPECT_TRUE(presenter.alerts().empty());
    clock.loop.drain();

    const auto& alert = onlyAlert();
    EXPECT_EQ(alert.request.messageText,
        QStringLiteral("Your tasks and sessions were restored from a backup copy."));
    const QString info = alert.request.informativeText;
    EXPECT_TRUE(info.contains(QStringLiteral("“%1” is empty.").arg(storeFile())))
        << info.toStdString();
    // The end of the name is left to a wildcard. One match is required before front() is read
    // below.
    const QStringList kept
        = QDir(storeDir.path()).entryList({ QStringLiteral("Velmora.sqlite.damaged-*") });
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(info.contains(kept.front())) << info.toStdString();
    EXPECT_TRUE(info.contains(QFileInfo(copy).fileName())) << info.toStdString();
    EXPECT_TRUE(info.contains(backupsFolder())) << info.toStdString();
    EXPECT_TRUE(info.contains(StoreAlerts::dateText(clock.loop.now() - 3600)))
        << info.toStdString();
    // A sheet on the main window, with one answer.
    EXPECT_EQ(alert.sheetWindow, mainWindow());
    EXPECT_EQ(alert.request.effectiveButtons().size(), 1u);
    EXPECT_EQ(windowTitle(), QStringLiteral("Velmora"));
}

TEST_F(StartupNoticeTest, AStoreThatCannotBeRestoredSaysSoAndStartsEmpty)
{
    // No store was made, so this creates an empty file with no backups folder beside it: there is
    // damage to find and nothing to restore from.
    truncateStore();
    launch();
    clock.loop.drain();
    const auto& alert = onlyAlert();
    EXPECT_EQ(alert.request.style, AlertStyle::Critical);
    EXPECT_EQ(alert.request.messageText,
        QStringLiteral("Your tasks and sessions could not be restored."));
    EXPECT_TRUE(
        alert.request.informativeText.contains(QStringLiteral("starts with an empty store")));
    EXPECT_TRUE(TavrinTask::fetchAll(context()).empty());
}

TEST_F(StartupNoticeTest, ANewerStoreIsLeftAloneAndTheUserMayGoOnReadOnly)
{
    makeStore(3, false);
    // 999 just has to be higher than the version this program writes.
    setSchemaVersion(999);
    // Read after the version was changed, since that step alters the file too.
    const QByteArray before = storeBytes();
    presenter.answerAlert(StoreAlerts::openReadOnly);
    launch();
    clock.loop.drain();

    const auto& alert = onlyAlert();
    EXPECT_EQ(alert.request.messageText,
        QStringLiteral("This store was made by a newer version of Velmora."));
    EXPECT_TRUE(alert.request.informativeText.contains(QStringLiteral("version 999")));
    EXPECT_TRUE(alert.request.informativeText.contains(QStringLiteral("will not change the file")));
    ASSERT_EQ(alert.request.buttons.size(), 2u);
    EXPECT_EQ(alert.request.buttons[0].title, QStringLiteral("Open Read-Only"));
    EXPECT_EQ(alert.request.buttons[1].title, QStringLiteral("Quit"));
    // Escape takes the side that changes nothing.
    EXPECT_EQ(alert.request.cancelIdentity(), StoreAlerts::openReadOnly);
    EXPECT_FALSE(quit.isQuitting());
    EXPECT_EQ(windowTitle(), QStringLiteral("Velmora (Read-Only)"));
    EXPECT_EQ(TavrinTask::fetchAll(context()).size(), 3u);

    // The autosave is refused and keeps the change; the file stays as it was.
    makeTask(QStringLiteral("unsaved"), 9);
    // By now the autosave has had its turn. Changes still pending show that the edit was neither
    // written nor thrown away.
    clock.loop.advance(61);
    EXPECT_TRUE(context().hasChanges());
    // The application is destroyed before the bytes are compared, so a write made on the way out
    // would be noticed as well.
    app.reset();
    EXPECT_EQ(storeBytes(), before);
}

TEST_F(StartupNoticeTest, ChoosingQuitAtTheReadOnlyQuestionQuitsWithoutAskingAgain)
{
    makeStore(1, false);
    setSchemaVersion(999);
    const QByteArray before = storeBytes();
    presenter.answerAlert(StoreAlerts::quit);
    launch();
    // A change that can never be saved, such as closing a run left running.
    makeTask(QStringLiteral("unsaved"), 9);
    clock.loop.drain();
    EXPECT_TRUE(quit.isFinished());
    EXPECT_EQ(quit.exitCode(), 0);
    EXPECT_EQ(presenter.alerts().size(), 1u);
    EXPECT_EQ(storeBytes(), before);
}

TEST_F(StartupNoticeTest, AStoreThatCannotBeWrittenIsOpenedReadOnlyAndSaysWhy)
{
    makeStore(2, false);
    // The guard comes after makeStore(), which has to write, and lives to the end of the test, so
    // the file stays read-only through launch and the checks.
    ScopedReadOnlyFile readOnly(storeFile());
    if (!readOnly.ok())
        GTEST_SKIP() << "cannot make a file read-only here";
    presenter.answerAlert(StoreAlerts::openReadOnly);
    launch();
    clock.loop.drain();
    const auto& alert = onlyAlert();
    EXPECT_EQ(alert.request.messageText, QStringLiteral("The store cannot be written."));
    EXPECT_TRUE(alert.request.informativeText.contains(storeFile()));
    EXPECT_EQ(alert.request.buttons.size(), 2u);
    EXPECT_EQ(windowTitle(), QStringLiteral("Velmora (Read-Only)"));
    EXPECT_EQ(TavrinTask::fetchAll(context()).size(), 2u);
}
