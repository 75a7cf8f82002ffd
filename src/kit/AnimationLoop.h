#pragma once

#include "kit/SmoothAnimation.h"

#include <functional>
#include <memory>

// Two timed animations in turn without end: an increase phase, then a decrease phase, then an
// increase again, each reporting its progress from 0 to 1 with its direction, until stop().
// Frames come from RunLoop::main() at most 60 times a second (frameRate()); while suspended (the
// window is hidden) the loop has no timer and stands still.
class AnimationLoop {
public:
    enum class Operation { increment, decrement };
    static Operation opposite(Operation operation)
    {
        return operation == Operation::increment ? Operation::decrement : Operation::increment;
    }

    struct LoopConfiguration {
        struct AnimationStep {
            double duration = 1.0;
            AnimationCurve animationCurve = AnimationCurve::easeInOut;
        };
        AnimationStep increase;
        AnimationStep decrease;
    };

    // One phase of the loop.
    struct DirectedAnimation {
        std::shared_ptr<SmoothAnimation> animation;
        Operation operation = Operation::increment;
    };

    using ProgressHandler = std::function<void(double progress, Operation operation)>;

    // Nothing starts until start().
    AnimationLoop(const LoopConfiguration& configuration, Operation first);
    // Both phases with one duration and curve, beginning with an increase.
    AnimationLoop(double duration, AnimationCurve curve);
    // One second, ease in and out.
    AnimationLoop();
    virtual ~AnimationLoop();
    AnimationLoop(const AnimationLoop&) = delete;
    AnimationLoop& operator=(const AnimationLoop&) = delete;

    const LoopConfiguration& configuration() const { return m_configuration; }
    const DirectedAnimation& runningAnimation() const { return m_running; }

    virtual Operation operation() const { return m_running.operation; }
    virtual bool isAnimating() const { return m_running.animation->isAnimating(); }

    // Takes effect at the next report; none silences the loop without stopping it.
    virtual const ProgressHandler& progressHandler() const { return m_progressHandler; }
    virtual void setProgressHandler(ProgressHandler handler)
    {
        m_progressHandler = std::move(handler);
    }

    // A phase for the operation, not started; its reports reach progressHandler.
    virtual DirectedAnimation makeAnimation(Operation operation);
    // The running phase ended: the next one begins. Other animations are ignored.
    virtual void animationDidEnd(SmoothAnimation& animation);
    virtual void turnAround();
    // Fatal while the running phase is animating (check isAnimating() first).
    virtual void start();
    // Stops without a last report and rewinds: the next start() begins an increase from 0.
    virtual void stop();

    bool isSuspended() const { return m_suspended; }
    void setSuspended(bool suspended);

    // Frames a second of the phases, SmoothAnimation's 60 unless set (clamped the same way).
    // A phase under way keeps its rate until it ends.
    double frameRate() const { return m_frameRate; }
    void setFrameRate(double framesPerSecond);

private:
    LoopConfiguration m_configuration;
    DirectedAnimation m_running;
    ProgressHandler m_progressHandler;
    bool m_suspended = false;
    double m_frameRate = SmoothAnimation::maximumFrameRate;
    std::shared_ptr<AnimationLoop*> m_anchor;
};
