// Animated add, remove and range change of the slice editor: the pure steps tick by tick, and
// the editor's timers on the virtual loop.
#include "kit/SliceEditor.h"
#include "kit/SliceEditorAnimationSteps.h"

#include "SliceTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace slicetest;
namespace Steps = SliceEditorAnimationSteps;

// popRange keeps the middle 20 degrees and each growth tick adds 5, so 16 ticks take 20 to 100.
// The call that finds the range already full returns true and moves nothing, which is why
// completion comes one tick after the full size.
TEST(SliceEditorAnimationSteps, GrowthOfAHundredDegreesReachesItsRangeAtTheSixteenthTick)
{
    const Steps::Range full { 0, 100 };
    Steps::Range r = Steps::popRange(full);
    EXPECT_EQ(r, (Steps::Range { 40, 60 }));
    int tick = 0;
    while (!Steps::growthTick(r, full)) {
        ++tick;
        ASSERT_LE(tick, 16);
        EXPECT_DOUBLE_EQ(r.length(), 20 + 5.0 * tick);
    }
    EXPECT_EQ(tick, 16) << "full at the 16th tick, completed at the 17th";
    EXPECT_EQ(r, full);
}

// 15 degrees is less than the 20 that popRange would keep, so nothing is left to grow and the
// first tick already completes.
TEST(SliceEditorAnimationSteps, ShortSlicesPopWholeAndCompleteAtOnce)
{
    const Steps::Range full { 10, 25 };
    Steps::Range r = Steps::popRange(full);
    EXPECT_EQ(r, full);
    EXPECT_TRUE(Steps::growthTick(r, full));
}

TEST(SliceEditorAnimationSteps, GrowthLandsExactlyOnOddFractions)
{
    // The 132.47 degrees grow from 20 in steps of 5, so a full 23rd step would reach 135. The last
    // step must therefore stop at the range's own ends, as the final comparison is for equality.
    const Steps::Range full { 57.56, 190.03 };
    Steps::Range r = Steps::popRange(full);
    int ticks = 0;
    while (!Steps::growthTick(r, full))
        ASSERT_LT(++ticks, 100);
    EXPECT_EQ(r, full);
}

// Six ticks take 2.5 from each end, 15 a side, so 100 to 145 becomes 115 to 130. At 15 degrees
// shrinkTick stops narrowing and returns true instead.
TEST(SliceEditorAnimationSteps, ShrinkOfFortyFiveDegrees)
{
    Steps::Range r { 100, 145 };
    for (int tick = 1; tick <= 6; ++tick) {
        ASSERT_FALSE(Steps::shrinkTick(r)) << tick;
        EXPECT_DOUBLE_EQ(r.length(), 45 - 5.0 * tick);
    }
    EXPECT_EQ(r, (Steps::Range { 115, 130 })) << "narrowed towards its middle";
    EXPECT_TRUE(Steps::shrinkTick(r)) << "fades at the 7th";
    Steps::Range small { 0, 15 };
    EXPECT_TRUE(Steps::shrinkTick(small)) << "15 degrees or less fade at the first tick";
}

TEST(SliceEditorAnimationSteps, RangeTicksMoveEachEndAtMostAStep)
{
    struct Case {
        Steps::Range from, to;
    };
    for (const Case& c : { Case { { 0, 10 }, { 100, 110 } }, Case { { 50, 300 }, { 60, 70 } },
             Case { { 10, 20 }, { 10, 21 } }, Case { { 200, 250 }, { 3.3, 4.4 } } }) {
        Steps::Range r = c.from;
        // The end with the longer way sets the count. From 50 to 300 towards 60 to 70, the start
        // needs 4 ticks and the end 230 / 2.5 = 92, so the start waits at its target. A move of
        // one degree still costs a whole tick.
        const int bound = static_cast<int>(std::ceil(
            std::max(std::abs(c.to.start - c.from.start), std::abs(c.to.end - c.from.end)) / 2.5));
        int ticks = 0;
        while (true) {
            const Steps::Range before = r;
            if (Steps::rangeTick(r, c.to))
                break;
            ++ticks;
            EXPECT_LE(std::abs(r.start - before.start), 2.5 + 1e-12);
            EXPECT_LE(std::abs(r.end - before.end), 2.5 + 1e-12);
            ASSERT_LE(ticks, bound);
        }
        EXPECT_EQ(ticks, bound);
        EXPECT_EQ(r, c.to);
    }
}

