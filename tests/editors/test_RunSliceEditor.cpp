// The day dial as a view: the list of day groups and its selection, the day's slices, the
// header and the navigator with its menus, the running label and the running slice that grows
// at each tick, the Totals pop-up, the legend, the selected session, the delegate of a log,
// the popover it is shown in, and its fatal stops.
#include "DialTestSupport.h"

#include "editors/LegendaColorView.h"
#include "editors/RunSlices.h"
#include "editors/SessionColors.h"
#include "kit/MenuItem.h"
#include "kit/Popover.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fixture for the dial's tests. It adds a fixed language and locale to the shared setup, because
// the expectations compare whole English strings with dates such as "31 Dec 2023" in them, and it
// has helpers that read the navigator menus and the Totals pop-up as plain lists of titles.
class RunSliceEditorTest : public DialTest {
protected:
    void SetUp() override
    {
        DialTest::SetUp();
        Localization::setLanguage(QStringLiteral("en"));
        // The default locale holds for the whole process, so it is set before any dial is made and
        // put back to the C locale in TearDown, or later tests would format their dates the
        // British way.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        DialTest::TearDown();
    }
    // Sessions of the task on three days (two days ago, yesterday, today) and one of the other
    // task today.
    void threeDays()
    {
        // The clock stands at 18:00, after the last of these sessions, so each of them lies in the
        // past and none is running. Offsets count from a fixed today, 2 Jan 2024, which makes -2
        // the 31st of December.
        setNow(at(18));
        work(task, at(9, 0, -2), at(10, 0, -2));
        work(task, at(9, 0, -1), at(11, 0, -1));
        work(task, at(8), at(9));
        // The pause starts five minutes after the work ends. That gap belongs to no session, so
        // the task's total for today is 60 + 10 minutes, "1h 10m", and not the 1h 15m between the
        // first start and the last end.
        pause(task, at(9, 5), at(9, 15));
        work(other, at(10), at(11, 30));
    }
    QStringList menuTitles(NavigationDirection direction)
    {
        QMenu* menu = dial->navigationMenu(direction);
        // The menu is never popped up here, so the signal that Qt sends just before showing one is
        // emitted by hand. Items that are filled in at that moment are then there to be read, or
        // to be triggered by the caller afterwards.
        emit menu->aboutToShow();
        QStringList titles;
        for (QAction* action : menu->actions())
            titles << action->text();
        return titles;
    }
    QStringList totalsTitles()
    {
        QStringList titles;
        // The separator counts as an entry, so positions in this list are the pop-up's own
        // indexes: 0 to 2 for this task, 3 for the separator, 4 to 6 for this task plus the
        // others.
        for (int i = 0; i < dial->totalsPopup()->count(); ++i)
            titles << dial->totalsPopup()->itemText(i);
        return titles;
    }
};

