// Saves that fail reach the screen: the first failure of a series in an alert, the window
// title and the tray's tooltip while it lasts; a failed settings write at quit is part of the
// quit question. The failures are real write errors: a file-size limit (ulimit -f) stands
// in for a full disk, since mounting a small file system needs privileges CI may not have.
#include "test_ApplicationLaunchSupport.h"

#include "app/MainMenu.h"
#include "app/StatusItemTray.h"
#include "desktop/ActionRouter.h"
#include "store/Settings.h"

#include <QAction>
#include <QDir>
#include <QFile>

#include <sys/resource.h>

namespace {

const QString notSaved = QStringLiteral("Your changes could not be saved.");

// Files of this process cannot grow beyond `bytes` while it lives. SIGXFSZ keeps whatever
// disposition the program gave it: the program must survive the limit on its own.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFileSizeLimit() { lift(); }
    void lift()
    {
        if (m_ok)
            setrlimit(RLIMIT_FSIZE, &m_saved);
        m_ok = false;
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_saved {};
    bool m_ok = false;
};

class SaveFailureTest : public AppTest {
protected:
    void SetUp() override
    {
        Settings::setSuggestBreakActivities(true);
        UserDefaults::standard().setBool(Settings::Key::showStatusItem, true);
        launch();
    }
    QString title() const { return qobject_cast<QWidget*>(app->mainWindow())->windowTitle(); }
    QString toolTip() const { return app->statusItemTray()->toolTip(); }
    int alertsSaying(const QString& message) const
    {
        int n = 0;
        for (const auto& alert : presenter.alerts())
            n += alert.request.messageText == message;
        return n;
    }
    QString storedName()
    {
        sqlite3* db = nullptr;
        QString name;
        if (sqlite3_open(storePath().toUtf8().constData(), &db) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT name FROM TavrinTask", -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW)
                name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return name;
    }
    QAction* action(const QString& command) const { return app->router().action(command); }
};

} // namespace

TEST_F(SaveFailureTest, AFailingAutosaveIsToldOnceAndMarkedUntilASaveSucceeds)
{
    auto task = makeTask(QStringLiteral("before"), 1);
    clock.loop.advance(61);
    ASSERT_FALSE(context().hasChanges());
    EXPECT_EQ(title(), QStringLiteral("Velmora"));

    ScopedFileSizeLimit limit(1024);
    ASSERT_TRUE(limit.ok());
    task->setName(QStringLiteral("after"));
    clock.loop.advance(60);
    // Still here: the write past the limit failed the save instead of ending the process.
    ASSERT_EQ(alertsSaying(notSaved), 1);
    const auto& alert = presenter.alerts().back();
    EXPECT_FALSE(alert.blocking);
    EXPECT_EQ(alert.sheetWindow, app->mainWindow());
    EXPECT_TRUE(alert.request.informativeText.contains(QStringLiteral("Velmora keeps them")));
    // The store's own reason.
    EXPECT_TRUE(alert.request.informativeText.contains(QStringLiteral("disk I/O error")))
        << alert.request.informativeText.toStdString();
    EXPECT_TRUE(context().hasChanges());
    EXPECT_EQ(title(), QStringLiteral("Velmora (Not Saved)"));
    EXPECT_TRUE(toolTip().endsWith(QStringLiteral("\nChanges not saved")))
        << toolTip().toStdString();

    // The next failures of the series are not told again.
    clock.loop.advance(60);
    clock.loop.advance(60);
    EXPECT_EQ(alertsSaying(notSaved), 1);

    limit.lift();
    clock.loop.advance(60);
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(title(), QStringLiteral("Velmora"));
    EXPECT_EQ(toolTip(), QStringLiteral("Velmora"));
    EXPECT_EQ(storedName(), QStringLiteral("after"));
    EXPECT_EQ(alertsSaying(notSaved), 1);
}

TEST_F(SaveFailureTest, TheSaveCommandIsAnsweredEachTimeItIsChosen)
{
    refuseSaves();
    makeTask(QStringLiteral("kept"), 1);
    action(MainMenu::Command::save)->trigger();
    ASSERT_EQ(presenter.alerts().size(), 1u);
    EXPECT_EQ(presenter.alerts()[0].request.messageText, notSaved);
    action(MainMenu::Command::save)->trigger();
    ASSERT_EQ(presenter.alerts().size(), 2u);
    EXPECT_EQ(presenter.alerts()[1].request.messageText,
        QStringLiteral("The changes could not be saved."));
    EXPECT_TRUE(presenter.alerts()[1].request.informativeText.contains(QStringLiteral("refused")));
}

TEST_F(SaveFailureTest, AFailedSettingsWriteIsPartOfTheQuitQuestion)
{
    const QString file = UserDefaults::standard().filePath();
    ASSERT_TRUE(UserDefaults::standard().flush());
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkdir(file));
    presenter.answerAlert(QStringLiteral("ok"));
    presenter.answerAlert(QStringLiteral("cancel"));
    ScopedLogCapture log;
    quit.requestQuit(QuitReason::Command);
    EXPECT_FALSE(quit.isFinished());
    ASSERT_EQ(presenter.alerts().size(), 2u);
    EXPECT_EQ(presenter.alerts()[0].request.messageText,
        QStringLiteral("Your settings could not be saved."));
    EXPECT_TRUE(presenter.alerts()[0].request.informativeText.contains(file));
    EXPECT_EQ(presenter.alerts()[1].request.messageText,
        QStringLiteral("Could not save changes while quitting. Quit anyway?"));
    // The log has the disk's reason, not the writer's own words.
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot write settings file")));
    EXPECT_FALSE(log.contains(QStringLiteral("canceled by application")));

    ASSERT_TRUE(QDir().rmdir(file));
    quit.requestQuit(QuitReason::Command);
    EXPECT_TRUE(quit.isFinished());
    EXPECT_TRUE(UserDefaults(file).contains(Settings::Key::tavrinSet));
}
