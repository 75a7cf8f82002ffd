/*
 * Holds a selection as two fractions of a value range and turns pointer positions, direct sets and
 * timed moves into changes of it. Each of these ends in setSelection(), which tells the listener
 * before and after the change; a redraw request follows separately. Knob rectangles are derived
 * from the fractions shown at the moment, which during an animated move are interpolated ones. A
 * mouse gesture runs from mouseDown() through mouseDragged() to mouseUp(), and m_tracking ties the
 * three together. Callbacks run inside the call that caused them, so a listener may re-enter this
 * code.
 */
#include "kit/RangeSliderCore.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

const char* RangeSliderCore::keyName(Key key)
{
    switch (key) {
    case Key::start:
        return "start";
    case Key::end:
        return "end";
    case Key::length:
        return "length";
    }
    return "";
}

RangeSliderCore::FrameClock RangeSliderCore::systemFrameClock()
{
    return {
        [] {
            using namespace std::chrono;
            // A steady clock does not jump when the system time is adjusted, so such a change can
            // neither stretch nor cut short a move.
            return duration<double>(steady_clock::now().time_since_epoch()).count();
        },
        [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); },
    };
}

RangeSliderCore::RangeSliderCore()
    : m_clock(systemFrameClock())
{
    // No listener is set yet, so the redraw request at the end of setPalette() goes nowhere.
    setPalette(QGuiApplication::palette());
}

// MARK: values

double RangeSliderCore::start() const
{
    return m_minValue + m_selection.start * range();
}
double RangeSliderCore::end() const
{
    return m_minValue + m_selection.end * range();
}

// The inclusive count needs both flags: a selection from 3 to 7 has length 4, or 5 when whole
// numbers are counted with both ends.
double RangeSliderCore::length() const
{
    const double length = (m_selection.end - m_selection.start) * range();
    return m_snapsToIntegers && m_inclusiveLengthForSnapTo ? length + 1 : length;
}

void RangeSliderCore::setStart(double value)
{
    // When minimum and maximum are equal this divides by zero; the infinity or NaN that results is
    // caught below and the selection stays as it was.
    const double fraction = (value - m_minValue) / range();
    if (!std::isfinite(fraction))
        return;
    setSelection({ fraction, m_selection.end });
    redisplay();
}

void RangeSliderCore::setEnd(double value)
{
    const double fraction = (value - m_minValue) / range();
    if (!std::isfinite(fraction))
        return;
    setSelection({ m_selection.start, fraction });
    redisplay();
}

void RangeSliderCore::setSelection(const SelectionRange& selection)
{
    // The comparisons must come before the assignment, while the old selection is still there.
    // Going from {0.25, 0.5} to {0, 0.5} announces start and length, stores, confirms start and
    // length, then calls controlChanged() once. An equal selection sends nothing.
    const bool startChanges = selection.start != m_selection.start;
    const bool endChanges = selection.end != m_selection.end;
    const bool lengthChanges
        = (selection.end - selection.start) != (m_selection.end - m_selection.start);
    if (m_listener) {
        if (startChanges)
            m_listener->valueWillChange(Key::start);
        if (endChanges)
            m_listener->valueWillChange(Key::end);
        if (lengthChanges)
            m_listener->valueWillChange(Key::length);
    }
    m_selection = selection;
    if (m_listener) {
        if (startChanges)
            m_listener->valueDidChange(Key::start);
        if (endChanges)
            m_listener->valueDidChange(Key::end);
        if (lengthChanges)
            m_listener->valueDidChange(Key::length);
        if (startChanges || endChanges)
            m_listener->controlChanged();
    }
}

void RangeSliderCore::setMinValue(double value)
{
    if (!std::isfinite(value))
        return;
    m_minValue = value;
    redisplay();
}

void RangeSliderCore::setMaxValue(double value)
{
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too.
    if (!(value > 0) || !std::isfinite(value))
        return;
    m_maxValue = value;
    redisplay();
}

void RangeSliderCore::setMinimumLength(double value)
{
    if (std::isfinite(value))
        m_minimumLength = value;
}

void RangeSliderCore::setEnabled(bool enabled)
{
    m_enabled = enabled;
    m_barFillGradient = makeBarFillGradient(m_enabled, m_colorStyle);
    // A gesture cut short by disabling still ends, so that its begin is never left open.
    if (!enabled && m_tracking) {
        m_tracking = false;
        if (m_listener)
            m_listener->didEndTracking();
    }
    redisplay();
}