// Gives each test an editor with three separate slices and a delegate that logs what it is told. B
// spans 45 degrees, so removing it shows the whole shrink before the fade.
class SliceEditorAnimation : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = slice(0, 30, QStringLiteral("A"));
        b = slice(100, 145, QStringLiteral("B"));
        c = slice(200, 230, QStringLiteral("C"));
        editor = makeEditor({ a, b, c });
        editor->setDelegate(&delegate);
    }
    void tick(double interval, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            virtualLoop.loop.advance(interval);
    }

    // Declared before the editor and so destroyed after it: the editor's timers are made and
    // dropped while the loop is in place.
    ScopedVirtualLoop virtualLoop;
    SlicePtr a, b, c;
    std::shared_ptr<SliceEditor> editor;
    RecordingDelegate delegate;
};

TEST_F(SliceEditorAnimation, AnimatedAddZoomsThenGrowsAndCompletesAtTheSeventeenthTick)
{
    auto added = slice(250, 350, QStringLiteral("New"));
    int completions = 0;
    editor->addSlice(added, true, [&](const SlicePtr& s) {
        EXPECT_EQ(s, added);
        EXPECT_EQ(s->start(), 250);
        EXPECT_EQ(s->end(), 350);
        ++completions;
    });
    EXPECT_FALSE(editor->containsSlice(added)) << "only its picture shows while it zooms";
    // The range is already cut to the middle 20 degrees around 300 before the slice joins the
    // list; by the completion it is 250 to 350 again.
    EXPECT_EQ(added->start(), 290);
    EXPECT_EQ(added->end(), 310);

    tick(0.125);
    EXPECT_FALSE(editor->containsSlice(added));
    // The picture is on the dial, half grown and half opaque, at the slice's place.
    const QImage half = paintEditor(*editor);
    EXPECT_GT(pixelAt(half, dialPoint(*editor, 300, midRing(*editor))).alpha(), 0);

    tick(0.125);
    ASSERT_TRUE(editor->containsSlice(added)) << "in place when the zoom ends";
    EXPECT_EQ(added->length(), 25) << "the first growth tick came at once";
    tick(Steps::growthInterval, 15);
    EXPECT_EQ(added->length(), 100) << "full at the 16th tick";
    EXPECT_EQ(completions, 0);
    tick(Steps::growthInterval);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(editor->hasAnimations());
    EXPECT_EQ(virtualLoop.loop.activeTimerCount(), 0);
}

TEST_F(SliceEditorAnimation, AnimatedAddOfAShortSliceCompletesAtTheFirstGrowthTick)
{
    auto added = slice(300, 318);
    int completions = 0;
    editor->addSlice(added, true, [&](const SlicePtr&) { ++completions; });
    // 18 degrees pop whole, and the first growth tick comes together with the end of the 0.25
    // zoom, so this one step is enough.
    tick(0.25);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(added->start(), 300);
    EXPECT_EQ(added->end(), 318);
}

