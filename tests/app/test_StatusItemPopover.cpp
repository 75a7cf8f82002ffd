// The tray item's popover: its list of compact rows, shown once at a time, deaf to the manager
// while closed and refreshed when opened again, the row commands (the main window's),
// reordering that reaches the main window, the double click on its background, and the tray's
// clicks. The last test photographs it on a
// real X server.
#include "test_ApplicationLaunchSupport.h"

#include "PictureChecks.h"
#include "XvfbRerun.h"
#include "app/MainViewController.h"
#include "app/MainWindow.h"
#include "app/StatusItemPopover.h"
#include "app/StatusItemTray.h"
#include "app/StatusItemViewController.h"
#include "app/StatusItemVisualEffectView.h"
#include "app/TaskCommands.h"
#include "app/TaskTableCellView.h"
#include "app/TaskTableModel.h"
#include "app/TasksTableView.h"
#include "app/WindowController.h"
#include "desktop/SceneRegistry.h"
#include "platform/Localization.h"
#include "store/Settings.h"
#include "store/TasksController.h"
#include "store/TavrinTask.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// Two lists show the same tasks here, the main window's and the popover's, and both work on the
// shared manager. The tests act on one side and look at the other. Time and queued events move
// through the test clock, so effects are often read after a drain or an advance.
class StatusItemPopoverTest : public AppTest {
protected:
    void SetUp() override
    {
        Localization::setLanguage(QStringLiteral("en"));
        launch();
        auto content = std::make_unique<MainViewController>();
        // Ownership goes to the window controller below, so this pointer is valid for as long as
        // the controller keeps the content.
        main = content.get();
        // The view is fetched before the move. As an argument of the same call, content->view()
        // could be evaluated after content had been emptied.
        QWidget* view = content->view();
        app->windowController()->setContentViewController(std::move(content), view);
        // Stands for the tray icon's place at the top of the screen. The widget is never shown; it
        // supplies a position.
        anchor.setGeometry(200, 0, 24, 24);
    }
    void TearDown() override
    {
        // Closed while the application still exists, so an open popup does not reach into the next
        // test.
        if (popover())
            popover()->close();
        Localization::setLanguage(QString());
    }

    // Three tasks, listed as "Report", "Meetings", "Email".
    void makeTasks()
    {
        // The list runs against the second argument: the task made with 2 comes first. Hence
        // tasks().at(0) is "Report" and at(2) is "Email".
        makeTask(QStringLiteral("Email"), 0);
        makeTask(QStringLiteral("Meetings"), 1);
        makeTask(QStringLiteral("Report"), 2);
        main->refreshAll();
    }
    // Null when there is no application, which TearDown checks for. list() does not check and
    // needs an existing popover.
    StatusItemPopover* popover() const { return app ? app->statusItemPopover() : nullptr; }
    StatusItemViewController* list() const { return popover()->contentViewController(); }
    MainWindow* window() const { return app->windowController()->window(); }
    static int shownPopovers()
    {
        // All top-level widgets are searched, not just the popover the application knows, so a
        // stray second one would be counted.
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            shown += qobject_cast<StatusItemPopover*>(w) && w->isVisible();
        return shown;
    }
    static QStringList namesIn(TasksTableView& table)
    {
        QStringList names;
        for (int row = 0; row < table.numberOfRows(); ++row) {
            TaskTableCellView* cell = table.viewAtRow(row, true);
            // A row without a cell adds an empty string, so positions in the result still match
            // row numbers.
            names << (cell ? cell->textField()->text() : QString());
        }
        return names;
    }

    QWidget anchor;
    MainViewController* main = nullptr;
};

TEST_F(StatusItemPopoverTest, ShowingTwiceGivesOnePopoverAndNoSenderNone)
{
    ASSERT_NE(popover(), nullptr);
    app->showStatusItemPopover(nullptr);
    EXPECT_FALSE(popover()->isShown());

    app->showStatusItemPopover(&anchor);
    ASSERT_TRUE(popover()->isShown());
    const QRect first = popover()->geometry();
    app->showStatusItemPopover(&anchor);
    // Even a different anchor must not move a popover that is already open.
    app->showStatusItemPopover(window());
    EXPECT_EQ(shownPopovers(), 1);
    EXPECT_EQ(popover()->geometry(), first) << "a second call moves nothing";
    // The list's rows are the compact ones.
    ASSERT_TRUE(list()->isViewLoaded());
    EXPECT_TRUE(list()->taskTableModel()->isCompactOnly());
    // The mask keeps the window's type and drops the hint flags, which could otherwise make the
    // comparison fail.
    EXPECT_EQ(popover()->windowFlags() & Qt::WindowType_Mask, Qt::Popup);
}