void RangeSliderCore::setColorStyle(RangeSliderColorStyle style)
{
    m_colorStyle = style;
    m_barFillGradient = makeBarFillGradient(m_enabled, m_colorStyle);
    redisplay();
}

void RangeSliderCore::setPalette(const QPalette& palette)
{
    // Colours come from the Active group, so the slider keeps them when its window loses focus.
    // The track gradient is dropped and made again on next use, while a fill gradient is rebuilt
    // here only if one already existed.
    m_controlColor = palette.color(QPalette::Active, QPalette::Button);
    m_controlBackgroundColor = palette.color(QPalette::Active, QPalette::Base);
    m_accentColor = palette.color(QPalette::Active, QPalette::Highlight);
    m_barBackgroundGradient.reset();
    if (m_barFillGradient)
        m_barFillGradient = makeBarFillGradient(m_enabled, m_colorStyle);
    redisplay();
}

void RangeSliderCore::redisplay()
{
    if (m_listener)
        m_listener->needsDisplay();
}

// MARK: moving both knobs

void RangeSliderCore::setStartAndEnd(bool animated, double start, double end)
{
    const SelectionRange target { (start - m_minValue) / range(), (end - m_minValue) / range() };
    if (!std::isfinite(target.start) || !std::isfinite(target.end))
        return;
    if (!animated) {
        setSelection(target);
        redisplay();
        return;
    }
    animate(target);
}

// Progress follows elapsed time and not a frame count, so a slow frame makes the next step larger,
// not the move longer. Halfway, at 0.125 s, a start going from 0.2 to 0.6 is shown at 0.4. Until
// the last frame only m_animationBounds moves; m_selection keeps its old value, and so do start()
// and end().
void RangeSliderCore::animate(const SelectionRange& target)
{
    // The frames are stepped here, without an event loop: nothing else (a tick, an autosave,
    // a queued callback) may run while the knobs move.
    const unsigned generation = ++m_animationGeneration;
    const SelectionRange from = m_selection;
    const double d1 = target.start - from.start;
    const double d2 = target.end - from.end;
    const double begin = m_clock.now();
    m_animating = true;
    for (;;) {
        const double elapsed = m_clock.now() - begin;
        const double progress = std::clamp(elapsed / animationDuration, 0.0, 1.0);
        m_animationBounds = { from.start + progress * d1, from.end + progress * d2 };
        if (progress >= 1.0) {
            // Cleared before the notices go out, so that a listener asking for knob rectangles
            // gets the final selection and not the interpolated bounds.
            m_animating = false;
            setSelection(target);
            redisplay();
            return;
        }
        redisplay();
        // A move started by the listener during the redraw has already run to its end here; going
        // on would overwrite its result with this older target.
        if (generation != m_animationGeneration)
            return; // a newer move took over from inside a callback
        m_clock.wait(frameInterval);
    }
}

SelectionRange RangeSliderCore::shownFractions() const
{
    return m_animating ? m_animationBounds : m_selection;
}

// MARK: geometry

double RangeSliderCore::knobWidth(QSizeF size) const
{
    return m_knobStyle == RangeSliderKnobStyle::square ? 8.0 : size.height() - 4.0;
}

// The half pixel puts one-pixel outlines on pixel centres. In a 200 by 20 view with square knobs
// and no minimum length, k and l are 8, so fraction 0.5 gives x = 192 * 0.5 - 4 = 92 and a left
// edge of 92.5. The upper limit of 183 leaves room for the end knob to its right.
QRectF RangeSliderCore::startKnobRect(QSizeF size)
{
    const double w = size.width();
    const double k = knobWidth(size);
    const double l = k + m_minimumLength;
    double x = (w - l) * shownFractions().start - k / 2;
    if (x < 0)
        x = 0;
    if (x > w - k - 1 - l)
        x = w - k - 1 - l;
    const QRectF rect(std::floor(x) + 0.5, 2.5, std::floor(k), std::floor(size.height() - 4));
    if (m_listener)
        m_listener->startKnobRectChanged(rect);
    return rect;
}

