#pragma once

#include "kit/AnimationLoop.h"

#include <functional>
#include <memory>

// An AnimationLoop turned into a value that swings from 0 up to `value` and back down without
// end: value × p while increasing, value − value × p while decreasing.
class ValueAnimationLoop {
public:
    ValueAnimationLoop(double value, const AnimationLoop::LoopConfiguration& configuration,
        AnimationLoop::Operation first);
    virtual ~ValueAnimationLoop();
    ValueAnimationLoop(const ValueAnimationLoop&) = delete;
    ValueAnimationLoop& operator=(const ValueAnimationLoop&) = delete;

    AnimationLoop& loop() const { return *m_loop; }
    double value() const { return m_value; }

    virtual const std::function<void(double)>& progressHandler() const { return m_progressHandler; }
    virtual void setProgressHandler(std::function<void(double)> handler)
    {
        m_progressHandler = std::move(handler);
    }

    virtual bool isAnimating() const { return m_loop->isAnimating(); }
    // Fatal while animating, as AnimationLoop::start.
    virtual void start() { m_loop->start(); }
    virtual void stop() { m_loop->stop(); }
    // No frames while suspended (the window is hidden); the swing resumes where it stood.
    void setSuspended(bool suspended) { m_loop->setSuspended(suspended); }
    // Frames a second of the swing (see AnimationLoop::setFrameRate).
    void setFrameRate(double framesPerSecond) { m_loop->setFrameRate(framesPerSecond); }

private:
    std::unique_ptr<AnimationLoop> m_loop;
    double m_value;
    std::function<void(double)> m_progressHandler;
    std::shared_ptr<ValueAnimationLoop*> m_anchor;
};
