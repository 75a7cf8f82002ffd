// Animated adding, removing and re-ranging of the SliceEditor's slices.
#include "kit/SliceEditor.h"

#include "platform/Log.h"
#include "platform/RunLoop.h"

#include <algorithm>

namespace Steps = SliceEditorAnimationSteps;

namespace {
Steps::Range rangeOf(const Slice& slice)
{
    return { slice.start(), slice.end() };
}
} // namespace

// The callback holds only a weak pointer and an id, so a running timer doesn't keep the editor
// alive, and a tick for an animation that is already gone finds nothing to do. weak_from_this() is
// empty until a std::shared_ptr owns the editor, which also rules out animating from its
// constructor.
std::shared_ptr<Timer> SliceEditor::makeTimer(int id, double interval)
{
    std::weak_ptr<SliceEditor> weak = weak_from_this();
    if (weak.expired())
        fatal(QStringLiteral("SliceEditor animations need an editor owned by a std::shared_ptr"));
    return RunLoop::main().repeating(interval, 0, [weak, id] {
        if (const auto self = weak.lock())
            self->animationTick(id);
    });
}

// Ids count upwards and are not reused, so a stale id can't reach a newer animation. The caller
// adds the timer afterwards because makeTimer needs the id.
int SliceEditor::startAnimation(Animation animation)
{
    const int id = m_nextAnimationId++;
    m_animations.emplace(id, std::move(animation));
    return id;
}

// Erasing destroys the Animation, so a tick method that was handed a reference to it must not
// touch it after this call. An unknown id is ignored.
void SliceEditor::stopAnimation(int id)
{
    const auto it = m_animations.find(id);
    if (it == m_animations.end())
        return;
    if (it->second.timer)
        it->second.timer->invalidate();
    const bool hadPicture = it->second.hasPicture;
    m_animations.erase(it);
    if (hadPicture)
        setNeedsDisplay();
}

// Leaves the slice at the range its last tick gave it. The ids are collected first because
// stopAnimation erases from the map that the loop walks.
void SliceEditor::cancelMoves(const SlicePtr& slice)
{
    std::vector<int> ids;
    for (const auto& [id, animation] : m_animations)
        if (animation.slice == slice && animation.phase == Phase::move)
            ids.push_back(id);
    for (int id : ids)
        stopAnimation(id);
}

// Captures the slice at its present range, so callers set or reach the range they want shown
// before calling this.
SliceEditor::Picture SliceEditor::pictureOf(const SlicePtr& slice)
{
    const auto outline = slice->bezier(dialRect(), thickness());
    Picture picture;
    picture.centre = outline->body.boundingRect().center();
    picture.image = slice->image();
    return picture;
}

void SliceEditor::animationTick(int id)
{
    const auto it = m_animations.find(id);
    if (it == m_animations.end())
        return;
    Animation& animation = it->second;
    switch (animation.phase) {
    case Phase::zoom:
        tickZoom(id, animation);
        break;
    case Phase::grow:
        tickGrow(id, animation);
        break;
    case Phase::shrink:
        tickShrink(id, animation);
        break;
    case Phase::fade:
        tickFade(id, animation);
        break;
    case Phase::move:
        tickMove(id, animation);
        break;
    }
}

// --- Add --------------------------------------------------------------------------------------

void SliceEditor::addSlice(const SlicePtr& slice, bool animated, Completion completion)
{
    // Without animation the slice joins m_slices and the completion runs before this returns. With
    // animation only a picture is shown at first; the slice joins the list when the zoom ends, and
    // the completion waits for the end of the growth.
    if (!animated) {
        m_slices.push_back(slice);
        slicesChanged();
        if (completion)
            completion(slice);
    } else {
        Animation animation;
        animation.phase = Phase::zoom;
        animation.slice = slice;
        // The full range has to be saved before setRange below narrows the slice. A slice of 30 to
        // 90 keeps that as its target and pops from 50 to 70.
        animation.target = rangeOf(*slice);
        animation.completion = std::move(completion);
        const Steps::Range pop = Steps::popRange(animation.target);
        slice->setRange(pop.start, pop.end);
        animation.picture = pictureOf(slice);
        animation.picture.scale = Steps::popStartScale;
        animation.picture.alpha = 0;
        animation.hasPicture = true;
        animation.phaseStart = RunLoop::main().monotonic();
        const int id = startAnimation(std::move(animation));
        m_animations.at(id).timer = makeTimer(id, Steps::frameInterval);
        setNeedsDisplay();
    }
    if (slice->isSelected())
        setSelectedSlice(slice);
}