TEST_F(RunSliceEditorTest, TodaysDialShowsTheLastDayWithEveryTasksSessions)
{
    threeDays();
    RunSliceEditor& d = open(groupsOf(task));
    ASSERT_EQ(d.groupsController().count(), 3);
    // Groups run from the oldest to the newest day, so index 2 of three is today, and a dial that
    // has just been opened starts there.
    EXPECT_EQ(d.groupsController().selectionIndex(), 2);
    EXPECT_EQ(d.selectedGroup()->date(), at(0));
    EXPECT_EQ(slicedRuns(), d.fatGroup()->runList());
    // Two sessions of the edited task and one of the other. The list of groups was asked for one
    // task, yet the slices cover all that was done that day.
    EXPECT_EQ(slicedRuns().size(), 3u);
    // The title names the first group's day, the header the shown one.
    EXPECT_EQ(d.title(), QStringLiteral("31 Dec 2023 - Edit sessions"));
    EXPECT_EQ(d.dateLabel()->text(), QStringLiteral("Today - Edit sessions"));
    EXPECT_TRUE(d.groupsNavigator()->isVisible());
    // Segment 0 goes back and segment 1 forward. On the last day there is something behind but
    // nothing ahead.
    EXPECT_TRUE(d.groupsNavigator()->isSegmentEnabled(0));
    EXPECT_FALSE(d.groupsNavigator()->isSegmentEnabled(1));
    EXPECT_FALSE(d.oneRunningLabel()->isVisible());
    EXPECT_TRUE(d.closeButton()->isVisible());
    EXPECT_EQ(d.closeButton()->text(), QStringLiteral("OK"));
    EXPECT_TRUE(d.totalsIcon()->isVisible());
    EXPECT_TRUE(d.totalsIcon()->isShowingImage());
    EXPECT_EQ(d.totalsIcon()->accessibleDescription(), QStringLiteral("Totals icon"));
    // The other task's session is pink and faded; the edited task's are in the session colours.
    const auto& slices = d.sliceEditor().slices();
    // Slices follow the start times: work at 8:00, the pause at 9:05, the other task's work at
    // 10:00. The second flag of the session gradient is what tells the pause from the work.
    EXPECT_EQ(slices[0]->gradient(), SessionColors::sessionGradient(false, false));
    EXPECT_EQ(slices[1]->gradient(), SessionColors::sessionGradient(false, true));
    EXPECT_EQ(slices[2]->gradient(), SessionColors::otherTaskGradient(true));
    // The dial spreads a day of 86400 seconds over 360 degrees, so this gap is half a second wide,
    // about 0.002 degrees.
    EXPECT_DOUBLE_EQ(d.sliceEditor().sliceGap(), 0.5 / 86400 * 360);
}

TEST_F(RunSliceEditorTest, TheNavigatorStepsBetweenTheDaysNearestFirst)
{
    threeDays();
    RunSliceEditor& d = open(groupsOf(task));
    d.groupsController().setSelectionIndex(1);
    EXPECT_EQ(d.dateLabel()->text(), QStringLiteral("Yesterday - Edit sessions"));
    EXPECT_TRUE(d.groupsNavigator()->isSegmentEnabled(0));
    EXPECT_TRUE(d.groupsNavigator()->isSegmentEnabled(1));
    // With the middle day selected each menu holds just the days on its own side, and the day
    // shown is in neither of them.
    EXPECT_EQ(
        menuTitles(NavigationDirection::back), QStringList { QStringLiteral("31 Dec 2023 (1h)") });
    EXPECT_EQ(menuTitles(NavigationDirection::forward),
        QStringList { QStringLiteral("2 Jan 2024 (1h 10m)") });
    EXPECT_EQ(slicedRuns().size(), 1u);

    // Choosing the back item shows the earlier day, redrawn.
    const int rebuilds = d.rebuildCount();
    // The items are those left by the menuTitles call above; this line does not fill the menu
    // again.
    QMenu* back = d.navigationMenu(NavigationDirection::back);
    back->actions().front()->trigger();
    EXPECT_EQ(d.groupsController().selectionIndex(), 0);
    EXPECT_GT(d.rebuildCount(), rebuilds);
    EXPECT_EQ(d.dateLabel()->text(), QStringLiteral("31 Dec 2023 - Edit sessions"));
    EXPECT_EQ(slicedRuns(), d.fatGroup()->runList());
    EXPECT_FALSE(d.groupsNavigator()->isSegmentEnabled(0));
    EXPECT_TRUE(menuTitles(NavigationDirection::back).isEmpty());

    // The segments go one day on or back.
    d.groupsNavigator()->performClick(1);
    EXPECT_EQ(d.groupsController().selectionIndex(), 1);
    d.groupsNavigator()->performClick(0);
    EXPECT_EQ(d.groupsController().selectionIndex(), 0);
    d.groupsNavigator()->performClick(0);
    EXPECT_EQ(d.groupsController().selectionIndex(), 0) << "a disabled segment does nothing";

    // The second item of the back menu is two days back.
    d.groupsController().setSelectionIndex(2);
    // Reading the titles first also refreshes the menu for the new selection, which the next line
    // needs before it can take the second item. The nearest day comes first, so item 0 is
    // yesterday and item 1 is 31 December.
    ASSERT_EQ(menuTitles(NavigationDirection::back).size(), 2);
    d.navigationMenu(NavigationDirection::back)->actions()[1]->trigger();
    EXPECT_EQ(d.groupsController().selectionIndex(), 0);
}