TEST_F(StatusItemPopoverTest, WhileClosedItHearsNothingAndOpenedAgainItShowsTheState)
{
    makeTasks();
    auto& manager = TavrinManager::shared();
    const auto report = manager.tasks().at(0);
    const auto email = manager.tasks().at(2);
    manager.activate(report);
    clock.loop.drain();

    app->showStatusItemPopover(&anchor);
    EXPECT_TRUE(list()->isObservingManagerEvents());
    EXPECT_EQ(list()->taskNameLabel()->text(), QStringLiteral("Report"));
    popover()->close();
    EXPECT_FALSE(popover()->isShown());
    EXPECT_FALSE(list()->isObservingManagerEvents());
    EXPECT_FALSE(list()->isObservingShowTotalWorkedTime());
    const bool totalHidden = list()->totalAndSearchBackgroundView()->totalHidden();
    // The setting says "show" and the view says "hidden", so giving it the value of totalHidden
    // asks for the opposite of what is on screen. If the total is hidden, the setting becomes
    // true: the closed list stays hidden, and opening it must show the total.
    Settings::setShowTotalWorkedTime(totalHidden);
    EXPECT_EQ(list()->totalAndSearchBackgroundView()->totalHidden(), totalHidden)
        << "the closed list does not follow the setting";

    manager.activate(email);
    manager.renameTask(email, QStringLiteral("Inbox"));
    clock.loop.drain();
    // The main window is the control: it shows that the events did go out, so the silence of the
    // closed list means something.
    EXPECT_EQ(main->taskNameLabel()->text(), QStringLiteral("Inbox")) << "the main window hears";
    EXPECT_EQ(list()->taskNameLabel()->text(), QStringLiteral("Report")) << "the closed list not";

    app->showStatusItemPopover(&anchor);
    EXPECT_TRUE(list()->isObservingManagerEvents());
    EXPECT_TRUE(list()->isObservingShowTotalWorkedTime());
    EXPECT_EQ(list()->totalAndSearchBackgroundView()->totalHidden(), !totalHidden)
        << "opened, it shows the setting";
    Settings::setShowTotalWorkedTime(!totalHidden);
    EXPECT_EQ(list()->totalAndSearchBackgroundView()->totalHidden(), totalHidden)
        << "shown, it follows the setting";
    EXPECT_EQ(list()->taskNameLabel()->text(), QStringLiteral("Inbox"));
    EXPECT_EQ(namesIn(*list()->tasksTableView()),
        (QStringList {
            QStringLiteral("Report"), QStringLiteral("Meetings"), QStringLiteral("Inbox") }));
    // Shown, it follows again: one registration, one answer.
    manager.renameTask(report, QStringLiteral("Summary"));
    clock.loop.drain();
    EXPECT_EQ(namesIn(*list()->tasksTableView()).first(), QStringLiteral("Summary"));
}

TEST_F(StatusItemPopoverTest, RowActionsShowTheirImagesWithoutTitles)
{
    makeTasks();
    app->showStatusItemPopover(&anchor);
    TasksTableView& table = *list()->tasksTableView();
    for (RowActionEdge edge : { RowActionEdge::Leading, RowActionEdge::Trailing }) {
        const auto actions = list()->rowActions(table, 1, edge);
        // The main window's actions for the same row serve as the model: same number, same order,
        // same images. Only the titles differ.
        const auto inMain = main->rowActions(*main->tasksTableView(), 1, edge);
        ASSERT_FALSE(actions.empty());
        // Required before the loop, which uses one index for both lists.
        ASSERT_EQ(actions.size(), inMain.size());
        for (std::size_t i = 0; i < actions.size(); ++i) {
            EXPECT_TRUE(actions[i].title.isEmpty());
            EXPECT_FALSE(inMain[i].title.isEmpty());
            EXPECT_EQ(actions[i].imageName, inMain[i].imageName);
            EXPECT_TRUE(bool(actions[i].handler));
        }
    }
}

TEST_F(StatusItemPopoverTest, StartAndStopInARowStartAndPauseTheSession)
{
    makeTasks();
    auto& manager = TavrinManager::shared();
    const auto meetings = manager.tasks().at(1);
    app->showStatusItemPopover(&anchor);
    TasksTableView& table = *list()->tasksTableView();
    // The button is looked up afresh at each use, because the row's cell may be replaced when the
    // list refreshes and a kept pointer would then be stale.
    auto button = [&table] {
        TaskTableCellView* cell = table.viewAtRow(1, true);
        return cell ? cell->actionButton() : nullptr;
    };
    ASSERT_NE(button(), nullptr);

    QTest::mouseClick(button(), Qt::LeftButton);
    // The session runs on the test clock, so the state is read after that clock has moved, not
    // straight after the click.
    clock.loop.advance(0.5);
    clock.loop.advanceInSteps(2);
    EXPECT_EQ(manager.state(), TavrinWork::State::running);
    EXPECT_EQ(manager.activeTask(), meetings);
    ASSERT_NE(button(), nullptr);
    EXPECT_TRUE(button()->isChecked()) << "the row shows its running session";

    // The same button, now checked, pauses the session; it does not end it.
    QTest::mouseClick(button(), Qt::LeftButton);
    clock.loop.advance(1.1);
    clock.loop.drain();
    EXPECT_EQ(manager.state(), TavrinWork::State::paused);
}

