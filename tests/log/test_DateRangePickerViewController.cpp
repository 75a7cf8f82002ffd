// The date-range popover: the preset buttons and the calendar write the log's choice at once
// through the binder (update, then set), OK keeps it, Cancel puts back the first one, and the
// popover can be torn off.
#include "RecordingBinder.h"
#include "TestSupport.h"

#include "kit/DateRangePicker.h"
#include "kit/Popover.h"
#include "kit/SwitchStackView.h"
#include "log/DateRangePickerViewController.h"

#include <QDate>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Runs the popover's controller against a recording binder, with the clock held at noon so that
// relative presets have exact dates. A test opens the controller alone with open() or in a popover
// with present(); both put the starting choice into the recorder before the controller gets its
// binder, and both set picker, which the button helpers read. The test then clicks presets or
// picks days and compares recorder.calls, where order matters, or the last value written. Deletion
// of a closed popover is deferred, so tests that close one send the posted deletes themselves.
constexpr double day = 86400;
constexpr Date noon = 1768478400; // Thursday 2026-01-15 12:00 UTC
// Midnight at the start of that day: 1768478400 - 43200 = 1768435200. Expected ranges are whole
// days counted from here.
constexpr Date today = noon - 12 * 3600;

using Recorder = RecordingBinder<PresetRange>;

