// The duration popover: the slider shows the log's range in minutes, each knob move sets a
// custom range, OK and Cancel write through the binder's update, the bounds' fields hide with a
// lower bound of 0, and after closing the slider reports nothing.
#include "RecordingBinder.h"
#include "TestSupport.h"

#include "kit/DurationLabel.h"
#include "kit/Popover.h"
#include "kit/RangeSlider.h"
#include "log/DurationRangeController.h"
#include "platform/Localization.h"

#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
using Recorder = RecordingBinder<DurationRange>;
using C = DurationRange::Case;

// Opens the popover on a recorded range, moves the slider's knobs from code, and compares what
// reaches the binder with what the fields show. present() has to come first, since it sets the
// controller that slider() and drag() go through. Knob moves arrive as set, whereas closing by OK,
// by Cancel or in another way arrives as a single update. The popover owns the controller, so
// neither may be used after the deferred deletes are sent.
class DurationPopoverTest : public ::testing::Test {
protected:
    // The fields' texts are translated, so the expected "5m" and "1h 30m" hold only in a known
    // language.
    void SetUp() override { Localization::setLanguage(QStringLiteral("en")); }
    void TearDown() override { Localization::setLanguage(QString()); }

    QPointer<Popover> present(DurationRange start)
    {
        recorder.value = start;
        auto owned = std::make_unique<DurationRangeController>();
        // Kept before ownership passes to the popover; owned is empty after the move.
        controller = owned.get();
        controller->setRepresentedObject(recorder.binder());
        return DurationRangeController::presentInPopover(std::move(owned), QRect(200, 100, 20, 20));
    }
    RangeSlider& slider() { return *controller->rangeSlider(); }
    // Moves the knobs as a drag would, to places in minutes.
    void drag(double lowerMinutes, double upperMinutes)
    {
        // Two separate moves, so the range in between can be recorded too: drag(5, 90) on a full
        // bar passes through 5 to 480. Tests therefore look at the last call or the value, or
        // clear the calls first.
        slider().setStart(lowerMinutes);
        slider().setEnd(upperMinutes);
    }

    Recorder recorder { DurationRange() };
    DurationRangeController* controller = nullptr;
};

TEST_F(DurationPopoverTest, OpeningOnAnyDurationShowsEightHoursAndChangesNothing)
{
    const QPointer<Popover> popover = present(DurationRange());
    // The selection is in fractions of the bar, while start and end are in minutes. The full bar
    // is 480 minutes, or 8 hours, and is also where a new slider begins, so no knob moves and
    // nothing is written.
    EXPECT_EQ(slider().selection(), (SelectionRange { 0, 1 }));
    EXPECT_EQ(slider().minValue(), 0);
    EXPECT_EQ(slider().maxValue(), 480);
    EXPECT_TRUE(recorder.calls.empty()) << "the list stays as it is";
    EXPECT_EQ(controller->previousRange(), DurationRange());
    EXPECT_FALSE(controller->minValue()->isVisible());
    EXPECT_FALSE(controller->minValueLabel()->isVisible());
    EXPECT_EQ(controller->maxValue()->text(), QStringLiteral("8h"));
    popover->close();
}

TEST_F(DurationPopoverTest, OpeningOnAFixedRangePutsTheKnobsOnIt)
{
    const QPointer<Popover> popover = present(DurationRange(C::lessThanOneHour));
    EXPECT_DOUBLE_EQ(slider().start(), 0);
    // 3600 seconds are 60 minutes. Only the upper knob has to move, hence the single call below.
    EXPECT_DOUBLE_EQ(slider().end(), 60);
    // The knobs moved from where a new slider has them: the same range, now custom.
    EXPECT_EQ(recorder.calls,
        (std::vector<Recorder::Call> { Recorder::set(DurationRange::custom(0, 3600)) }));
    popover->close();
}

TEST_F(DurationPopoverTest, ARangeBeyondTheSliderSitsAtItsEnd)
{
    const QPointer<Popover> popover = present(DurationRange(C::moreThanOneHour));
    EXPECT_DOUBLE_EQ(slider().start(), 60);
    // The range ends at 86400 seconds, which is 1440 minutes on a bar of 480, so the knob stops at
    // the full fraction of 1.
    EXPECT_DOUBLE_EQ(slider().selection().end, 1) << "not beyond the bar";
    popover->close();
}