TEST_F(StatusItemPopoverTest, DeleteInARowAsksWithoutBlockingAndSparesATaskGoneMeanwhile)
{
    makeTasks();
    auto& manager = TavrinManager::shared();
    const auto meetings = manager.tasks().at(1);
    app->showStatusItemPopover(&anchor);
    TasksTableView& table = *list()->tasksTableView();
    // Of the two trailing actions the second one deletes. The size is checked first because the
    // index relies on it.
    auto deleteRow = [&](int row) {
        const auto actions = list()->rowActions(table, row, RowActionEdge::Trailing);
        ASSERT_EQ(actions.size(), 2u);
        actions[1].handler();
    };

    deleteRow(1);
    ASSERT_EQ(presenter.alerts().size(), 1u);
    EXPECT_FALSE(presenter.alerts().back().blocking) << "the popover asks as the main window does";
    ASSERT_EQ(presenter.openAlerts(), 1);
    // Deleted elsewhere while the question is up: the answer finds nothing left to delete.
    manager.deleteTask(meetings);
    clock.loop.drain();
    ASSERT_EQ(manager.tasks().size(), 2u);
    // The answer comes for a task that is gone. The count must stay at 2, so the handler may
    // neither fail nor delete the task that has moved into row 1.
    presenter.finishAlert(TaskCommands::deleteIdentity());
    clock.loop.drain();
    EXPECT_EQ(manager.tasks().size(), 2u);

    // "Email", now the second row, goes once the answer is Delete.
    const auto email = manager.tasks().at(1);
    deleteRow(1);
    presenter.finishAlert(TaskCommands::deleteIdentity());
    clock.loop.drain();
    // The task is fetched before it is deleted, so it can still be asked about its state once the
    // list has dropped it.
    EXPECT_TRUE(email->isDeleted());
    EXPECT_EQ(manager.tasks().size(), 1u);
}

TEST_F(StatusItemPopoverTest, ReorderingInThePopoverReordersTheMainWindowAtOnce)
{
    makeTasks();
    window()->show();
    QApplication::processEvents();
    app->showStatusItemPopover(&anchor);
    TasksTableView& table = *list()->tasksTableView();
    const QStringList before
        = { QStringLiteral("Report"), QStringLiteral("Meetings"), QStringLiteral("Email") };
    ASSERT_EQ(namesIn(*main->tasksTableView()), before);

    // "Email" dragged to the top of the popover's list.
    std::unique_ptr<QMimeData> data(table.dragDataForRows({ 2 }));
    ASSERT_TRUE(data);
    TasksTableViewDelegate::DraggingInfo info { data.get(), true };
    // Dropping above row 0 puts the dragged task before the first one.
    ASSERT_TRUE(list()->acceptDrop(table, info, 0, TasksTableViewDelegate::DropOperation::Above));
    const QStringList after
        = { QStringLiteral("Email"), QStringLiteral("Report"), QStringLiteral("Meetings") };
    EXPECT_EQ(namesIn(table), after);
    // No event or clock step runs between the drop and this check, so the main list must have been
    // updated within acceptDrop().
    EXPECT_EQ(namesIn(*main->tasksTableView()), after);
}

