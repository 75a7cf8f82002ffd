/*
 * Chains single animations into an endless loop: each phase's end callback builds the phase of the
 * opposite direction and starts it. The callbacks reach the loop through a shared cell holding its
 * address, which the destructor blanks, so a phase that outlives the loop reports to nobody. Frame
 * rate and suspension live in the loop and are copied into every new phase.
 */
#include "kit/AnimationLoop.h"

#include "platform/Log.h"

AnimationLoop::AnimationLoop(const LoopConfiguration& configuration, Operation first)
    : m_configuration(configuration)
    , m_anchor(std::make_shared<AnimationLoop*>(this))
{
    // Inside a constructor this class's makeAnimation() runs, even if a subclass overrides it. It
    // needs m_anchor, which is initialised last, so it belongs in the body.
    m_running = makeAnimation(first);
}

AnimationLoop::AnimationLoop(double duration, AnimationCurve curve)
    : AnimationLoop(
        LoopConfiguration { { duration, curve }, { duration, curve } }, Operation::increment)
{
}

AnimationLoop::AnimationLoop()
    : AnimationLoop(1.0, AnimationCurve::easeInOut)
{
}

AnimationLoop::~AnimationLoop()
{
    *m_anchor = nullptr;
}

AnimationLoop::DirectedAnimation AnimationLoop::makeAnimation(Operation operation)
{
    const LoopConfiguration::AnimationStep& step
        = operation == Operation::increment ? m_configuration.increase : m_configuration.decrease;
    auto animation = std::make_shared<SmoothAnimation>(step.duration, step.animationCurve);
    animation->setAnimationBlockingMode(AnimationBlockingMode::nonblocking);
    animation->setFrameRate(m_frameRate);
    animation->setSuspended(m_suspended);
    std::weak_ptr<AnimationLoop*> anchor = m_anchor;
    animation->didEnd = [anchor](SmoothAnimation& ended) {
        if (const auto loop = anchor.lock(); loop && *loop)
            (*loop)->animationDidEnd(ended);
    };
    // The relay: reports carry the operation of the phase running at that moment.
    animation->setProgressHandler([anchor](float progress) {
        const auto loop = anchor.lock();
        if (!loop || !*loop)
            return;
        // The copy keeps the closure alive if the handler replaces itself while running.
        const ProgressHandler handler = (*loop)->progressHandler();
        if (handler)
            handler(static_cast<double>(progress), (*loop)->operation());
    });
    return { animation, operation };
}

void AnimationLoop::animationDidEnd(SmoothAnimation& animation)
{
    // A late report from a replaced phase must not start a second chain.
    if (&animation == m_running.animation.get())
        turnAround();
}

void AnimationLoop::turnAround()
{
    // The ended phase may still be on the stack (its end report called us): keep it alive
    // until this step is over.
    const DirectedAnimation ended = m_running;
    m_running = makeAnimation(opposite(ended.operation));
    // m_running is replaced before the start, so the new phase's reports already carry the new
    // direction.
    m_running.animation->startAnimation();
}

void AnimationLoop::start()
{
    if (m_running.animation->isAnimating())
        fatal(QStringLiteral("AnimationLoop started while it is animating"));
    m_running.animation->startAnimation();
}

void AnimationLoop::stop()
{
    const DirectedAnimation stopped = m_running;
    // Silencing comes before stopping, so a report made while stopping reaches no one.
    stopped.animation->setProgressHandler([](float) {});
    stopped.animation->stopAnimation();
    m_running = makeAnimation(Operation::increment);
}

void AnimationLoop::setFrameRate(double framesPerSecond)
{
    m_frameRate = SmoothAnimation::clampedFrameRate(framesPerSecond);
    // An idle phase was built with the old rate and is updated here; after a phase under way,
    // makeAnimation() applies the new one.
    if (!m_running.animation->isAnimating())
        m_running.animation->setFrameRate(m_frameRate);
}

void AnimationLoop::setSuspended(bool suspended)
{
    m_suspended = suspended;
    m_running.animation->setSuspended(suspended);
}
