// The three filter menus in the application's main window: the search field's, the toolbar
// pop-up's and the main menu's submenu tagged 101 always show the same choice.
#include "test_ApplicationLaunchSupport.h"

#include "app/MainMenu.h"
#include "app/MainViewController.h"
#include "app/MainWindow.h"
#include "app/TaskFilterMenus.h"
#include "app/TaskSearchField.h"
#include "app/TasksTableView.h"
#include "app/WindowController.h"
#include "desktop/ActionRouter.h"
#include "desktop/MenuBarModel.h"
#include "store/TaskFilter.h"
#include "store/TavrinTask.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

namespace {

// Starts the application and puts a list the test can reach into its main window. A test makes one
// choice in one menu and then compares the stored tag, the rows, the search field and the checked
// items of the other menus. In these tests tag 1 is All, 2 is In Progress and 3 is Completed.
class TaskFilterMainWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        // Comes first, as the shared manager and the window used below belong to the launched
        // application.
        launch();
        TavrinManager& manager = TavrinManager::shared();
        // One open and one completed task let the row count tell a filtered list from a full one:
        // All lists two, the other filters one each.
        manager.newTask()->setName(QStringLiteral("Open"));
        auto done = manager.newTask();
        done->setName(QStringLiteral("Done"));
        done->setComplete(true);
        clock.loop.drain();
    }
    // The list as main() puts it in the window; with `toolbar`, a filter pop-up like the
    // toolbar's, with items tagged as the filters.
    void openList(bool toolbar)
    {
        if (toolbar) {
            // The pop-up belongs to the window, which deletes it. It is handed to the window
            // controller before the list is created, so the list finds it from the start.
            popUp = new QToolButton(window());
            auto* menu = new QMenu(popUp);
            for (const TaskFilter filter : TaskFilter::allCases()) {
                QAction* item = menu->addAction(filter.title());
                // The tag in the item's data is what ties it to a filter; checked() reads the same
                // data back.
                item->setData(filter.tag());
                item->setCheckable(true);
            }
            popUp->setMenu(menu);
            app->windowController()->setToolbarFilterItem(popUp);
        } else {
            // Clears the toolbar item outright, so that the list is created with no pop-up to
            // find.
            app->windowController()->setToolbarFilterItem(nullptr);
        }
        auto content = std::make_unique<MainViewController>();
        // Both raw pointers are taken before the move. Afterwards the window controller owns the
        // content, and since C++ does not fix the order of arguments, calling content->view()
        // inside that call could meet an empty pointer. The list pointer is good for as long as
        // the window keeps this content.
        list = content.get();
        QWidget* view = content->view();
        app->windowController()->setContentViewController(std::move(content), view);
        window()->show();
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        list->tasksTableView()->setFocus();
        QApplication::processEvents();
    }
    MainWindow* window() { return app->windowController()->window(); }
    // The item of the main menu's filter submenu with `title`, as the window's menu bar
    // shows it.
    QAction* menuBarFilterItem(const QString& title)
    {
        // findChildren() searches all levels, so a submenu inside another menu is found too. The
        // menu's title is checked first, which passes over items with the same text in other
        // menus. Null when there is no such item.
        for (QMenu* menu : window()->menuBar()->findChildren<QMenu*>()) {
            if (menu->title() != QStringLiteral("Filter Tasks"))
                continue;
            for (QAction* item : menu->actions())
                if (item->text() == title)
                    return item;
        }
        return nullptr;
    }
    // Takes the items and not a menu, because the main menu's items come as a plain collection
    // from TaskFilterMenus.
    static std::vector<int> checked(const QList<QAction*>& items)
    {
        std::vector<int> tags;
        for (QAction* item : items)
            if (item->isChecked())
                tags.push_back(item->data().toInt());
        return tags;
    }
    std::vector<int> mainMenuChecked()
    {
        const auto items = TaskFilterMenus::mainMenuFilterItems();
        return checked(QList<QAction*>(items.begin(), items.end()));
    }

    MainViewController* list = nullptr;
    // Stays null after openList(false).
    QToolButton* popUp = nullptr;
};

TEST_F(TaskFilterMainWindowTest, AllIsCheckedInTheThreeMenusAtFirst)
{
    openList(true);
    EXPECT_EQ(list->tasksTableView()->numberOfRows(), 2);
    EXPECT_EQ(checked(list->filterMenus()->searchMenu()->actions()), std::vector<int> { 1 });
    EXPECT_EQ(checked(popUp->menu()->actions()), std::vector<int> { 1 });
    // For the same choice the pop-up shows the filter's own title, "All", while the search field
    // shows "Filter".
    EXPECT_EQ(popUp->text(), QStringLiteral("All"));
    EXPECT_EQ(mainMenuChecked(), std::vector<int> { 1 });
    EXPECT_EQ(list->searchField()->placeholderText(), QStringLiteral("Filter"));
    EXPECT_EQ(TaskFilterMenus::mainMenuFilterItems().size(), 3u);
}

TEST_F(TaskFilterMainWindowTest, CompletedFromTheMainMenuIsCheckedEverywhere)
{
    openList(true);
    QAction* completed = menuBarFilterItem(QStringLiteral("Completed"));
    ASSERT_NE(completed, nullptr);
    // A disabled QAction ignores trigger(). Checking the validation first makes a refused command
    // fail here and not later as a list that did not change.
    ASSERT_TRUE(app->router().validate(completed));
    completed->trigger();
    clock.loop.drain();

    // The choice was made in the main menu alone, so the stored tag, the single row left ("Done"),
    // the two other menus and the search field all have to follow from it.
    EXPECT_EQ(UserDefaults::standard().integerForKey(TaskFilter::filterTagKey), 3);
    EXPECT_EQ(list->tasksTableView()->numberOfRows(), 1);
    EXPECT_EQ(checked(list->filterMenus()->searchMenu()->actions()), std::vector<int> { 3 });
    EXPECT_EQ(checked(popUp->menu()->actions()), std::vector<int> { 3 });
    EXPECT_EQ(mainMenuChecked(), std::vector<int> { 3 });
    EXPECT_EQ(popUp->text(), QStringLiteral("Completed"));
    EXPECT_EQ(list->searchField()->placeholderText(), QStringLiteral("Completed"));
    EXPECT_TRUE(list->searchField()->filterState());
}

// Without a toolbar pop-up the main menu still follows the choice.
TEST_F(TaskFilterMainWindowTest, TheMainMenuFollowsAlsoWithoutAToolbarPopUp)
{
    openList(false);
    EXPECT_EQ(TaskFilterMenus::toolbarFilterPopUp(), nullptr);
    // Looked up by tag in the search field's menu, so here the choice starts from the list and has
    // to reach the main menu.
    QAction* inProgress = nullptr;
    for (QAction* item : list->filterMenus()->searchMenu()->actions())
        if (item->data().toInt() == TaskFilter::InProgress)
            inProgress = item;
    ASSERT_NE(inProgress, nullptr);
    inProgress->trigger();
    // Checked right after trigger(), without draining the loop: the main menu's mark and the rows
    // change within the call.
    EXPECT_EQ(mainMenuChecked(), std::vector<int> { 2 });
    EXPECT_EQ(list->tasksTableView()->numberOfRows(), 1);
}

} // namespace
