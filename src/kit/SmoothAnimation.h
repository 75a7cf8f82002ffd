#pragma once

#include <functional>
#include <memory>

class Timer;

// The easing a caller asks for. The progress reported is always linear in time; the curve only
// shapes currentValue().
enum class AnimationCurve { easeInOut, easeIn, easeOut, linear };

enum class AnimationBlockingMode {
    // start() delivers every frame before it returns (no time passes on the run loop).
    blocking,
    // Frames arrive from RunLoop::main() while the program goes on.
    nonblocking,
};

// One timed animation that reports its progress, 0 at the start to 1 at the end, at a fixed
// frame rate of at most 60 frames a second, driven by RunLoop::main() so that tests move it
// with the VirtualLoop. While suspended (its window is hidden) it has no timer at all and its
// clock stands still.
class SmoothAnimation : public std::enable_shared_from_this<SmoothAnimation> {
public:
    static constexpr double maximumFrameRate = 60.0;

    SmoothAnimation(double duration, AnimationCurve curve);
    virtual ~SmoothAnimation();
    SmoothAnimation(const SmoothAnimation&) = delete;
    SmoothAnimation& operator=(const SmoothAnimation&) = delete;

    double duration() const { return m_duration; }
    AnimationCurve animationCurve() const { return m_curve; }
    double frameRate() const { return m_frameRate; }
    // Clamped to (0, 60] (clampedFrameRate).
    void setFrameRate(double framesPerSecond);
    // The rate an animation takes for `framesPerSecond`: at most 60, and 60 for none.
    static double clampedFrameRate(double framesPerSecond);
    AnimationBlockingMode animationBlockingMode() const { return m_mode; }
    void setAnimationBlockingMode(AnimationBlockingMode mode) { m_mode = mode; }

    // Called with every new progress (the value read back from currentProgress()).
    const std::function<void(float)>& progressHandler() const { return m_progressHandler; }
    void setProgressHandler(std::function<void(float)> handler)
    {
        m_progressHandler = std::move(handler);
    }
    // The animation's delegate: it ran to its end, or was stopped.
    std::function<void(SmoothAnimation&)> didEnd;
    std::function<void(SmoothAnimation&)> didStop;

    float currentProgress() const { return m_progress; }
    // Stores the progress (clamped to 0…1) and reports it.
    virtual void setCurrentProgress(float progress);
    // The progress shaped by the curve.
    float currentValue() const;

    bool isAnimating() const { return m_animating; }
    // Starts from progress 0 (reported at once); does nothing while animating.
    void startAnimation();
    // Ends without reaching 1; reports no progress, calls didStop.
    void stopAnimation();

    bool isSuspended() const { return m_suspended; }
    void setSuspended(bool suspended);

private:
    void frame();
    void schedule();
    double elapsed() const;

    double m_duration;
    AnimationCurve m_curve;
    double m_frameRate = maximumFrameRate;
    AnimationBlockingMode m_mode = AnimationBlockingMode::nonblocking;
    std::function<void(float)> m_progressHandler;
    float m_progress = 0;
    bool m_animating = false;
    bool m_suspended = false;
    double m_startTime = 0;
    double m_elapsedWhenSuspended = 0;
    std::shared_ptr<Timer> m_timer;
    // Nulled by the destructor: callbacks find out whether the animation still exists.
    std::shared_ptr<SmoothAnimation*> m_anchor;
};
