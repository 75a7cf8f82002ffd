/*
 * Moves one progress value from 0 to 1, either on a repeating main-loop timer or in a plain loop
 * inside startAnimation(). In timer mode each tick runs frame(), which works out the progress from
 * the clock instead of counting ticks, so a late tick jumps ahead rather than slowing the
 * animation. A progress handler may stop or destroy the animation, so code that goes on after
 * setCurrentProgress() holds its own reference to the anchor and checks it before touching a
 * member.
 */
#include "kit/SmoothAnimation.h"

#include "platform/RunLoop.h"

#include <algorithm>
#include <cmath>

SmoothAnimation::SmoothAnimation(double duration, AnimationCurve curve)
    : m_duration(std::max(0.0, duration))
    , m_curve(curve)
    , m_anchor(std::make_shared<SmoothAnimation*>(this))
{
}

SmoothAnimation::~SmoothAnimation()
{
    *m_anchor = nullptr;
    if (m_timer)
        m_timer->invalidate();
}

double SmoothAnimation::clampedFrameRate(double framesPerSecond)
{
    // Written as a negation so that NaN, which fails the comparison, also takes the maximum.
    if (!(framesPerSecond > 0))
        return maximumFrameRate;
    return std::min(framesPerSecond, maximumFrameRate);
}

void SmoothAnimation::setFrameRate(double framesPerSecond)
{
    m_frameRate = clampedFrameRate(framesPerSecond);
}

void SmoothAnimation::setCurrentProgress(float progress)
{
    m_progress = std::clamp(progress, 0.0f, 1.0f);
    if (m_progressHandler) {
        // A copy: the handler may replace itself.
        const auto handler = m_progressHandler;
        handler(currentProgress());
    }
}

float SmoothAnimation::currentValue() const
{
    // At p = 0.25 easeIn gives 0.0625, easeOut 0.4375 and easeInOut 0.15625; every curve passes
    // through 0 and 1.
    const double p = m_progress;
    double v = p;
    switch (m_curve) {
    case AnimationCurve::linear:
        break;
    case AnimationCurve::easeIn:
        v = p * p;
        break;
    case AnimationCurve::easeOut:
        v = 1 - (1 - p) * (1 - p);
        break;
    case AnimationCurve::easeInOut:
        v = p * p * (3 - 2 * p);
        break;
    }
    return static_cast<float>(v);
}

double SmoothAnimation::elapsed() const
{
    if (m_suspended)
        return m_elapsedWhenSuspended;
    return RunLoop::main().monotonic() - m_startTime;
}

void SmoothAnimation::schedule()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    if (!m_animating || m_suspended)
        return;
    std::weak_ptr<SmoothAnimation*> anchor = m_anchor;
    m_timer = RunLoop::main().repeating(1.0 / m_frameRate, 0, [anchor] {
        if (const auto self = anchor.lock(); self && *self)
            (*self)->frame();
    });
}

void SmoothAnimation::startAnimation()
{
    if (m_animating)
        return;
    m_animating = true;
    m_startTime = RunLoop::main().monotonic();
    m_elapsedWhenSuspended = 0;
    const auto anchor = m_anchor;

    if (m_mode == AnimationBlockingMode::blocking) {
        // 0.25 seconds at 60 frames a second makes 15 steps and 16 reports, 0/15 to 15/15; a zero
        // duration still reports 0 and 1.
        const int frames = std::max(1, static_cast<int>(std::ceil(m_duration * m_frameRate)));
        for (int i = 0; i <= frames && *anchor && m_animating; ++i)
            setCurrentProgress(static_cast<float>(i) / static_cast<float>(frames));
        if (*anchor && m_animating) {
            m_animating = false;
            if (didEnd)
                didEnd(*this);
        }
        return;
    }

    setCurrentProgress(0);
    // If the handler only stopped the animation, schedule() sees that and creates no timer.
    if (*anchor)
        schedule();
}

void SmoothAnimation::frame()
{
    if (!m_animating)
        return;
    const auto anchor = m_anchor;
    const double t = m_duration > 0 ? elapsed() / m_duration : 1.0;
    // A hair short of the end counts as the end, so float rounding cannot add a frame.
    const float progress = t >= 1.0 - 1e-9 ? 1.0f : static_cast<float>(t);
    setCurrentProgress(progress);
    if (!*anchor || !m_animating || progress < 1.0f)
        return;
    // State and timer are cleared before didEnd runs, so the handler can start the animation
    // again; the copy lets it replace didEnd meanwhile.
    m_animating = false;
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    if (didEnd) {
        const auto handler = didEnd;
        handler(*this);
    }
}

void SmoothAnimation::stopAnimation()
{
    if (!m_animating)
        return;
    m_animating = false;
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    if (didStop) {
        const auto handler = didStop;
        handler(*this);
    }
}

void SmoothAnimation::setSuspended(bool suspended)
{
    if (m_suspended == suspended)
        return;
    if (suspended) {
        m_elapsedWhenSuspended = RunLoop::main().monotonic() - m_startTime;
        m_suspended = true;
        schedule(); // drops the timer
    } else {
        m_suspended = false;
        // Shifts the start so that suspended time does not count: suspended 0.2 seconds in and
        // resumed at clock time 10, the start becomes 9.8.
        m_startTime = RunLoop::main().monotonic() - m_elapsedWhenSuspended;
        schedule();
    }
}
