#include "timerui/PulsingSliceEditor.h"

#include <cmath>

namespace {

// Below this a move of the pulse is not worth a redraw.
constexpr double redrawThreshold = 0.01;

std::unique_ptr<ValueAnimationLoop> makeLoop(double value, double increase, AnimationCurve upCurve,
    double decrease, AnimationCurve downCurve)
{
    AnimationLoop::LoopConfiguration configuration;
    configuration.increase = { increase, upCurve };
    configuration.decrease = { decrease, downCurve };
    return std::make_unique<ValueAnimationLoop>(
        value, configuration, AnimationLoop::Operation::increment);
}

} // namespace

PulsingSliceEditor::PulsingSliceEditor()
    // Until the editor is in place it pulses by nothing.
    : m_animationLoop(makeLoop(0, 1.0, AnimationCurve::easeInOut, 1.0, AnimationCurve::easeInOut))
{
    m_animationLoop->setSuspended(!isShown());
}

PulsingSliceEditor::~PulsingSliceEditor() = default;

void PulsingSliceEditor::awakeFromNib()
{
    setupPulseLoop();
}

PulseListener* PulsingSliceEditor::pulseListener() const
{
    const auto anchor = m_pulseListener.lock();
    return anchor ? *anchor : nullptr;
}

void PulsingSliceEditor::setPulseListener(PulseListener* listener)
{
    m_pulseListener = listener ? listener->weakHandle() : std::weak_ptr<PulseListener*>();
}

double PulsingSliceEditor::thickness() const
{
    const double base = SliceEditor::thickness();
    return m_animationLoop->isAnimating() ? base + m_pulse : base;
}

void PulsingSliceEditor::setupPulseLoop()
{
    const double amplitude = thickness() * defaultPulseGrowRate;
    auto loop = makeLoop(amplitude, 1.0, AnimationCurve::easeOut, 2.0, AnimationCurve::easeInOut);
    std::weak_ptr<SliceEditor> weak = weak_from_this();
    loop->setProgressHandler([weak](double value) {
        if (const auto self = weak.lock())
            static_cast<PulsingSliceEditor&>(*self).pulseMoved(value);
    });
    if (m_animationLoop->isAnimating())
        m_animationLoop->stop();
    m_animationLoop = std::move(loop);
    m_animationLoop->setSuspended(!isShown());
}

void PulsingSliceEditor::startPulse()
{
    if (m_animationLoop->isAnimating())
        return;
    m_animationLoop->start();
}

void PulsingSliceEditor::stopPulse()
{
    m_animationLoop->stop();
    const double old = m_pulse;
    m_pulse = 0;
    if (std::abs(old) > redrawThreshold)
        setNeedsDisplay();
    notifyListener();
}

void PulsingSliceEditor::shownChanged(bool shown)
{
    m_animationLoop->setSuspended(!shown);
}

void PulsingSliceEditor::pulseMoved(double value)
{
    const double old = m_pulse;
    m_pulse = value;
    if (std::abs(value - old) > redrawThreshold)
        setNeedsDisplay();
    notifyListener();
}

void PulsingSliceEditor::notifyListener()
{
    if (PulseListener* listener = pulseListener())
        listener->pulseDidChange();
}