TEST_F(RunSliceEditorTest, ANewListKeepsTheDayAsFarFromTheEndAndOneDayHasNoNavigator)
{
    threeDays();
    RunSliceEditor& d = open(groupsOf(task));
    d.groupsController().setSelectionIndex(1);
    work(task, at(9, 0, 1), at(10, 0, 1));
    setNow(at(12, 0, 1));
    d.setRepresentedObject(groupsOf(task, std::nullopt));
    EXPECT_EQ(d.groupsController().count(), 4);
    // The distance from the end is kept, not the date. Index 1 of three was one before the last,
    // and one before the last of four is index 2, so the dial moves from 1 January to 2 January.
    EXPECT_EQ(d.groupsController().selectionIndex(), 2);
    EXPECT_EQ(d.selectedGroup()->date(), at(0));

    dial.reset();
    window.reset();
    auto fresh = makeTask(QStringLiteral("Fresh"), 3);
    RunSliceEditor& single = open(groupsOf(fresh));
    EXPECT_EQ(single.groupsController().count(), 1);
    EXPECT_FALSE(single.groupsNavigator()->isVisible());
    // A task without sessions shows today with the other tasks' sessions.
    EXPECT_EQ(single.selectedGroup()->date(), at(0, 0, 1));
    // The one slice is the 9:00 to 10:00 session added for tomorrow above. It belongs to the first
    // task, which counts as another task for this dial.
    EXPECT_EQ(slicedRuns().size(), 1u);
}

TEST_F(RunSliceEditorTest, ARunningSessionIsNamedAndItsSliceGrowsAtEachTickWithoutARebuild)
{
    setNow(at(10));
    const auto live = running(task, at(9));
    const auto foreign = running(other, at(7));
    RunSliceEditor& d = open(groupsOf(task));
    EXPECT_TRUE(d.oneRunningLabel()->isVisible());
    // The first running session of the day, of any task: the other task's, which started first.
    EXPECT_EQ(d.oneRunningLabel()->text(), QStringLiteral("A work session is running"));
    const SlicePtr slice = d.sliceOfRun(*foreign);
    ASSERT_TRUE(slice);
    // An hour is 15 degrees, and a running session ends at the present time: 10:00 gives 10 × 15 =
    // 150, and an hour later 11 × 15 = 165.
    EXPECT_DOUBLE_EQ(slice->end(), 150);
    const int rebuilds = d.rebuildCount();
    setNow(at(11));
    // The slice is checked straight after this call, with nothing in between to let queued events
    // run, so the dial has to handle the tick while the event is being posted.
    manager->postEvent(TavrinManager::Event::timerFired(1800, 3600));
    EXPECT_DOUBLE_EQ(slice->end(), 165);
    EXPECT_EQ(d.rebuildCount(), rebuilds) << "only the running slice moves";
    // The pointer was taken before the tick. Finding the same one in front shows that the slice
    // was changed in place, and it is in front because its session started first, at 7:00.
    EXPECT_EQ(d.sliceEditor().slices().front(), slice) << "the same slice, not a new one";
    // It keeps the pink of another task's session.
    EXPECT_EQ(slice->gradient(), SessionColors::otherTaskGradient(true));
    (void)live;
}

