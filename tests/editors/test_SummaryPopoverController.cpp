// The day dial's summary popover: the six totals of the shown day, the radios that choose the
// dial's total and follow its choice, the totals icon that opens it, and its fatal stops.
#include "Artefacts.h"
#include "DialTestSupport.h"

#include "editors/SummaryPopoverController.h"
#include "kit/Popover.h"

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// Totals in failures read as their three parts.
inline void PrintTo(const RunSliceTotal& total, std::ostream* os)
{
    *os << "(task " << int(total.task()) << ", current " << int(total.currentActivity()) << ", all "
        << int(total.allActivity()) << ')';
}

namespace {

using Task = RunSliceTotal::Task;
using Activity = RunSliceTotal::Activity;

class SummaryPopoverTest : public DialTest {
protected:
    void SetUp() override
    {
        DialTest::SetUp();
        Localization::setLanguage(QStringLiteral("en"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void TearDown() override
    {
        summaryWindow.reset();
        summary.reset();
        QLocale::setDefault(QLocale::c());
        DialTest::TearDown();
    }
    // A work hour and a 10 min break of the task today, half an hour of the other task, and a
    // work hour of the task yesterday that must not count.
    void aDay()
    {
        setNow(at(18));
        work(task, at(9, 0, -1), at(10, 0, -1));
        work(task, at(8), at(9));
        pause(task, at(9, 5), at(9, 15));
        work(other, at(10), at(10, 30));
    }
    SummaryPopoverController& openSummary(RunSliceEditor& d)
    {
        summary = std::make_unique<SummaryPopoverController>();
        summary->setRepresentedObject(&d);
        summaryWindow = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(summaryWindow.get());
        layout->addWidget(summary->view());
        summaryWindow->show();
        QApplication::processEvents();
        return *summary;
    }
    // On the radio's circle: a radio answers clicks on its circle and label only.
    static void click(QRadioButton* radio)
    {
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    }
    static double seconds(const QLabel* field)
    {
        return SummaryPopoverController::timeValue(field).value_or(-99);
    }
    static std::vector<bool> states(const std::array<QRadioButton*, 3>& radios, bool enabled)
    {
        std::vector<bool> out;
        for (QRadioButton* radio : radios)
            out.push_back(enabled ? radio->isEnabled() : radio->isChecked());
        return out;
    }
    std::array<QRadioButton*, 3> currentRadios() const
    {
        return { summary->currentTaskAllActivityRadio(), summary->currentTaskWorkActivityRadio(),
            summary->currentTaskBreakActivityRadio() };
    }
    std::array<QRadioButton*, 3> allRadios() const
    {
        return { summary->allTasksAllActivityRadio(), summary->allTasksWorkActivityRadio(),
            summary->allTasksBreakActivityRadio() };
    }

    std::unique_ptr<SummaryPopoverController> summary;
    std::unique_ptr<QWidget> summaryWindow;
};

TEST_F(SummaryPopoverTest, AWorkGroupOfOneTaskShowsItsOwnSumAndTheDaysSumsOfItsTask)
{
    aDay();
    // The task's work sessions of today only, as the log hands a filtered day to the dial.
    auto group
        = std::make_shared<RunGroup>(at(0), RunList { task->sortedRuns()[1] }, task, Mode::Work);
    // A group that lists an hour of work though the task worked 70 minutes in all: the work
    // field is the group's own sum, the others come from the day.
    RunSliceEditor& d = open(RunGroupList { group });
    SummaryPopoverController& s = openSummary(d);
    EXPECT_EQ(seconds(s.currentTaskWorkActivityTime()), 3600);
    EXPECT_EQ(seconds(s.currentTaskAllActivityTime()), 3600 + 600);
    EXPECT_EQ(seconds(s.currentTaskBreakActivityTime()), 600);
    EXPECT_EQ(seconds(s.allTasksAllActivityTime()), 3600 + 600 + 1800);
    EXPECT_EQ(seconds(s.allTasksWorkActivityTime()), 3600 + 1800);
    EXPECT_EQ(seconds(s.allTasksBreakActivityTime()), 600);
    EXPECT_EQ(s.currentTaskWorkActivityTime()->text(), QStringLiteral("1h"));
    EXPECT_EQ(s.allTasksAllActivityTime()->text(), QStringLiteral("1h 40m"));

    // The dial's default total of a work group: this task's work, shown as chosen.
    EXPECT_EQ(s.task(), Task::Current);
    EXPECT_TRUE(s.currentTaskRadioButton()->isChecked());
    EXPECT_FALSE(s.allTasksRadioButton()->isChecked());
    EXPECT_EQ(states(currentRadios(), false), (std::vector<bool> { false, true, false }));
    EXPECT_EQ(states(currentRadios(), true), (std::vector<bool> { true, true, true }));
    EXPECT_EQ(states(allRadios(), true), (std::vector<bool> { false, false, false }));
}

TEST_F(SummaryPopoverTest, AGroupWithoutTaskLeavesTheOtherCurrentTaskFieldsAsTheyWere)
{
    aDay();
    auto group = std::make_shared<RunGroup>(at(0), task->sortedRuns(), nullptr, Mode::Break);
    RunSliceEditor& d = open(RunGroupList { group });
    summary = std::make_unique<SummaryPopoverController>();
    summary->setRepresentedObject(&d);
    summary->view();
    // The break field is the group's own sum (every run it holds, whatever their kind).
    EXPECT_EQ(seconds(summary->currentTaskBreakActivityTime()), 3600 + 3600 + 600);
    EXPECT_FALSE(SummaryPopoverController::timeValue(summary->currentTaskAllActivityTime()));
    EXPECT_FALSE(SummaryPopoverController::timeValue(summary->currentTaskWorkActivityTime()));
    summary->currentTaskAllActivityTime()->setText(QStringLiteral("kept"));
    summary->showTotals(d);
    EXPECT_EQ(summary->currentTaskAllActivityTime()->text(), QStringLiteral("kept"));
}

TEST_F(SummaryPopoverTest, ARunningSessionCountsWithItsTimeSoFar)
{
    setNow(at(10));
    work(task, at(8), at(9));
    running(task, at(9, 30));
    RunSliceEditor& d = open(groupsOf(task));
    SummaryPopoverController& s = openSummary(d);
    EXPECT_EQ(seconds(s.currentTaskAllActivityTime()), 3600 + 1800);
    EXPECT_EQ(seconds(s.allTasksWorkActivityTime()), 3600 + 1800);
}

TEST_F(SummaryPopoverTest, ChoosingAllTasksDisablesThisTasksRadiosAndEnablesTheOthers)
{
    aDay();
    RunSliceEditor& d = open(groupsOf(task));
    SummaryPopoverController& s = openSummary(d);
    // The stored activity of all tasks: breaks, chosen while that side was shown.
    click(s.allTasksRadioButton());
    click(s.allTasksBreakActivityRadio());
    EXPECT_EQ(d.runSliceTotal(), RunSliceTotal(Task::All, Activity::All, Activity::Break));
    click(s.currentTaskRadioButton());
    EXPECT_EQ(s.task(), Task::Current);
    EXPECT_EQ(states(allRadios(), true), (std::vector<bool> { false, false, false }));
    EXPECT_EQ(states(allRadios(), false), (std::vector<bool> { false, false, false }));
    EXPECT_EQ(d.runSliceTotal(), RunSliceTotal(Task::Current, Activity::All, Activity::Break));

    click(s.allTasksRadioButton());
    EXPECT_EQ(s.task(), Task::All);
    EXPECT_TRUE(s.allTasksRadioButton()->isChecked());
    EXPECT_FALSE(s.currentTaskRadioButton()->isChecked());
    EXPECT_EQ(states(currentRadios(), true), (std::vector<bool> { false, false, false }));
    EXPECT_EQ(states(currentRadios(), false), (std::vector<bool> { false, false, false }));
    EXPECT_EQ(states(allRadios(), true), (std::vector<bool> { true, true, true }));
    EXPECT_EQ(states(allRadios(), false), (std::vector<bool> { false, false, true }));
    EXPECT_EQ(*s.activityTag(Task::All), Activity::Break);
    EXPECT_EQ(d.runSliceTotal(), RunSliceTotal(Task::All, Activity::All, Activity::Break));
    // The dial's pop-up shows the chosen total.
    EXPECT_EQ(d.totalsPopup()->currentText(),
        QStringLiteral("Breaks on this task plus other tasks: 10m"));
}

TEST_F(SummaryPopoverTest, AnActivityRadioChoosesTheTotalOfItsSideAlone)
{
    aDay();
    RunSliceEditor& d = open(groupsOf(task));
    SummaryPopoverController& s = openSummary(d);
    ASSERT_EQ(d.runSliceTotal(), RunSliceTotal(Task::Current, Activity::All));
    click(s.currentTaskBreakActivityRadio());
    EXPECT_EQ(states(currentRadios(), false), (std::vector<bool> { false, false, true }));
    EXPECT_EQ(d.runSliceTotal(), RunSliceTotal(Task::Current, Activity::Break, Activity::All));
    // A click on the chosen radio keeps it chosen.
    click(s.currentTaskBreakActivityRadio());
    EXPECT_TRUE(s.currentTaskBreakActivityRadio()->isChecked());
    EXPECT_EQ(d.totalsPopup()->currentText(), QStringLiteral("Breaks on this task: 10m"));
}

TEST_F(SummaryPopoverTest, ADialShowingAllTasksOpensWithThatSideChosen)
{
    aDay();
    RunSliceEditor& d = open(groupsOf(task));
    d.setRunSliceTotal(RunSliceTotal(Task::All, Activity::Break, Activity::Work));
    SummaryPopoverController& s = openSummary(d);
    EXPECT_TRUE(s.allTasksRadioButton()->isChecked());
    EXPECT_FALSE(s.currentTaskRadioButton()->isChecked());
    EXPECT_EQ(states(allRadios(), true), (std::vector<bool> { true, true, true }));
    EXPECT_EQ(states(allRadios(), false), (std::vector<bool> { false, true, false }));
    EXPECT_EQ(states(currentRadios(), true), (std::vector<bool> { false, false, false }));
    EXPECT_EQ(d.runSliceTotal(), RunSliceTotal(Task::All, Activity::Break, Activity::Work));
}

TEST_F(SummaryPopoverTest, TheTotalsIconOpensTheSummaryBesideItAndAButtonSenderGoesOff)
{
    aDay();
    RunSliceEditor& d = open(groupsOf(task));
    QWidget* icon = d.totalsIcon();
    ASSERT_TRUE(icon->isVisible());
    QTest::mouseClick(icon, Qt::LeftButton);
    auto* popover = window->findChild<Popover*>(QStringLiteral("summaryPopover"));
    if (!popover) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("summaryPopover") && top->isVisible())
                popover = qobject_cast<Popover*>(top);
    }
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isShown());
    auto* shown = qobject_cast<SummaryPopoverController*>(popover->contentViewController());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->runSliceEditor(), &d);
    EXPECT_EQ(shown->sender(), icon);
    EXPECT_EQ(seconds(shown->allTasksAllActivityTime()), 3600 + 600 + 1800);