TEST_F(DurationPopoverTest, EachKnobMoveFiltersAndTheFieldsFollow)
{
    const QPointer<Popover> popover = present(DurationRange());
    drag(5, 90);
    // Minutes become seconds on the way to the binder: 5 and 90 give 300 and 5400.
    EXPECT_EQ(recorder.value, DurationRange::custom(300, 5400));
    EXPECT_EQ(recorder.calls.back(), Recorder::set(DurationRange::custom(300, 5400)));
    EXPECT_EQ(controller->minValue()->text(), QStringLiteral("5m"));
    EXPECT_EQ(controller->maxValue()->text(), QStringLiteral("1h 30m"));
    EXPECT_TRUE(controller->minValue()->isVisible());
    EXPECT_TRUE(controller->minValueLabel()->isVisible());
    // Back to 0: the lower bound's line goes.
    drag(0, 90);
    EXPECT_EQ(recorder.value, DurationRange::custom(0, 5400));
    EXPECT_FALSE(controller->minValue()->isVisible());
    EXPECT_FALSE(controller->minValueLabel()->isVisible());
    // One minute is enough to bring the lower bound's line back after it was hidden.
    drag(1, 90);
    EXPECT_TRUE(controller->minValue()->isVisible());
    popover->close();
}

TEST_F(DurationPopoverTest, OkWritesTheRangeThroughUpdateEvenWhenNothingMoved)
{
    const QPointer<Popover> popover = present(DurationRange());
    QTest::mouseClick(controller->okButton(), Qt::LeftButton);
    // OK writes what the slider shows, not what the log had: "any duration" becomes a custom range
    // from 0 to 480 × 60 = 28800 seconds.
    EXPECT_EQ(recorder.calls,
        (std::vector<Recorder::Call> { Recorder::update(DurationRange::custom(0, 28800)) }));
    EXPECT_FALSE(popover->isShown());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popover);
}

TEST_F(DurationPopoverTest, CancelAfterDraggingPutsBackTheFirstRangeThroughUpdate)
{
    const QPointer<Popover> popover = present(DurationRange(C::lessThanHalfAnHour));
    // Kept so that the knob can still be moved after closing. It stays valid only until the
    // deferred deletes at the end of the test.
    RangeSlider* kept = controller->rangeSlider();
    drag(10, 200);
    recorder.calls.clear();
    QTest::mouseClick(controller->cancelButton(), Qt::LeftButton);
    // The original choice itself comes back, not a custom range with the same 0 to 1800 seconds.
    EXPECT_EQ(recorder.calls,
        (std::vector<Recorder::Call> { Recorder::update(DurationRange(C::lessThanHalfAnHour)) }));
    EXPECT_FALSE(popover->isShown());
    recorder.calls.clear();
    // Has to come before the deferred deletes, while the slider still exists.
    kept->setEnd(300);
    EXPECT_TRUE(recorder.calls.empty()) << "a closed popover hears the slider no more";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DurationPopoverTest, ClosingOtherwiseLeavesTheLastRangeAndShowsIt)
{
    const QPointer<Popover> popover = present(DurationRange());
    drag(5, 90);
    recorder.calls.clear();
    popover->close(); // a click outside, Escape
    EXPECT_EQ(recorder.calls,
        (std::vector<Recorder::Call> { Recorder::update(DurationRange::custom(300, 5400)) }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DurationPopoverTest, BrokenContractsStopTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An empty value is refused, and so is a bare range passed where its binder belongs.
    EXPECT_DEATH(DurationRangeController().setRepresentedObject(std::any()),
        "not the expected Range binder for DurationRangeController");
    EXPECT_DEATH(DurationRangeController().setRepresentedObject(DurationRange()),
        "not the expected Range binder for DurationRangeController");
}

TEST_F(DurationPopoverTest, LooksRight)
{
    // A lower bound above 0 keeps both bounds' lines visible in the picture.
    const QPointer<Popover> popover = present(DurationRange::custom(300, 5400));
    const QImage image = popover->grab().toImage();
    EXPECT_GT(image.width(), 300);
    const QByteArray dir = qgetenv("VELMORA_BINARY_DIR");
    if (!dir.isEmpty()) {
        const QString path = QString::fromUtf8(dir) + QStringLiteral("/artefacts");
        QDir().mkpath(path);
        EXPECT_TRUE(image.save(path + QStringLiteral("/log_duration_popover.png")));
    }
    popover->close();
}
} // namespace