TEST_F(StatusItemPopoverTest, DoubleClickOnTheBackgroundTogglesTheMainWindow)
{
    // Starting hidden makes the first toggle visible as a change.
    window()->hide();
    app->showStatusItemPopover(&anchor);
    StatusItemVisualEffectView* background = list()->statusItemVisualEffectView();
    ASSERT_NE(background, nullptr);
    // The header's margin takes no clicks: they reach the background through the list.
    QWidget* label = list()->view()->findChild<QWidget*>(QStringLiteral("header"));
    ASSERT_NE(label, nullptr);
    const QPoint inside(3, 3);
    // As the window system sends it: press, release, press and double click, release.
    auto doubleClick = [label, inside](Qt::KeyboardModifiers keys) {
        QTest::mouseDClick(label, Qt::LeftButton, keys, inside);
        QTest::mouseRelease(label, Qt::LeftButton, keys, inside);
    };

    QTest::mouseClick(label, Qt::LeftButton, {}, inside);
    EXPECT_FALSE(window()->isVisible()) << "a single click does nothing";
    doubleClick({});
    EXPECT_TRUE(window()->isVisible());

    window()->hide();
    // With two modifiers set, both have to be held: Shift alone must leave the window hidden.
    background->setModifierFlags(Qt::ShiftModifier | Qt::ControlModifier);
    doubleClick(Qt::ShiftModifier);
    EXPECT_FALSE(window()->isVisible()) << "Control is missing";
    doubleClick(Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(StatusItemPopoverTest, TheTrayOpensThePopoverAndTogglesTheMainWindow)
{
    app->createStatusItem();
    StatusItemTray* tray = app->statusItemTray();
    ASSERT_TRUE(tray && tray->exists());
    tray->showTasksAction()->trigger();
    EXPECT_TRUE(popover()->isShown());
    tray->showTasksAction()->trigger();
    EXPECT_EQ(shownPopovers(), 1);
    // The popup is put away before the main window's clicks are tried, so it does not stand in the
    // way of activation.
    popover()->close();

    window()->hide();
    emit tray->trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window()->isVisible());
    // What a click does depends on the window being active, and activation arrives from the
    // platform with a delay, so it is waited for. A hidden window is shown, an active one is
    // hidden.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window()));
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        GTEST_SKIP() << "the platform does not make the application active";
    emit tray->trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(window()->isVisible()) << "a click while the window is active hides it";
    emit tray->trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window()->isVisible());
}

// A valid QObject, but not the kind of controller the popover needs, so the scene can be made and
// still not be used.
class OtherScene : public QObject { };

TEST(StatusItemPopoverDeathTest, ASceneOfAnotherKindStops)
{
    // In this style the death test's child starts the test program anew instead of going on from a
    // bare fork, which matters in a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SceneRegistry::main().registerScene(StatusItemViewController::sceneIdentifier(),
                [] { return std::unique_ptr<QObject>(new OtherScene); });
            QuitRouter quit;
            ApplicationDelegate delegate(&quit);
        },
        "Can't instantiate the status item popover");
}

// The popover with a few tasks, photographed under Xvfb into artefacts/popover.png.
const char* childVariable = "VELMORA_PHOTOGRAPH_POPOVER";

// This function hides the global one of the same name, so the call inside needs the leading colons
// to reach it.
QString artefactPath()
{
    return ::artefactPath(QStringLiteral("popover.png"));
}

TEST_F(StatusItemPopoverTest, Screenshot)
{
    // The test runs itself again under a virtual X server. The outer run ends at Done or skips
    // when the tool is missing; the inner run takes the Child branch and goes on to the body
    // below. The name passed here has to match this test's own, or the inner run would not find
    // it.
    switch (runUnderXvfb(childVariable, QStringLiteral("640x560x24"),
        QStringLiteral("StatusItemPopoverTest.Screenshot"), artefactPath())) {
    case XvfbPart::Missing:
        GTEST_SKIP() << "needs xvfb-run";
    case XvfbPart::Done:
        return;
    case XvfbPart::Child:
        break;
    }

    // The last task made comes first in the list, so "Writing the report" is row 0 and is also the
    // active one. The others add a completed row and plain ones to the picture.
    makeTask(QStringLiteral("Plan the next release"), 0);
    auto review = makeTask(QStringLiteral("Code review"), 1);
    review->setComplete(true);
    makeTask(QStringLiteral("Client meetings"), 2);
    auto report = makeTask(QStringLiteral("Writing the report"), 3);
    report->setTaskDescription(QStringLiteral("Documentation"));
    TavrinManager::shared().activate(report);
    clock.loop.drain();
    // The whole screen is photographed, so the main window is taken out of the way.
    window()->hide();

    anchor.setGeometry(460, 0, 24, 24);
    app->showStatusItemPopover(&anchor);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover()));
    // About 0.4 seconds of real time, which lets the X server and the widgets finish drawing. The
    // test clock has no effect on that.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
    // Window 0 stands for the whole screen. The picture therefore shares its origin with the
    // screen coordinates used to find the labels below.
    const QPixmap shot = popover()->screen()->grabWindow(0);
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(artefactPath()).path()));
    EXPECT_TRUE(shot.save(artefactPath()));
    // What the picture shows: the active task's name in the header, a task's name in its row.
    const QImage picture = shot.toImage();
    // A share above zero just says that something is drawn where the name belongs; it does not
    // read the text.
    EXPECT_GT(inkShare(picture, screenRect(*list()->taskNameLabel())), 0.0);
    TaskTableCellView* row = list()->tasksTableView()->viewAtRow(0, false);
    ASSERT_NE(row, nullptr);
    EXPECT_GT(inkShare(picture, screenRect(*row->textField())), 0.0);
    // The popover sits under its anchor, inside the screen.
    EXPECT_GT(popover()->y(), 24);
}

} // namespace