// Mirrors startKnobRect() with half a knob added instead of taken away, so equal fractions put the
// knobs side by side: in the same 200 by 20 view, 0.5 gives a left edge of 100.5, just where the
// start knob ends.
QRectF RangeSliderCore::endKnobRect(QSizeF size)
{
    const double w = size.width();
    const double k = knobWidth(size);
    const double l = k + m_minimumLength;
    double x = (w - l) * shownFractions().end + k / 2;
    if (x > w - k - 1)
        x = w - k - 1;
    if (x < l)
        x = l;
    const QRectF rect(std::floor(x) + 0.5, 2.5, std::floor(k), std::floor(size.height() - 4));
    if (m_listener)
        m_listener->endKnobRectChanged(rect);
    return rect;
}

QRectF RangeSliderCore::selectionBarRect(
    QSizeF size, double trackWidth, double y, double height) const
{
    const SelectionRange f = shownFractions();
    return QRectF(std::floor(f.start * trackWidth) + 0.5, std::floor(y) + 0.5,
        std::floor(knobWidth(size) + (f.end - f.start) * trackWidth), std::floor(height));
}

// The bar takes two thirds of the height left inside a 2 pixel margin, centred: for a height of
// 20, 16 * 2 / 3 rounds to 11 and y is 4.
RangeSliderCore::BarGeometry RangeSliderCore::barGeometry(QSizeF size)
{
    BarGeometry bar;
    bar.height = std::round((size.height() - 4) * 2.0 / 3.0);
    bar.y = std::floor((size.height() - bar.height) / 2);
    bar.cornerRadius = bar.height / 3;
    return bar;
}

// MARK: mouse

void RangeSliderCore::mouseDown(QPointF point, QSizeF size)
{
    if (!m_enabled)
        return;
    const QRectF startRect = startKnobRect(size);
    const QRectF endRect = endKnobRect(size);
    // Half-open, so that a point on the shared edge of two touching knobs picks one.
    const auto inside = [&](const QRectF& r) {
        return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top()
            && point.y() < r.bottom();
    };
    m_tracking = false;
    if (inside(startRect)) {
        m_currentSliderDragging = Boundary::start;
    } else if (inside(endRect)) {
        m_currentSliderDragging = Boundary::end;
    } else if (!m_allowClicksOnBarToMoveSliders) {
        // A click that begins nothing leaves nothing for a following drag to move.
        m_currentSliderDragging.reset();
        return;
    } else {
        const double toStart = std::abs(point.x() - startRect.center().x());
        const double toEnd = std::abs(point.x() - endRect.center().x());
        // The comparison is strict, so a click equally far from both knobs takes the end knob.
        m_currentSliderDragging = toStart < toEnd ? Boundary::start : Boundary::end;
        // Tracking begins before the knob jumps to the click, so the listener hears of the gesture
        // before the value changes it causes.
        m_tracking = true;
        if (m_listener)
            m_listener->didBeginTracking();
        dragKnob(point.x(), size);
        return;
    }
    m_tracking = true;
    if (m_listener)
        m_listener->didBeginTracking();
}

void RangeSliderCore::mouseDragged(QPointF point, QSizeF size)
{
    if (m_enabled && m_tracking)
        dragKnob(point.x(), size);
}

void RangeSliderCore::mouseUp()
{
    if (!m_tracking)
        return;
    // Cleared before the notice, so a listener that looks at isTracking() already sees the gesture
    // as over.
    m_tracking = false;
    if (m_listener)
        m_listener->didEndTracking();
}

// The dragged knob goes where the pointer is and pushes the other one when they would come closer
// than the minimum length. With a range of 0 to 10, a width of 200 and snapping on, x = 57 gives
// 0.285, cut to 2 steps, or 0.2. A minimum length of 3 is 0.3 of the range, so dragging the start
// there moves an end at 0.4 to 0.5, while an end at 0.8 stays.
void RangeSliderCore::dragKnob(double x, QSizeF size)
{
    if (!m_currentSliderDragging)
        return;
    const double r = range();
    double f = std::clamp(x / size.width(), 0.0, 1.0);
    if (m_snapsToIntegers)
        f = std::trunc(f * r) / r;
    const double m = m_minimumLength / r;
    // A zero width or an empty range gives no position to move to.
    if (!std::isfinite(f) || !std::isfinite(m))
        return;
    if (*m_currentSliderDragging == Boundary::start)
        setSelection({ f, std::max(f + m, m_selection.end) });
    else
        setSelection({ std::min(f - m, m_selection.start), f });
    redisplay();
}