TEST_F(RunSliceEditorTest, TheTotalsPopUpOffersTheDaysTotalsAndRecountsWhenItOpens)
{
    setNow(at(10));
    work(task, at(8), at(9));
    RunSliceEditor& d = open(groupsOf(task));
    // No other task has a session on this day, so the pop-up stops after the three totals of this
    // task, without a separator.
    EXPECT_EQ(totalsTitles(),
        (QStringList { QStringLiteral("Day activity on this task: 1h"),
            QStringLiteral("Worked on this task: 1h"),
            QStringLiteral("Breaks on this task: none") }));
    EXPECT_EQ(d.totalsPopup()->currentIndex(), 0);
    EXPECT_EQ(d.runSliceTotal(),
        RunSliceTotal(RunSliceTotal::Task::Current, RunSliceTotal::Activity::All));

    const auto live = running(task, at(9, 30));
    running(other, at(9, 45));
    d.setRepresentedObject(groupsOf(task));
    drain();
    EXPECT_EQ(d.totalsPopup()->count(), 7) << "three, a separator and the three of every task";
    // One finished hour plus the running session from 9:30 to 10:00 makes 1h 30m.
    EXPECT_EQ(d.totalsPopup()->currentText(), QStringLiteral("Day activity on this task: 1h 30m"));
    setNow(at(10, 30));
    EXPECT_EQ(d.totalsPopup()->currentText(), QStringLiteral("Day activity on this task: 1h 30m"))
        << "not recounted while closed";
    // Opening the pop-up is what brings the recount. It is closed again at once, and the new texts
    // stay: at 10:30 this task has 1h + 1h = 2h, and the other task adds 45 minutes since 9:45,
    // which gives 2h 45m.
    d.totalsPopup()->showPopup();
    d.totalsPopup()->hidePopup();
    EXPECT_EQ(totalsTitles()[0], QStringLiteral("Day activity on this task: 2h"));
    EXPECT_EQ(totalsTitles()[6], QStringLiteral("Breaks on this task plus other tasks: none"));
    EXPECT_EQ(totalsTitles()[5], QStringLiteral("Worked on this task plus other tasks: 2h 45m"));

    // Choosing an item shows its total.
    d.totalsPopup()->choose(5);
    EXPECT_EQ(
        d.runSliceTotal(), RunSliceTotal(RunSliceTotal::Task::All, RunSliceTotal::Activity::Work));
    (void)live;
}

TEST_F(RunSliceEditorTest, TheLegendShowsOnlyTheRowsTheDayNeeds)
{
    setNow(at(12));
    work(task, at(8), at(9));
    RunSliceEditor& d = open(groupsOf(task));
    EXPECT_TRUE(d.workLegendaStackView()->isVisible());
    EXPECT_FALSE(d.breakLegendaStackView()->isVisible());
    EXPECT_FALSE(d.otherWorkLegendaStackView()->isVisible());
    work(other, at(10), at(11));
    pause(task, at(9), at(9, 10));
    // The new sessions reach the dial through a newly built list of groups. The pause calls for
    // the break row and the other task's work for the pink one.
    d.setRepresentedObject(groupsOf(task));
    EXPECT_TRUE(d.breakLegendaStackView()->isVisible());
    EXPECT_TRUE(d.otherWorkLegendaStackView()->isVisible());
    // The legend uses the same gradients as the slices, so a colour changed for one has to change
    // for the other as well.
    EXPECT_EQ(d.breakLegenda()->gradient(), SessionColors::sessionGradient(false, true));
    EXPECT_EQ(d.otherWorkLegenda()->gradient(), SessionColors::otherTaskGradient(true));
    EXPECT_EQ(d.workLegenda()->gradient(), SessionColors::sessionGradient(false, false));
}

