#include "timerui/PulsingSliceEditor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Below this a move of the pulse is not worth a redraw.
constexpr double redrawThreshold = 0.01;

std::unique_ptr<ValueAnimationLoop> makeLoop(double value, double increase, AnimationCurve upCurve,
    double decrease, AnimationCurve downCurve)
{
    AnimationLoop::LoopConfiguration configuration;
    configuration.increase = { increase, upCurve };
    configuration.decrease = { decrease, downCurve };
    auto loop = std::make_unique<ValueAnimationLoop>(
        value, configuration, AnimationLoop::Operation::increment);
    loop->setFrameRate(PulsingSliceEditor::frameRate);
    return loop;
}

// The distance between two angles in degrees, the short way round.
double angleBetween(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

} // namespace

PulsingSliceEditor::PulsingSliceEditor()
    // Until the editor is in place it pulses by nothing.
    : m_animationLoop(makeLoop(0, 1.0, AnimationCurve::easeInOut, 1.0, AnimationCurve::easeInOut))
{
    m_animationLoop->setSuspended(!isShown());
    setFillsFromGradientPictures(true);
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

double PulsingSliceEditor::paintedThickness(double devicePixelRatio) const
{
    const double exact = thickness();
    if (!m_animationLoop->isAnimating())
        return exact;
    const double quarters = 4 * std::max(1.0, devicePixelRatio);
    return std::round(exact * quarters) / quarters;
}

void PulsingSliceEditor::paint(QPainter& painter, const QSizeF& size)
{
    SliceEditor::paint(painter, size);
    m_drawn = currentLook(painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
}

PulsingSliceEditor::Look PulsingSliceEditor::currentLook(double devicePixelRatio) const
{
    Look look;
    look.thickness = thickness();
    for (const SlicePtr& slice : slices())
        look.gradientAngles.push_back(slice->gradientAngle());
    look.radius = std::min(size().width(), size().height()) * 0.5;
    look.devicePixelRatio = devicePixelRatio;
    return look;
}

bool PulsingSliceEditor::movesADevicePixel() const
{
    if (!m_drawn)
        return true;
    const Look now = currentLook(m_drawn->devicePixelRatio);
    const double pixel = 1.0 / now.devicePixelRatio;
    if (std::abs(now.thickness - m_drawn->thickness) >= pixel || now.radius != m_drawn->radius
        || now.gradientAngles.size() != m_drawn->gradientAngles.size())
        return true;
    // A turn of the gradient moves its colours furthest at the rim.
    for (std::size_t i = 0; i < now.gradientAngles.size(); ++i) {
        const double turn = angleBetween(now.gradientAngles[i], m_drawn->gradientAngles[i]);
        if (turn * std::numbers::pi / 180.0 * now.radius >= pixel)
            return true;
    }
    return false;
}

void PulsingSliceEditor::pulseMoved(double value)
{
    const double old = m_pulse;
    m_pulse = value;
    // The listener turns the gradient at each step: the redraw is decided once it has.
    notifyListener();
    if (std::abs(value - old) > redrawThreshold && movesADevicePixel())
        setNeedsDisplay();
}

void PulsingSliceEditor::notifyListener()
{
    if (PulseListener* listener = pulseListener())
        listener->pulseDidChange();
}