void SliceEditor::tickZoom(int id, Animation& animation)
{
    // Progress follows the clock and not the number of ticks, so late frames don't lengthen the
    // zoom. After 0.125 s t is 0.5, which gives a scale of 0.1 + 0.9 * 0.5 = 0.55 and an alpha of
    // 0.5.
    const double t = std::clamp(
        (RunLoop::main().monotonic() - animation.phaseStart) / Steps::pictureDuration, 0.0, 1.0);
    animation.picture.scale = Steps::popStartScale + (1.0 - Steps::popStartScale) * t;
    animation.picture.alpha = t;
    setNeedsDisplay();
    if (t < 1.0)
        return;
    // The growth runs at another interval, so the zoom's timer is stopped before it is replaced.
    // From here the slice itself, still at its pop range, takes the place of the picture.
    animation.timer->invalidate();
    animation.hasPicture = false;
    m_slices.push_back(animation.slice);
    slicesChanged();
    animation.phase = Phase::grow;
    animation.timer = makeTimer(id, Steps::growthInterval);
    // The growth's first tick comes at once.
    tickGrow(id, animation);
}

// Growing from 50..70 to 30..90 takes eight ticks of 2.5 degrees at each end; the ninth finds the
// slice at its target and ends the animation. Since that erases the entry, tickZoom makes this
// call its last step.
void SliceEditor::tickGrow(int id, Animation& animation)
{
    Steps::Range range = rangeOf(*animation.slice);
    if (Steps::growthTick(range, animation.target)) {
        // Slice and completion are taken out before stopAnimation destroys their owner. The
        // completion runs last, so it can start new work on the slice without meeting this
        // finished animation.
        const SlicePtr slice = animation.slice;
        const Completion completion = std::move(animation.completion);
        stopAnimation(id);
        if (completion)
            completion(slice);
        return;
    }
    animation.slice->setRange(range.start, range.end);
    setNeedsDisplay();
}

// Jumps an unfinished add to its end state. Callers take the animation out of m_animations first,
// so a completion that changes the map can't invalidate the reference. Only a zooming slice can
// still be absent from m_slices, and the containsSlice test prevents a second entry.
void SliceEditor::completeAdd(Animation& animation)
{
    if (animation.phase == Phase::zoom && !containsSlice(animation.slice)) {
        m_slices.push_back(animation.slice);
        slicesChanged();
    }
    animation.slice->setRange(animation.target.start, animation.target.end);
    setNeedsDisplay();
    if (animation.completion)
        animation.completion(animation.slice);
}

// --- Remove -----------------------------------------------------------------------------------

void SliceEditor::removeSlice(const SlicePtr& slice, bool animated)
{
    if (!containsSlice(slice) || !canSelect(slice))
        return;
    for (const auto& [id, animation] : m_animations)
        if (animation.slice == slice && animation.phase == Phase::shrink)
            return; // already on its way out: one removal, one report

    // A slice still growing is completed first, so its owner sees the add before the removal.
    std::vector<int> growing;
    // Ids are gathered first because completeAdd runs client code that may change m_animations.
    for (const auto& [id, animation] : m_animations)
        if (animation.slice == slice && animation.phase == Phase::grow)
            growing.push_back(id);
    for (int id : growing) {
        Animation animation = std::move(m_animations.at(id));
        m_animations.erase(id);
        if (animation.timer)
            animation.timer->invalidate();
        completeAdd(animation);
    }
    // Done after the completions above, so a move that one of them started on this slice is
    // stopped too and can't work against the shrinking.
    cancelMoves(slice);

    if (selectedSlice() == slice)
        setSelectedSlice(nullptr);

    if (!animated) {
        eraseSlice(slice);
        if (SliceEditorDelegate* d = delegate())
            d->sliceRemoved(*this, slice);
        return;
    }
    // The slice stays in m_slices while it shrinks; tickShrink takes it out and reports it once it
    // is narrow enough.
    Animation animation;
    animation.phase = Phase::shrink;
    animation.slice = slice;
    const int id = startAnimation(std::move(animation));
    m_animations.at(id).timer = makeTimer(id, Steps::shrinkInterval);
}

