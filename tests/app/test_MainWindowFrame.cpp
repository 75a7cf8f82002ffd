// The main window's frame: the split view of two fixed panes, the toolbar separator that
// follows the divider, the split view controller passing commands on to the list, and the
// toolbar's filter pop-up. The last test photographs the whole window on a real X server.
#include "test_ApplicationLaunchSupport.h"

#include "PictureChecks.h"
#include "XvfbRerun.h"
#include "app/MainViewController.h"
#include "app/MainViewSplitViewController.h"
#include "app/MainWindow.h"
#include "app/TaskTableCellView.h"
#include "app/TasksTableView.h"
#include "app/TrackingSeparatorToolbarItem.h"
#include "app/WindowController.h"
#include "app/WorkBreakCircles.h"
#include "desktop/ActionRouter.h"
#include "desktop/CommandHandlers.h"
#include "kit/PopUpButton.h"
#include "platform/Localization.h"
#include "store/TaskFilter.h"
#include "store/TasksController.h"
#include "store/TavrinTask.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <QToolBar>

namespace {

// A list controller that counts the one command it answers.
class ListDouble : public QObject, public CommandHandlers {
public:
    ListDouble()
    {
        on(QStringLiteral("filterMenuAction:"), [this](QObject* sender) {
            ++performed;
            // The parameter hides the member of the same name, so the member is reached through
            // this.
            this->sender = sender;
        });
    }
    int performed = 0;
    QObject* sender = nullptr;
};

// A bare main window with the split view installed, without the application around it. The toolbar
// items are plain actions whose object names serve as identifiers. Without a toolbar, installIn()
// has to provide one, which toolbarIdentifiers() then reads from the split controller.
struct Frame {
    explicit Frame(const QStringList& toolbarItems = {}, bool withToolbar = true)
    {
        if (withToolbar) {
            auto* toolbar = new QToolBar(&window);
            window.addToolBar(toolbar);
            for (const QString& id : toolbarItems)
                toolbar->addAction(id)->setObjectName(id);
        }
        left = new QWidget;
        // The fixed width is what holds the divider in place; the tests below expect the sidebar
        // at exactly 200.
        left->setFixedWidth(200);
        right = new QWidget;
        split.installIn(window, left, right);
    }
    QStringList toolbarIdentifiers() const
    {
        // The order of the actions is the order on screen, so comparing the lists also checks
        // positions.
        QStringList ids;
        for (QAction* action : split.toolbar()->actions())
            ids << action->objectName();
        return ids;
    }
    void show()
    {
        window.resize(700, 400);
        window.show();
        // Sizes and positions are only final once the window is on screen; the events processed
        // after it let the layout finish.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
    }

    QMainWindow window;
    // The list is declared before the split controller that points to it, so it is built first and
    // destroyed last.
    ListDouble list;
    MainViewSplitViewController split { &list };
    QWidget* left = nullptr;
    QWidget* right = nullptr;
};

const QString separator = MainViewSplitViewController::separatorIdentifier();
const QString show = MainViewSplitViewController::showToolbarItemIdentifier();

// One row of the table: the toolbar before and after the split view is installed. The label
// becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct ToolbarCase {
    const char* label;
    bool withToolbar;
    QStringList before;
    QStringList after;
};

class SeparatorPlace : public ::testing::TestWithParam<ToolbarCase> { };

TEST_P(SeparatorPlace, GoesAfterShowToolbarItemOrFirst)
{
    Frame frame(GetParam().before, GetParam().withToolbar);
    EXPECT_EQ(frame.toolbarIdentifiers(), GetParam().after);
    ASSERT_NE(frame.split.itemForItemIdentifier(separator), nullptr);
    // An unknown identifier gives null and must not create an item.
    EXPECT_EQ(frame.split.itemForItemIdentifier(QStringLiteral("Other")), nullptr);
    // Exactly one toolbar is left in every case: an existing one is used, and one is added only
    // where there was none.
    EXPECT_EQ(frame.window.findChildren<QToolBar*>().size(), 1);
    EXPECT_TRUE(frame.split.toolbarDefaultItemIdentifiers().isEmpty());
    EXPECT_TRUE(frame.split.toolbarAllowedItemIdentifiers().isEmpty());
}