// The controller belongs either to this fixture (open) or to the popover (present), so tests
// common to both go through picker. Members are destroyed in reverse order, so a controller from
// open() goes before the recorder whose binder it was given.
class DateRangePickerTest : public ::testing::Test {
protected:
    void open(PresetRange start)
    {
        // The value has to be in place before the binder is handed over, because the controller
        // takes its first choice from it. A second call in one test replaces the controller but
        // keeps the recorder and the calls it has collected.
        recorder.value = start;
        controller = std::make_unique<DateRangePickerViewController>();
        controller->setRepresentedObject(recorder.binder());
        controller->view()->show();
        picker = controller.get();
    }
    // Shown in a popover of its own, as the log does.
    Popover* present(PresetRange start)
    {
        recorder.value = start;
        auto owned = std::make_unique<DateRangePickerViewController>();
        // Taken before the move below, which leaves owned empty. From then on picker is borrowed
        // and must not be used once the popover's deferred delete has run.
        picker = owned.get();
        picker->setRepresentedObject(recorder.binder());
        return DateRangePickerViewController::presentInPopover(
            std::move(owned), QRect(200, 100, 20, 20));
    }
    QPushButton* presetButton(int tag)
    {
        // Buttons are found by tag, not by position. The result is null when no button has the
        // tag, or when the one that has it is not a QPushButton.
        for (QAbstractButton* button : picker->presetRangeSwitch()->buttons())
            if (SwitchStackView::tag(button) == tag)
                return qobject_cast<QPushButton*>(button);
        return nullptr;
    }
    void click(int tag)
    {
        QPushButton* button = presetButton(tag);
        // A failed assertion leaves only this helper. The calling test goes on, and a missing
        // button then also shows up in its later expectations.
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Declared first, so the clock is already at noon when the recorder and the controller are
    // made, and is the last member to be destroyed.
    ScopedVirtualLoop clock { noon };
    Recorder recorder { PresetRange::clear() };
    std::unique_ptr<DateRangePickerViewController> controller;
    DateRangePickerViewController* picker = nullptr;
};

TEST_F(DateRangePickerTest, OpensOnTheLogsChoice)
{
    open(PresetRange::lastWeek());
    EXPECT_EQ(controller->previousRange(), PresetRange::lastWeek());
    EXPECT_EQ(controller->presetRangeSwitch()->selectedTag(), 2);
    // Last week is the seven days before today: it starts on 8 January and its length of 7 days
    // ends it at the midnight that begins the 15th, so today is not part of it.
    EXPECT_EQ(controller->dateRangePicker()->dateValue(), today - 7 * day);
    EXPECT_EQ(controller->dateRangePicker()->timeInterval(), 7 * day);
    EXPECT_TRUE(recorder.calls.empty()) << "opening changes nothing";
    ASSERT_EQ(controller->presetRangeSwitch()->buttons().size(), 6);
    for (int tag = 0; tag <= 5; ++tag)
        EXPECT_TRUE(presetButton(tag)) << tag;
}

TEST_F(DateRangePickerTest, LifetimeShowsToday)
{
    open(PresetRange::clear());
    EXPECT_EQ(controller->presetRangeSwitch()->selectedTag(), 0);
    // The cleared range is shown on the calendar as today, one whole day long, while the switch
    // stays on tag 0.
    EXPECT_EQ(controller->dateRangePicker()->dateValue(), today);
    EXPECT_EQ(controller->dateRangePicker()->timeInterval(), day);
}

TEST_F(DateRangePickerTest, EachPresetClickReachesTheLogAtOnce)
{
    open(PresetRange::clear());
    click(2);
    click(4);
    // One click gives two calls with the same value, update before set, so two clicks give exactly
    // four.
    EXPECT_EQ(recorder.calls,
        (std::vector<Recorder::Call> { Recorder::update(PresetRange::lastWeek()),
            Recorder::set(PresetRange::lastWeek()), Recorder::update(PresetRange::lastYear()),
            Recorder::set(PresetRange::lastYear()) }));
    // 365 days before today's midnight: 1768435200 - 31536000 = 1736899200. The interval ends at
    // the midnight that begins 15 January 2026, so the last day it covers is the 14th.
    EXPECT_EQ(controller->dateRangePicker()->dateValue(), 1736899200) << "15 January 2025";
    EXPECT_EQ(controller->dateRangePicker()->firstDay(), QDate(2025, 1, 15));
    EXPECT_EQ(controller->dateRangePicker()->lastDay(), QDate(2026, 1, 14));
}

TEST_F(DateRangePickerTest, CustomTakesTheIntervalShownOrToday)
{
    open(PresetRange::lastWeek());
    click(5);
    // Custom adopts the interval the calendar is showing, here the one from last week, so changing
    // to it does not move the dates.
    EXPECT_EQ(recorder.value, PresetRange::custom(DateInterval(today - 7 * day, today)));
    open(PresetRange::clear());
    click(5);
    // From the cleared range the calendar shows today, so custom gets the full day up to the next
    // midnight, although the clock stands only at noon.
    EXPECT_EQ(recorder.value, PresetRange::custom(DateInterval(today, today + day)));
}

TEST_F(DateRangePickerTest, ADayPickedOnTheCalendarRunsToTheNextMidnight)
{
    open(PresetRange::today());
    recorder.calls.clear();
    controller->dateRangePicker()->pickDay(QDate(2026, 1, 6));
    // 6 January is 9 days before the 15th, and the day ends at the midnight 8 days before it.
    const PresetRange oneDay = PresetRange::custom(DateInterval(today - 9 * day, today - 8 * day));
    EXPECT_EQ(recorder.calls,
        (std::vector<Recorder::Call> { Recorder::update(oneDay), Recorder::set(oneDay) }));
    // Picking a day also moves the switch from its preset to custom.
    EXPECT_EQ(controller->presetRangeSwitch()->selectedTag(), 5);
    controller->dateRangePicker()->pickDay(QDate(2026, 1, 9));
    // The second pick extends the range instead of starting a new one: it still begins on the 6th
    // and now ends at the midnight after the 9th, 5 days before today, which makes four days.
    EXPECT_EQ(recorder.value, PresetRange::custom(DateInterval(today - 9 * day, today - 5 * day)))
        << "the picker's own length when it is longer";
}

TEST_F(DateRangePickerTest, CancelPutsBackTheFirstChoiceThroughTheSamePath)
{
    // A QPointer turns null when the popover is deleted, which the last expectation relies on.
    const QPointer<Popover> popover = present(PresetRange::lastMonth());
    EXPECT_TRUE(popover->isDetachable());
    ASSERT_TRUE(popover->isShown());
    // Two changes of different kinds come before Cancel, so going back just one step would give
    // today, not last month.
    click(1);
    picker->dateRangePicker()->pickDay(QDate(2026, 1, 2));
    recorder.calls.clear();
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(recorder.calls,
        (std::vector<Recorder::Call> {
            Recorder::update(PresetRange::lastMonth()), Recorder::set(PresetRange::lastMonth()) }));
    EXPECT_FALSE(popover->isShown());
    // No event loop runs here to carry out deferred deletes, so they are sent by hand. After this
    // line picker points to nothing usable.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popover) << "the popover goes with its controller";
}

TEST_F(DateRangePickerTest, OkKeepsTheLastChoice)
{
    const QPointer<Popover> popover = present(PresetRange::clear());
    click(1);
    recorder.calls.clear();
    QTest::mouseClick(picker->okButton(), Qt::LeftButton);
    // The click has already written today through the binder, so OK has nothing left to write and
    // only closes.
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(recorder.value, PresetRange::today());
    EXPECT_FALSE(popover->isShown());
    // Deletes the popover and its controller while the recorder and the clock still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DateRangePickerTest, ASecondBinderIsTheNewFirstChoice)
{
    open(PresetRange::today());
    recorder.value = PresetRange::lastYear();
    controller->setRepresentedObject(recorder.binder());
    // Cancel's starting point follows the newest binder, not the first one the controller was
    // given.
    EXPECT_EQ(controller->previousRange(), PresetRange::lastYear());
    EXPECT_EQ(controller->dateRangePicker()->dateValue(), 1736899200)
        << "a loaded view shows it at once";
}

// Reports whatever tag it is given, so that applyPresetTag can be called with one that no preset
// button has.
class SelectedTag : public SelectionTagProvider {
public:
    explicit SelectedTag(int tag)
        : m_tag(tag)
    {
    }
    int selectedTag() const override { return m_tag; }
    bool selectItemWithTag(int) override { return false; }

private:
    int m_tag;
};

using DateRangePickerDeathTest = DateRangePickerTest;

// googletest runs suites whose name ends in DeathTest before the others, which is why the fixture
// has this second name.
TEST_F(DateRangePickerDeathTest, BrokenContractsStopTheProgram)
{
    // This style starts the test again in a new process instead of continuing from a bare fork,
    // which would carry over only the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A string in place of the binder is refused as soon as it is set, before a view is asked for.
    EXPECT_DEATH(DateRangePickerViewController().setRepresentedObject(QStringLiteral("binder")),
        "not the expected Preset Range binder for DateRangePicker");
    // The block runs in the child process, so the controller it opens never appears in this one.
    EXPECT_DEATH(
        {
            open(PresetRange::clear());
            controller->applyPresetTag(nullptr);
        },
        "wrong preset range tag");
    EXPECT_DEATH(
        {
            open(PresetRange::clear());
            const SelectedTag nine(9);
            controller->applyPresetTag(&nine);
        },
        "wrong preset range tag");
}

TEST_F(DateRangePickerTest, LooksRight)
{
    open(PresetRange::lastWeek());
    QWidget* view = controller->view();
    view->adjustSize();
    const QImage image = view->grab().toImage();
    const QPushButton* lastWeek = presetButton(2);
    EXPECT_TRUE(lastWeek->isChecked());
    // The picture is written only when this variable is set. Without it the test still renders the
    // view and checks the pressed button.
    const QByteArray dir = qgetenv("VELMORA_BINARY_DIR");
    if (!dir.isEmpty()) {
        const QString path = QString::fromUtf8(dir) + QStringLiteral("/artefacts");
        // QImage::save does not create directories, so the path has to exist first.
        QDir().mkpath(path);
        EXPECT_TRUE(image.save(path + QStringLiteral("/log_date_range_popover.png")));
    }
}
} // namespace