// Both ends close in by 2.5 degrees a tick: 0..60 reaches 22.5..37.5 after nine ticks, and the
// tenth swaps the slice for a fading picture.
void SliceEditor::tickShrink(int id, Animation& animation)
{
    Steps::Range range = rangeOf(*animation.slice);
    if (!Steps::shrinkTick(range)) {
        animation.slice->setRange(range.start, range.end);
        setNeedsDisplay();
        return;
    }
    animation.timer->invalidate();
    const SlicePtr slice = animation.slice;
    animation.picture = pictureOf(slice);
    animation.hasPicture = true;
    // The phase changes before the delegate is told, so finishAnimations called from sliceRemoved
    // sees a fade and doesn't report the removal again. Nothing after that call uses the
    // animation, which may be gone by then.
    animation.phase = Phase::fade;
    animation.phaseStart = RunLoop::main().monotonic();
    animation.timer = makeTimer(id, Steps::frameInterval);
    eraseSlice(slice);
    if (SliceEditorDelegate* d = delegate())
        d->sliceRemoved(*this, slice);
}

// The zoom in reverse, down to nothing: 0.05 s in, t is 0.2 and both scale and alpha are 0.8.
void SliceEditor::tickFade(int id, Animation& animation)
{
    const double t = std::clamp(
        (RunLoop::main().monotonic() - animation.phaseStart) / Steps::pictureDuration, 0.0, 1.0);
    animation.picture.scale = 1.0 - t;
    animation.picture.alpha = 1.0 - t;
    setNeedsDisplay();
    if (t >= 1.0)
        stopAnimation(id);
}

// --- Range ------------------------------------------------------------------------------------

void SliceEditor::setSliceRange(const SlicePtr& slice, bool animated, double start, double end)
{
    if (slice->start() > slice->end())
        fatal(QStringLiteral("Slice start %1 is after its end %2")
                  .arg(slice->start())
                  .arg(slice->end()));
    // A newer range wins over a move still on its way, which would otherwise pull against it.
    cancelMoves(slice);
    // Tested after cancelMoves, so asking for the range a moving slice has just reached still
    // stops it there.
    if (slice->start() == start && slice->end() == end)
        return;
    if (!animated) {
        slice->setRange(start, end);
        setNeedsDisplay();
        return;
    }
    Animation animation;
    animation.phase = Phase::move;
    animation.slice = slice;
    animation.target = { start, end };
    const int id = startAnimation(std::move(animation));
    m_animations.at(id).timer = makeTimer(id, Steps::rangeInterval);
}

void SliceEditor::tickMove(int id, Animation& animation)
{
    Steps::Range range = rangeOf(*animation.slice);
    if (Steps::rangeTick(range, animation.target)) {
        stopAnimation(id);
        return;
    }
    animation.slice->setRange(range.start, range.end);
    setNeedsDisplay();
}

// --- Teardown ---------------------------------------------------------------------------------

void SliceEditor::finishAnimations()
{
    // Completions and the delegate may start new work on the editor: take the list first.
    std::map<int, Animation> running = std::move(m_animations);
    // A moved-from map is valid but its contents are unspecified, so it is emptied explicitly.
    m_animations.clear();
    for (auto& [id, animation] : running)
        if (animation.timer)
            animation.timer->invalidate();
    for (auto& [id, animation] : running) {
        switch (animation.phase) {
        case Phase::zoom:
        case Phase::grow:
            completeAdd(animation);
            break;
        case Phase::shrink:
            eraseSlice(animation.slice);
            if (SliceEditorDelegate* d = delegate())
                d->sliceRemoved(*this, animation.slice);
            break;
        // tickShrink already erased and reported this slice, so only its picture is dropped.
        case Phase::fade:
            break;
        case Phase::move:
            animation.slice->setRange(animation.target.start, animation.target.end);
            break;
        }
    }
    setNeedsDisplay();
}