// The separator goes right after the first show item: A, show becomes A, show, separator, and with
// two show items the second plays no part. Without a show item it goes to the front, so A, B
// becomes separator, A, B.
INSTANTIATE_TEST_SUITE_P(Table, SeparatorPlace,
    ::testing::Values(ToolbarCase { "NoToolbar", false, {}, { separator } },
        ToolbarCase { "EmptyToolbar", true, {}, { separator } },
        ToolbarCase { "NoShowItem", true, { QStringLiteral("A"), QStringLiteral("B") },
            { separator, QStringLiteral("A"), QStringLiteral("B") } },
        ToolbarCase { "ShowItemFirst", true, { show, QStringLiteral("B") },
            { show, separator, QStringLiteral("B") } },
        ToolbarCase { "ShowItemLast", true, { QStringLiteral("A"), show },
            { QStringLiteral("A"), show, separator } },
        ToolbarCase { "FirstOfTwoShowItems", true, { show, QStringLiteral("B"), show },
            { show, separator, QStringLiteral("B"), show } }),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MainWindowFrame, TheDividerTakesNoDragAndTheSidebarDoesNotCollapse)
{
    Frame frame;
    frame.show();
    QSplitter* split = frame.split.splitView();
    ASSERT_EQ(frame.window.centralWidget(), split);
    EXPECT_EQ(frame.split.sidebar(), frame.left);
    EXPECT_EQ(frame.split.contentPane(), frame.right);
    EXPECT_FALSE(split->isCollapsible(0));
    EXPECT_FALSE(split->isCollapsible(1));
    const QList<int> sizes = split->sizes();
    EXPECT_EQ(sizes.first(), 200);

    // Handle 1 is the one between the two panes; a splitter also has a handle 0, which is always
    // hidden.
    QSplitterHandle* handle = split->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(120, 0));
    QTest::mouseMove(handle, grip + QPoint(240, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(240, 0));
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // The drag to the left would leave the sidebar 200 - 190 = 10 pixels wide if the divider gave
    // way; the earlier one to the right would have widened it by 240.
    QTest::mouseMove(handle, grip - QPoint(190, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(190, 0));
    EXPECT_EQ(split->sizes(), sizes);

    // Even asked outright, the sidebar keeps its width.
    split->setSizes({ 0, 700 });
    EXPECT_EQ(split->sizes().first(), 200);
    EXPECT_TRUE(frame.left->isVisible());
    // A wider window widens the content only.
    frame.window.resize(900, 400);
    QApplication::processEvents();
    // Of the growth from 700 to 900 nothing goes to the sidebar, so the content takes all 200
    // pixels.
    EXPECT_EQ(split->sizes().first(), 200);
}

TEST(MainWindowFrame, TheSeparatorFollowsTheDivider)
{
    Frame frame({ show, QStringLiteral("B") });
    frame.show();
    TrackingSeparatorToolbarItem* item = frame.split.itemForItemIdentifier(separator);
    ASSERT_NE(item, nullptr);
    QApplication::processEvents();
    // The rule is the item's rightmost pixel, counted in the window's coordinates: an item 60 wide
    // that starts at 140 has it at 140 + 59 = 199.
    auto ruleX = [&] { return item->mapTo(&frame.window, QPoint(item->width() - 1, 0)).x(); };
    EXPECT_EQ(ruleX(), item->dividerX());
    // Resizing lays out the toolbar and the panes again, so the item has to find the divider anew;
    // the first check alone would also pass for a width set once.
    frame.window.resize(500, 400);
    QApplication::processEvents();
    EXPECT_EQ(ruleX(), item->dividerX());
}

TEST(MainWindowFrame, CommandsReachingTheSplitViewAreCarriedOutByTheList)
{
    Frame frame;
    ActionRouter router;
    router.addCommand({ QStringLiteral("filterMenuAction:"), QStringLiteral("Filter") });
    frame.show();
    // From the content pane up: the pane answers nothing, the split view's controller passes
    // it on.
    EXPECT_TRUE(router.canHandle(QStringLiteral("filterMenuAction:"), frame.right));
    // The second argument is the sender and the third the widget where the search starts. They
    // differ on purpose, so that the check below shows the sender arriving unchanged.
    EXPECT_TRUE(router.send(QStringLiteral("filterMenuAction:"), &frame.window, frame.right));
    EXPECT_EQ(frame.list.performed, 1);
    EXPECT_EQ(frame.list.sender, &frame.window);
    // The split controller claims only what its list answers. If it claimed everything, commands
    // meant for the window or the application would end here.
    EXPECT_FALSE(frame.split.handlesCommand(QStringLiteral("saveAction:")));
    EXPECT_FALSE(router.send(QStringLiteral("saveAction:"), nullptr, frame.right));
}

TEST(MainWindowFrameDeathTest, BrokenContractsStop)
{
    // In this style the child starts the test program afresh and does not merely fork it, which
    // matters because a fork copies only the calling thread and Qt may have started others.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            QMainWindow window;
            MainViewSplitViewController split(nullptr);
            split.installIn(window, nullptr, new QWidget);
        },
        "The main view has no left pane view");
    // The list is destroyed after the installation, while the split controller still refers to it.
    // Asking for a command must then stop with the message and not follow a dead pointer.
    EXPECT_DEATH(
        {
            QMainWindow window;
            auto list = std::make_unique<ListDouble>();
            MainViewSplitViewController split(list.get());
            split.installIn(window, new QWidget, new QWidget);
            list.reset();
            split.handlesCommand(QStringLiteral("filterMenuAction:"));
        },
        "The split view controller has lost its view controller");
}