    // Photographed for a person to look at; a chosen radio and the field texts are drawn.
    const QImage picture = popover->grab().toImage();
    EXPECT_TRUE(picture.save(artefactPath(QStringLiteral("summary-popover.png"))));
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (QColor(picture.pixel(x, y)).lightness() < 100)
                ++dark;
    EXPECT_GT(dark, 200);
    popover->close();
    QApplication::processEvents();

    // A button that opened it is switched off when it closes.
    QPushButton button;
    button.setCheckable(true);
    button.setChecked(true);
    Popover* second = SummaryPopoverController::presentForDial(d, &button);
    second->close();
    QApplication::processEvents();
    EXPECT_FALSE(button.isChecked());
}

using SummaryPopoverDeathTest = SummaryPopoverTest;

TEST_F(SummaryPopoverDeathTest, BrokenContractsStopWithTheirMessages)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(SummaryPopoverController().setRepresentedObject(std::any(42)),
        "not the expected RunSliceEditor object");
    EXPECT_DEATH(SummaryPopoverController().setRepresentedObject(std::any()),
        "not the expected RunSliceEditor object");
    EXPECT_DEATH(SummaryPopoverController().setRepresentedObject(
                     std::any(static_cast<RunSliceEditor*>(nullptr))),
        "not the expected RunSliceEditor object");
    aDay();
    RunSliceEditor& d = open(groupsOf(task));
    SummaryPopoverController& s = openSummary(d);
    QObject badTask;
    badTask.setProperty("tag", 2);
    EXPECT_DEATH(s.taskRadioAction(&badTask), "incorrect tag in task radio button");
    QObject badActivity;
    badActivity.setProperty("tag", 3);
    EXPECT_DEATH(s.activityRadioAction(&badActivity), "incorrect tag in activity radio button");
    s.allTasksBreakActivityRadio()->setProperty("tag", 3);
    EXPECT_DEATH(click(s.allTasksRadioButton()), "incorrect tag in activity radio button");
}

} // namespace