TEST_F(SliceEditorAnimation, AddWithoutAnimationCompletesAtOnceAndSelects)
{
    editor->setSelectedSlice(a);
    delegate.take();
    auto added = slice(300, 320, QStringLiteral("New"));
    // The new slice arrives with its own selected flag set, so the editor has to deselect A before
    // it takes the newcomer as its selection.
    added->setSelected(true);
    int completions = 0;
    editor->addSlice(added, false, [&](const SlicePtr&) { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(editor->slices().back(), added);
    EXPECT_EQ(editor->selectedSlice(), added);
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(delegate.take(),
        (Log { "willDeselect A", "deselected A", "selected New", "selectedChanged New" }));
}

TEST_F(SliceEditorAnimation, AnimatedRemoveShrinksInSixTicksAndLeavesAtTheSeventh)
{
    editor->setSelectedSlice(b);
    delegate.take();
    editor->removeSlice(b, true);
    EXPECT_EQ(editor->selectedSlice(), nullptr) << "deselected before the animation";
    EXPECT_EQ(delegate.take(), (Log { "willDeselect B", "deselected B", "selectedChanged none" }));
    tick(Steps::shrinkInterval, 6);
    EXPECT_TRUE(editor->containsSlice(b));
    EXPECT_EQ(b->length(), 15);
    EXPECT_EQ(delegate.removed, 0);
    // The slice leaves the list and is reported at this tick. The fade that follows concerns its
    // picture and must not report it again.
    tick(Steps::shrinkInterval);
    EXPECT_FALSE(editor->containsSlice(b));
    EXPECT_EQ(delegate.take(), (Log { "removed B" }));
    EXPECT_TRUE(editor->hasAnimations()) << "its picture fades";
    tick(0.25);
    EXPECT_FALSE(editor->hasAnimations());
    EXPECT_EQ(delegate.removed, 1);
    EXPECT_EQ(virtualLoop.loop.activeTimerCount(), 0);
}

TEST_F(SliceEditorAnimation, ShortSliceFadesAtTheFirstTick)
{
    // 12 degrees is under the 15 at which shrinking stops, yet the slice stays in the list until
    // the first tick.
    a->setRange(0, 12);
    editor->removeSlice(a, true);
    EXPECT_TRUE(editor->containsSlice(a));
    tick(Steps::shrinkInterval);
    EXPECT_FALSE(editor->containsSlice(a));
    EXPECT_EQ(a->length(), 12) << "no shrink";
    EXPECT_EQ(delegate.removed, 1);
}

// A running removal is tied to the slice object, not to its position. B has 5 of its 7 ticks left
// when the list changes, and a stored index would then take out C2.
TEST_F(SliceEditorAnimation, RemovalTakesItsOwnSliceOutEvenAfterTheListWasReplaced)
{
    editor->removeSlice(b, true);
    tick(Steps::shrinkInterval, 2);
    // The owner rebuilds its slices meanwhile (new objects, another order).
    auto a2 = slice(0, 30, QStringLiteral("A2"));
    auto c2 = slice(200, 230, QStringLiteral("C2"));
    editor->setSlices({ b, c2, a2 }); // position 1, where B stood, now holds C2
    tick(Steps::shrinkInterval, 10);
    EXPECT_EQ(editor->slices(), (std::vector<SlicePtr> { c2, a2 }));
    // And when the owner already dropped it, nothing else goes, and the removal is reported.
    editor->removeSlice(c2, true);
    editor->setSlices({ a2 });
    tick(Steps::shrinkInterval, 10);
    EXPECT_EQ(editor->slices(), (std::vector<SlicePtr> { a2 }));
    EXPECT_EQ(delegate.take(), (Log { "removed B", "removed C2" }));
}

// The second call comes while B is still shrinking, the last two when it is gone; none of them may
// report B again.
TEST_F(SliceEditorAnimation, RemovingTwiceReportsOnce)
{
    editor->removeSlice(b, true);
    editor->removeSlice(b, true);
    tick(Steps::shrinkInterval, 10);
    editor->removeSlice(b, true);
    editor->removeSlice(b, false);
    EXPECT_EQ(delegate.removed, 1);
}

TEST_F(SliceEditorAnimation, RefusedOrUnknownSlicesAreNotRemoved)
{
    // The delegate can refuse a removal, here for A alone. A refusal and a slice the editor does
    // not hold both end without a report.
    delegate.allow = [this](const SlicePtr& s) { return s != a; };
    editor->removeSlice(a, false);
    editor->removeSlice(slice(1, 2), false);
    EXPECT_EQ(editor->slices().size(), 3u);
    EXPECT_EQ(delegate.removed, 0);
    editor->removeSlice(c, false);
    EXPECT_EQ(editor->slices(), (std::vector<SlicePtr> { a, b }));
    EXPECT_EQ(delegate.take(), (Log { "removed C" }));
}

TEST_F(SliceEditorAnimation, RemovingAGrowingSliceCompletesItsAddFirst)
{
    auto added = slice(250, 350, QStringLiteral("New"));
    Log order;
    editor->addSlice(added, true, [&](const SlicePtr&) { order.push_back("added"); });
    tick(0.25);
    ASSERT_TRUE(editor->containsSlice(added));
    // The slice is at 25 of 100 degrees here. Removing it ends the growth but still runs the
    // completion. A growth timer left behind would complete after 16 more ticks, which the 20
    // below would bring out.
    editor->removeSlice(added, false);
    order.insert(order.end(), delegate.log.begin(), delegate.log.end());
    EXPECT_EQ(order, (Log { "added", "removed New" }));
    tick(Steps::growthInterval, 20);
    EXPECT_EQ(order.size(), 2u) << "no late completion";
}

TEST_F(SliceEditorAnimation, RangeChangeImmediateAndAnimated)
{
    // Fills the cache, so that finding it empty after the change shows that setSliceRange dropped
    // it.
    b->bezier(editor->dialRect(), editor->thickness());
    const int redraws = editor->displayRequests();
    editor->setSliceRange(b, false, 100, 145);
    EXPECT_EQ(editor->displayRequests(), redraws) << "same range: nothing";
    EXPECT_FALSE(editor->hasAnimations());
    editor->setSliceRange(b, false, 110, 150);
    EXPECT_EQ(b->start(), 110);
    EXPECT_FALSE(b->cachedPath());
    EXPECT_GT(editor->displayRequests(), redraws);

    editor->setSliceRange(b, true, 120, 130);
    int ticks = 0;
    while (editor->hasAnimations()) {
        const double s = b->start(), e = b->end();
        tick(Steps::rangeInterval);
        EXPECT_LE(std::abs(b->start() - s), 2.5);
        EXPECT_LE(std::abs(b->end() - e), 2.5);
        ASSERT_LT(++ticks, 20);
    }
    EXPECT_EQ(b->start(), 120);
    EXPECT_EQ(b->end(), 130);
    EXPECT_EQ(ticks, 9) << "8 moving ticks (20 degrees at the end) and the one that ends it";
}

TEST_F(SliceEditorAnimation, NewerRangeReplacesAMoveStillRunning)
{
    editor->setSliceRange(b, true, 150, 190);
    tick(Steps::rangeInterval, 2);
    editor->setSliceRange(b, true, 40, 60);
    // After two ticks B is at 105 to 150, so its end has 90 degrees to go: 36 ticks and one to
    // finish, well within 60.
    tick(Steps::rangeInterval, 60);
    EXPECT_FALSE(editor->hasAnimations()) << "the two moves would pull against each other for ever";
    EXPECT_EQ(b->start(), 40);
    EXPECT_EQ(b->end(), 60);
    editor->setSliceRange(b, true, 100, 120);
    tick(Steps::rangeInterval, 2);
    // An immediate change must stop the running move too, or its next ticks would pull B away from
    // 10 to 20.
    editor->setSliceRange(b, false, 10, 20);
    tick(Steps::rangeInterval, 60);
    EXPECT_EQ(b->start(), 10);
    EXPECT_EQ(b->end(), 20);
}

TEST_F(SliceEditorAnimation, RangeChangeOfAnInvertedSliceIsFatal)
{
    // setRange accepts the inverted range; setSliceRange is what checks the current one, as the
    // new 10 to 20 is in order. EXPECT_DEATH runs the call in a child process, so this one goes
    // on.
    b->setRange(150, 100);
    EXPECT_DEATH(editor->setSliceRange(b, false, 10, 20), "start");
}

// Runs a growing add, a zooming add, a removal and a move together. Each must jump to its end
// state, with its completion or report made once, and leave no timer behind.
TEST_F(SliceEditorAnimation, FinishAnimationsCompletesEverythingAtOnce)
{
    auto zooming = slice(250, 350, QStringLiteral("Zoom"));
    auto growing = slice(300, 340, QStringLiteral("Grow"));
    Log done;
    editor->addSlice(growing, true, [&](const SlicePtr& s) { done.push_back("added " + name(s)); });
    tick(0.25);
    editor->addSlice(zooming, true, [&](const SlicePtr& s) { done.push_back("added " + name(s)); });
    editor->removeSlice(b, true);
    editor->setSliceRange(c, true, 180, 190);
    tick(Steps::shrinkInterval);
    editor->finishAnimations();
    EXPECT_EQ(done, (Log { "added Grow", "added Zoom" }));
    EXPECT_EQ(growing->start(), 300);
    EXPECT_EQ(growing->end(), 340);
    EXPECT_TRUE(editor->containsSlice(zooming));
    EXPECT_EQ(zooming->start(), 250);
    EXPECT_FALSE(editor->containsSlice(b));
    EXPECT_EQ(delegate.take(), (Log { "removed B" }));
    EXPECT_EQ(c->start(), 180);
    EXPECT_EQ(c->end(), 190);
    EXPECT_FALSE(editor->hasAnimations());
    EXPECT_EQ(virtualLoop.loop.activeTimerCount(), 0);
    tick(1.0);
    EXPECT_EQ(done.size(), 2u);
}

TEST_F(SliceEditorAnimation, TimersHoldTheEditorWeakly)
{
    std::weak_ptr<SliceEditor> weak = editor;
    int completions = 0;
    editor->addSlice(slice(250, 350), true, [&](const SlicePtr&) { ++completions; });
    editor->removeSlice(b, true);
    // Drops the fixture's owning pointer in mid-animation; a timer callback holding a shared one
    // would keep the editor alive. The timers go with the editor, and the pending completion is
    // dropped, not called.
    editor.reset();
    EXPECT_TRUE(weak.expired()) << "running animations do not keep the editor";
    EXPECT_EQ(virtualLoop.loop.activeTimerCount(), 0);
    tick(1.0);
    EXPECT_EQ(completions, 0);
}