TEST_F(RunSliceEditorTest, SelectingASessionShowsItsPlaceAndADeletedOneLeavesTheMessage)
{
    setNow(at(12));
    const auto own = work(task, at(8), at(9));
    const auto foreign = work(other, at(10), at(11));
    RunSliceEditor& d = open(groupsOf(task));
    EXPECT_TRUE(d.tavrinRunEditorMessageView()->isVisible());
    EXPECT_FALSE(d.tavrinRunEditorContainer()->isVisible());

    // The refusal leaves the selection empty instead of raising an error, so the message stays
    // until a session of the edited task is chosen.
    d.sliceEditor().setSelectedSlice(d.sliceOfRun(*foreign));
    EXPECT_EQ(d.sliceEditor().selectedSlice(), nullptr) << "another task's session is not selected";
    d.sliceEditor().setSelectedSlice(d.sliceOfRun(*own));
    EXPECT_EQ(d.selectedRun(), own);
    EXPECT_TRUE(d.tavrinRunEditorContainer()->isVisible());
    EXPECT_FALSE(d.tavrinRunEditorMessageView()->isVisible());
    EXPECT_FALSE(d.sliceEditor().backgroundImage().isNull());
    EXPECT_EQ(d.sliceEditor().backgroundImageTint(), SessionColors::selectedSessionTint(false));
    EXPECT_EQ(d.handlesForSlice(d.sliceEditor(), d.sliceOfRun(*own)), Slice::HandleSet::all());

    // A rebuild keeps the selection on the new slice of the same session.
    d.rebuildDayView();
    EXPECT_EQ(d.selectedRun(), own);
    // Rebuilding makes new slices, so the selected one is checked through the session it stands
    // for and not against an old slice pointer. The assertion comes first because the next line
    // dereferences it.
    ASSERT_TRUE(d.sliceEditor().selectedSlice());
    EXPECT_EQ(runOfSlice(*d.sliceEditor().selectedSlice()), own);

    // Once the session is deleted the rebuild finds no slice to give the selection back to. The
    // dial then drops it, and the message returns while the background image goes.
    context().deleteObject(own);
    d.rebuildDayView();
    EXPECT_EQ(d.selectedRun(), nullptr);
    EXPECT_TRUE(d.tavrinRunEditorMessageView()->isVisible());
    EXPECT_TRUE(d.sliceEditor().backgroundImage().isNull());
}

// A log as the dial's delegate: it follows the selection and gives it back at each rebuild.
class FakeLog : public RunGroupEditorDelegate {
public:
    std::shared_ptr<TavrinRun> selectedRun() const override { return selected; }
    void setSelectedRun(const std::shared_ptr<TavrinRun>& run) override
    {
        selected = run;
        // Counts the calls made by the dial. A test that writes to the selected field directly
        // leaves the count alone, so the two ways of changing the selection can be told apart.
        ++selections;
    }
    // Adding and deleting do nothing, and their callbacks are never called, so a test that waits
    // for one of them needs another delegate.
    void addSessions(bool, Date, Date, const std::shared_ptr<TavrinTask>&, EventSender,
        std::function<void(const std::shared_ptr<TavrinRun>&)>) override
    {
    }
    void deleteRuns(RunList, EventSender, std::function<void()>) override { }
    std::shared_ptr<TavrinRun> selected;
    int selections = 0;
};

TEST_F(RunSliceEditorTest, ALogAsDelegateFollowsTheSelectionAndGivesItBack)
{
    setNow(at(12));
    const auto first = work(task, at(8), at(9));
    const auto second = work(task, at(10), at(11));
    FakeLog log;
    dial = std::make_unique<RunSliceEditor>();
    // The dial is built by hand here so that the delegate is in place before the first list of
    // groups arrives.
    dial->setDelegate(&log);
    const RunGroupList groups = groupsOf(task);
    // Just the last day is handed over, as a list of one, which is why the navigator is hidden
    // below.
    dial->setRepresentedObject(RunGroupList { groups.back() });
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(dial->view());
    // Qt reports a widget as visible only when its window is shown too. Without this line the
    // navigator would count as hidden whatever the dial did.
    window->show();
    EXPECT_FALSE(dial->groupsNavigator()->isVisible());
    dial->sliceEditor().setSelectedSlice(dial->sliceOfRun(*first));
    EXPECT_EQ(log.selected, first);
    // The log changes its mind without telling the dial, which learns of it at the next rebuild by
    // asking for the selected session.
    log.selected = second;
    const int selections = log.selections;
    dial->rebuildDayView();
    EXPECT_EQ(dial->selectedRun(), second);
    EXPECT_EQ(runOfSlice(*dial->sliceEditor().selectedSlice()), second);
    EXPECT_EQ(log.selections, selections) << "the dial does not report the log's own choice";
}

