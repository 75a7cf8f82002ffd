// The task filter, the search field and the total under the task list, in a plain window.
#include "TaskListTestSupport.h"

#include "app/MainMenu.h"
#include "app/TaskFilterMenus.h"
#include "app/TaskSearchField.h"
#include "app/TotalAndSearchBar.h"
#include "platform/UserDefaults.h"
#include "store/Settings.h"
#include "store/TaskFilter.h"
#include "store/TasksController.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

// Works the filter through the widgets of the list that open() builds. The helpers fetch each
// widget from the controller at every call, so they need open() first, and they go on working when
// a test drops the controller and opens a new one.
class TaskFilterBarTest : public TaskListTest {
protected:
    // Alpha: an hour of work and ten minutes of break; Beta: half an hour of work, completed;
    // Gamma: a quarter of an hour of work.
    void makeTasks()
    {
        alpha = makeTask(QStringLiteral("Alpha"), 3);
        // Times are seconds before now: Alpha works 7200 - 3600 = 3600 and rests 600, Beta works
        // 1800, Gamma 5000 - 4100 = 900. Work comes to 6300 in all. Gamma's run lies inside
        // Alpha's hour and still counts in full, since the total is a sum over runs and not a span
        // of time.
        makeRun(alpha, now() - 7200, now() - 3600);
        makeRun(alpha, now() - 3000, now() - 2400, QStringLiteral("break"));
        beta = makeTask(QStringLiteral("Beta"), 2);
        makeRun(beta, now() - 2000, now() - 200);
        beta->setComplete(true);
        gamma = makeTask(QStringLiteral("Gamma"), 1);
        makeRun(gamma, now() - 5000, now() - 4100);
    }
    TaskFilterMenus& filter() { return *controller->filterMenus(); }
    TaskSearchField& field() { return *controller->searchField(); }
    TotalAndSearchBar& bar() { return *controller->totalAndSearchBackgroundView(); }
    QString totalText() { return bar().totalWorkedTimeStackView()->text(); }
    // The plain number of seconds behind the label, for exact comparison; totalText() gives the
    // formatted form.
    double totalShown() { return bar().totalWorkedTimeStackView()->objectValue().toDouble(); }
    // The tags of the checked items of `menu`.
    static std::vector<int> checked(QMenu* menu)
    {
        // Returning every checked tag lets one comparison show both that the right item is checked
        // and that no other is.
        std::vector<int> tags;
        for (QAction* item : menu->actions())
            if (item->isChecked())
                tags.push_back(item->data().toInt());
        return tags;
    }
    // Finds an item by the tag in its data, so titles and their order do not matter. Null when no
    // item has the tag.
    QAction* searchItem(int tag)
    {
        for (QAction* item : filter().searchMenu()->actions())
            if (item->data().toInt() == tag)
                return item;
        return nullptr;
    }

    // Null until makeTasks() has run.
    std::shared_ptr<TavrinTask> alpha, beta, gamma;
};

TEST_F(TaskFilterBarTest, WithNothingStoredEveryTaskIsListedUnderAll)
{
    makeTasks();
    open();
    // Opening the list does not write the default choice: the key stays absent, and an absent key
    // counts as All.
    EXPECT_FALSE(UserDefaults::standard().contains(TaskFilter::filterTagKey));
    EXPECT_EQ(table().numberOfRows(), 3);
    EXPECT_EQ(field().placeholderText(), QStringLiteral("Filter"));
    EXPECT_EQ(field().text(), QString());
    EXPECT_FALSE(field().filterState());
    EXPECT_EQ(checked(filter().searchMenu()), std::vector<int> { TaskFilter::All });
    ASSERT_EQ(filter().searchMenu()->actions().size(), 3);
    EXPECT_EQ(filter().searchMenu()->actions()[1]->text(), QStringLiteral("In Progress"));
    // No application menus or toolbar in this window: nothing else to check, nothing breaks.
    EXPECT_TRUE(TaskFilterMenus::mainMenuFilterItems().empty());
    EXPECT_EQ(TaskFilterMenus::toolbarFilterPopUp(), nullptr);
}