// The real main window, as main() builds it.
class MainWindowFrameTest : public AppTest {
protected:
    void SetUp() override
    {
        // The language is set before launch(), so that texts built during the launch are already
        // in English; the test below looks for "Completed" and "In Progress".
        Localization::setLanguage(QStringLiteral("en"));
        launch();
    }
    void TearDown() override { Localization::setLanguage(QString()); }
    void openList()
    {
        auto content = std::make_unique<MainViewController>();
        list = content.get();
        // The view is fetched on a line of its own, before the controller is moved from. Inside
        // the call the order of the arguments is not fixed, and the pointer could already be
        // empty.
        QWidget* view = content->view();
        app->windowController()->setContentViewController(std::move(content), view);
        window()->show();
        window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window()));
        QApplication::processEvents();
    }
    MainWindow* window() { return app->windowController()->window(); }
    WindowController& controller() { return *app->windowController(); }

    MainViewController* list = nullptr;
};

TEST_F(MainWindowFrameTest, TheHeaderIsTheSidebarAndTheListTheContent)
{
    openList();
    MainViewSplitViewController* split = controller().splitViewController();
    ASSERT_NE(split, nullptr);
    // The window's content controller is now the split controller wrapped around the list, so code
    // that wants the list itself has to ask for listController().
    EXPECT_EQ(controller().contentViewController(), split);
    EXPECT_EQ(split->viewController(), list);
    EXPECT_EQ(controller().listController(), list);
    EXPECT_EQ(window()->contentView(), split->splitView());
    EXPECT_TRUE(split->sidebar()->isAncestorOf(list->circles()));
    EXPECT_TRUE(split->sidebar()->isAncestorOf(list->taskNameLabel()));
    EXPECT_TRUE(split->contentPane()->isAncestorOf(list->tasksTableView()));
    EXPECT_TRUE(list->circles()->isVisible());
    EXPECT_TRUE(list->tasksTableView()->isVisible());
    // The separator sits right after the filter pop-up, the new task's button over the list.
    QStringList ids;
    for (QAction* action : controller().toolbar()->actions())
        ids << action->objectName();
    EXPECT_EQ(ids,
        (QStringList { WindowController::sessionSettingsItemIdentifier(), show, separator,
            WindowController::newTaskItemIdentifier() }));
}