TEST_F(RunSliceEditorTest, ChangesByOthersRefreshTheTotalsAndItsOwnAreIgnored)
{
    setNow(at(12));
    const auto own = work(task, at(8), at(9));
    RunSliceEditor& d = open(groupsOf(task));
    EXPECT_EQ(d.totalsPopup()->currentText(), QStringLiteral("Day activity on this task: 1h"));
    // Changing the end does not by itself refresh the total. The two events that follow carry the
    // same change and differ only in their sender.
    own->setEnd(at(9, 30));
    // With the dial itself as sender the event is passed over, and the total stays at 1h although
    // the session now lasts 1h 30m.
    manager->postEvent(TavrinManager::Event::runModified(own, &d));
    EXPECT_EQ(d.totalsPopup()->currentText(), QStringLiteral("Day activity on this task: 1h"));
    // A null sender is not the dial, so this time the total is counted again from 8:00 to 9:30.
    manager->postEvent(TavrinManager::Event::runModified(own, nullptr));
    EXPECT_EQ(d.totalsPopup()->currentText(), QStringLiteral("Day activity on this task: 1h 30m"));
}

TEST_F(RunSliceEditorTest, InAPopoverReturnClosesItAndTheDialStopsListening)
{
    setNow(at(12));
    work(task, at(8), at(9));
    auto made = std::make_unique<RunSliceEditor>();
    made->setRepresentedObject(groupsOf(task));
    // Ownership moves to the popover on the next line. A QPointer follows the dial without owning
    // it and turns null when it is destroyed, which is checked at the end.
    QPointer<RunSliceEditor> d = made.get();
    QPointer<Popover> popover
        = RunSliceEditor::presentInPopover(std::move(made), QRect(100, 100, 20, 20));
    ASSERT_TRUE(popover && popover->isShown());
    EXPECT_EQ(popover->windowTitle(), QStringLiteral("Today - Edit sessions"));
    // Taken while the popover is open, as a figure to compare with: others may be listening too,
    // so the test looks for a drop of one and not for zero.
    const int observers
        = NotificationCenter::defaultCenter().observerCount(TavrinManager::notificationName());
    // To the popover's focus widget, the dial.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
    EXPECT_FALSE(popover->isShown());
    // The dial has to stop listening when the popover closes, not when it is destroyed: the
    // deferred deletion is carried out only on the next line.
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(TavrinManager::notificationName()),
        observers - 1);
    // No event loop runs in the test, so objects waiting for deleteLater would stay alive. Sending
    // the deferred deletions by hand lets both pointers turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popover);
    EXPECT_FALSE(d) << "the popover takes its dial with it";
}

TEST(RunSliceEditorDeathTest, AListWithoutGroupsOrNoSelectionStops)
{
    // This style runs the test program again for each death check instead of going on from a plain
    // fork, which matters when the process may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(RunSliceEditor().setRepresentedObject(RunGroupList {}),
        "RunSliceEditor represented object is expected to be a RunGroup array with at least one "
        "object");
    // A value of the wrong type stops with the same message as an empty list, so the start of the
    // text is enough to match.
    EXPECT_DEATH(RunSliceEditor().setRepresentedObject(std::any(42)),
        "RunSliceEditor represented object is expected");
    // A dial that was never given its groups has no selection, and asking for the selected group
    // is then fatal instead of returning null.
    EXPECT_DEATH((void)RunSliceEditor().selectedGroup(), "invalid selection in groups controller");
}

} // namespace