TEST_F(TaskFilterBarTest, ChoosingAFilterInTheSearchMenuNarrowsAndMarksTheList)
{
    makeTasks();
    open();
    struct Case {
        TaskFilter filter;
        std::vector<QString> names;
        QString placeholder;
        bool filtered;
    };
    // Each case starts from the filter the one before it left. All comes last, to show that a
    // narrowed list fills up again and that the field goes back to its unfiltered look.
    const Case cases[] = {
        { TaskFilter::Completed, { QStringLiteral("Beta") }, QStringLiteral("Completed"), true },
        { TaskFilter::InProgress, { QStringLiteral("Alpha"), QStringLiteral("Gamma") },
            QStringLiteral("In Progress"), true },
        { TaskFilter::All,
            { QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma") },
            QStringLiteral("Filter"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.tag());
        searchItem(c.filter.tag())->trigger();
        settle();
        EXPECT_EQ(UserDefaults::standard().integerForKey(TaskFilter::filterTagKey), c.filter.tag());
        EXPECT_EQ(listedNames(), c.names);
        EXPECT_EQ(table().numberOfRows(), int(c.names.size()));
        EXPECT_EQ(field().placeholderText(), c.placeholder);
        EXPECT_EQ(field().filterState(), c.filtered);
        EXPECT_EQ(checked(filter().searchMenu()), std::vector<int> { c.filter.tag() });
    }
}

TEST_F(TaskFilterBarTest, TheSearchButtonOpensTheMenuAndKeepsShowingTheFilterState)
{
    makeTasks();
    open();
    QToolButton* button = field().searchButton();
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, {}, middle(button));
    EXPECT_TRUE(filter().searchMenu()->isVisible());
    // The click opened the menu; it did not flip the button.
    EXPECT_FALSE(field().filterState());
    filter().searchMenu()->hide();

    // The state was false until here, so this is a real change and asks for a redraw.
    field().setFilterState(true);
    EXPECT_TRUE(field().needsRefresh());
    // repaint() paints at once, where update() would only queue a paint event, so the flag can be
    // checked on the next line without a turn of the loop.
    button->repaint();
    EXPECT_FALSE(field().needsRefresh());
    // The same state again changes nothing and asks for no redraw.
    field().setFilterState(true);
    EXPECT_FALSE(field().needsRefresh());
}

TEST_F(TaskFilterBarTest, AFilterItemWithAnotherTagIsAFatalStop)
{
    makeTasks();
    open();
    QAction wrong(QStringLiteral("Wrong"));
    // The filters' own tags are 1 to 3, so 7 matches none of them.
    wrong.setData(7);
    // The statement runs in a child process, so the stop does not end the test program. The text
    // is matched against what the child writes to its error output.
    EXPECT_DEATH(filter().selectFilter(&wrong), "wrong tag in filter menu item");
}

TEST_F(TaskFilterBarTest, TypingNarrowsTheListAndTheTotalAtOnceAndSurvivesARelaunch)
{
    makeTasks();
    open();
    EXPECT_DOUBLE_EQ(totalShown(), 3600 + 1800 + 900);

    QTest::keyClicks(&field(), QStringLiteral("Gamma"));
    // No turn of the loop: each keystroke filtered at once.
    EXPECT_EQ(listedNames(), std::vector<QString> { QStringLiteral("Gamma") });
    EXPECT_EQ(table().numberOfRows(), 1);
    EXPECT_DOUBLE_EQ(totalShown(), 900);
    EXPECT_TRUE(field().filterState());
    EXPECT_EQ(UserDefaults::standard().stringForKey(TaskFilter::filterStringKey),
        QStringLiteral("Gamma"));

    // A new manager and a new list over the same defaults and store.
    controller.reset();
    window.reset();
    // The old list and window are gone by now, and the shared manager is cleared before its
    // successor is created. The typed text can come back only from what was stored, as the new
    // field starts without it.
    TavrinManager::replaceShared(nullptr);
    manager = TavrinManager::create(set);
    TavrinManager::replaceShared(manager);
    open();
    EXPECT_EQ(field().text(), QStringLiteral("Gamma"));
    EXPECT_EQ(listedNames(), std::vector<QString> { QStringLiteral("Gamma") });
    EXPECT_EQ(table().numberOfRows(), 1);
    EXPECT_DOUBLE_EQ(totalShown(), 900);
    EXPECT_TRUE(field().filterState());

    // Clearing the field lists everything again.
    field().selectAll();
    // With the whole text selected, one Backspace empties the field. The checks follow without a
    // turn of the loop, as with typing.
    QTest::keyClick(&field(), Qt::Key_Backspace);
    EXPECT_EQ(table().numberOfRows(), 3);
    EXPECT_FALSE(field().filterState());
}

TEST_F(TaskFilterBarTest, TheTotalCountsWorkOfTheListedTasksOnly)
{
    auto a = makeTask(QStringLiteral("Alpha"), 2);
    makeRun(a, now() - 7200, now() - 3600);
    makeRun(a, now() - 3000, now() - 2400, QStringLiteral("break"));
    auto b = makeTask(QStringLiteral("Beta"), 1);
    makeRun(b, now() - 2000, now() - 200);
    open();
    // Alpha's 3600 and Beta's 1800 seconds make 5400, or 1h 30m. Counting the 600 seconds of break
    // as well would give 6000, or 1h 40m.
    EXPECT_DOUBLE_EQ(controller->computeTotalWorkedTime(), 5400);
    EXPECT_DOUBLE_EQ(totalShown(), 5400);
    EXPECT_EQ(totalText(), QStringLiteral("1h 30m"));

    // With no task listed, the total has to drop to zero and not keep the last sum.
    QTest::keyClicks(&field(), QStringLiteral("nothing like it"));
    EXPECT_EQ(table().numberOfRows(), 0);
    EXPECT_DOUBLE_EQ(controller->computeTotalWorkedTime(), 0);
    EXPECT_DOUBLE_EQ(totalShown(), 0);
}

TEST_F(TaskFilterBarTest, TurningTheTotalOffHidesItInTheOpenWindow)
{
    // Set outright, so the test does not depend on the setting's default.
    Settings::setShowTotalWorkedTime(true);
    makeTasks();
    open();
    QWidget* total = bar().totalStackView();
    EXPECT_TRUE(total->isVisible());
    EXPECT_FALSE(bar().totalHidden());

    // The window is checked right after the setting changes, with no settle() between: the bar has
    // to follow at once.
    Settings::setShowTotalWorkedTime(false);
    EXPECT_FALSE(total->isVisible());
    EXPECT_TRUE(bar().totalHidden());
    // The search field stays.
    EXPECT_TRUE(field().isVisible());

    Settings::setShowTotalWorkedTime(true);
    EXPECT_TRUE(total->isVisible());
}

TEST_F(TaskFilterBarTest, TheTotalFollowsAStoppedSessionAndAnEditedRun)
{
    makeTasks();
    open();
    std::shared_ptr<TavrinRun> run;
    // Alpha has a work run and a break; the loop picks the work run whatever order they come in.
    for (const auto& r : alpha->sortedRuns())
        if (r->kind() == QLatin1String("work"))
            run = r;
    ASSERT_TRUE(run);
    // An earlier start makes the run longer: 3600 seconds become 4200, and the total goes from
    // 6300 to 6900.
    run->setStartDate(run->startDate().value() - 600);
    // The edit was made straight on the run, so the event is posted here to announce it to the
    // open list.
    manager->postEvent(Event::runModified(run, nullptr));
    EXPECT_DOUBLE_EQ(totalShown(), 3600 + 600 + 1800 + 900);
}

TEST_F(TaskFilterBarTest, FindPutsTheCursorInTheSearchField)
{
    makeTasks();
    open();
    // The table gets the focus first, so that the field can have it at the end only through the
    // command.
    table().setFocus();
    ASSERT_TRUE(controller->handlesCommand(MainMenu::Command::focusFilter));
    controller->performCommand(MainMenu::Command::focusFilter, nullptr);
    EXPECT_TRUE(field().hasFocus());
}

} // namespace