TEST_F(MainWindowFrameTest, TheToolbarFilterSendsItsChoiceToTheList)
{
    makeTask(QStringLiteral("Open"), 1);
    makeTask(QStringLiteral("Done"), 0)->setComplete(true);
    openList();
    auto* popUp = dynamic_cast<PopUpButton*>(controller().toolbarFilterItem());
    ASSERT_NE(popUp, nullptr);
    ASSERT_EQ(popUp->count(), 3);
    for (int i = 0; i < 3; ++i) {
        // Tags start at 1 while rows start at 0: row 0 is "All" with tag 1, row 2 is "Completed"
        // with tag 3. The stored values checked below are these tags.
        EXPECT_EQ(popUp->itemTag(i), i + 1);
        EXPECT_EQ(popUp->itemText(i), TaskFilter(TaskFilter::Value(i + 1)).title());
    }
    EXPECT_EQ(popUp->itemText(1), QStringLiteral("In Progress"));
    // Without a focus policy the pop-up leaves the focus where it was, so a command still starts
    // from the list.
    EXPECT_EQ(popUp->focusPolicy(), Qt::NoFocus);
    const int all = list->tasksTableView()->numberOfRows();
    ASSERT_EQ(all, 2);

    // Whether the focus is in the list or nowhere in the content, the choice reaches it.
    list->tasksTableView()->setFocus();
    popUp->choose(popUp->findText(QStringLiteral("Completed")));
    // The choice takes effect through the test's own loop, so it is drained before the stored tag
    // and the rows are read.
    clock.loop.drain();
    EXPECT_EQ(UserDefaults::standard().integerForKey(TaskFilter::filterTagKey), 3);
    EXPECT_EQ(list->tasksTableView()->numberOfRows(), 1);
    // The second choice is made with no focused widget, so the command cannot start from the list
    // and has to find it another way.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    popUp->choose(popUp->findText(QStringLiteral("All")));
    clock.loop.drain();
    EXPECT_EQ(UserDefaults::standard().integerForKey(TaskFilter::filterTagKey), 1);
    EXPECT_EQ(list->tasksTableView()->numberOfRows(), all);
}

// The whole main window with a few tasks, photographed under Xvfb into
// artefacts/main-window-frame.png.
const char* childVariable = "VELMORA_PHOTOGRAPH_MAIN_WINDOW";

QString artefactPath()
{
    // The leading :: calls the shared helper. Without it the name would mean this function, which
    // takes no argument, and the call would not compile.
    return ::artefactPath(QStringLiteral("main-window-frame.png"));
}

TEST_F(MainWindowFrameTest, Screenshot)
{
    // The test runs twice. The outer process starts itself again under Xvfb and returns at Done;
    // only the child goes on to the picture. Without xvfb-run there is no screen to photograph, so
    // the test is skipped.
    switch (runUnderXvfb(childVariable, QStringLiteral("800x640x24"),
        QStringLiteral("MainWindowFrameTest.Screenshot"), artefactPath())) {
    case XvfbPart::Missing:
        GTEST_SKIP() << "needs xvfb-run";
    case XvfbPart::Done:
        return;
    case XvfbPart::Child:
        break;
    }

    makeTask(QStringLiteral("Email"), 0);
    auto done = makeTask(QStringLiteral("Fix the login page"), 1);
    done->setComplete(true);
    done->setTaskDescription(QStringLiteral("Support"));
    makeTask(QStringLiteral("Plan the next release"), 2)
        ->setTaskDescription(QStringLiteral("Planning"));
    makeTask(QStringLiteral("Client meetings"), 3)->setTaskDescription(QStringLiteral("Meeting"));
    auto report = makeTask(QStringLiteral("Writing the report"), 4);
    report->setTaskDescription(QStringLiteral("Documentation"));
    TavrinManager::shared().activate(report);
    // Tasks and activation are settled before the list opens, so the window is built with the
    // final state and needs no later update for the picture.
    clock.loop.drain();
    openList();
    // At the origin, widget positions on the screen are easy to find in the picture, which covers
    // the whole 800 by 640 screen.
    window()->move(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    // Twenty rounds of 20 ms give the window at least 400 ms to paint; being exposed does not yet
    // mean that all of it has been drawn.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
    // Window 0 stands for the whole screen, so the picture shows what the X server really displays
    // and not what the widgets would draw into a buffer.
    const QPixmap shot = window()->screen()->grabWindow(0);
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(artefactPath()).path()));
    EXPECT_TRUE(shot.save(artefactPath()));
    // What the picture shows: the active task's name in the header, a task's name in its row.
    const QImage picture = shot.toImage();
    // Any ink at all in the label's area is enough: this catches a blank header without depending
    // on fonts or exact pixels.
    EXPECT_GT(inkShare(picture, screenRect(*list->taskNameLabel())), 0.0);
    TaskTableCellView* row = list->tasksTableView()->viewAtRow(0, false);
    ASSERT_NE(row, nullptr);
    EXPECT_GT(inkShare(picture, screenRect(*row->textField())), 0.0);
}

} // namespace
