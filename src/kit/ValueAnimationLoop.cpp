/*
 * Maps the progress of an AnimationLoop to a value that rises or falls with the operation. With a
 * value of 200, progress 0.25 reports 50 while increasing and 150 while decreasing.
 */
#include "kit/ValueAnimationLoop.h"

ValueAnimationLoop::ValueAnimationLoop(double value,
    const AnimationLoop::LoopConfiguration& configuration, AnimationLoop::Operation first)
    : m_loop(std::make_unique<AnimationLoop>(configuration, first))
    , m_value(value)
    , m_anchor(std::make_shared<ValueAnimationLoop*>(this))
{
    std::weak_ptr<ValueAnimationLoop*> anchor = m_anchor;
    m_loop->setProgressHandler([anchor](double progress, AnimationLoop::Operation operation) {
        const auto self = anchor.lock();
        if (!self || !*self)
            return;
        // Copied, so the handler can replace itself while it runs.
        const auto handler = (*self)->progressHandler();
        if (!handler)
            return;
        const double v = (*self)->m_value;
        handler(operation == AnimationLoop::Operation::increment ? v * progress : v - v * progress);
    });
}

ValueAnimationLoop::~ValueAnimationLoop()
{
    *m_anchor = nullptr;
}
