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

// The most a colour channel of `gradient` changes per unit of its location, in levels of 255.
double levelsPerLocation(const SliceGradient& gradient)
{
    const QGradientStops& stops = gradient.stops();
    double most = 0;
    for (qsizetype i = 1; i < stops.size(); ++i) {
        const QColor& a = stops[i - 1].second;
        const QColor& b = stops[i].second;
        const double change = 255.0
            * std::max({ std::abs(a.redF() - b.redF()), std::abs(a.greenF() - b.greenF()),
                std::abs(a.blueF() - b.blueF()), std::abs(a.alphaF() - b.alphaF()) });
        const double span = stops[i].first - stops[i - 1].first;
        if (change == 0)
            continue;
        if (!(span > 0))
            return INFINITY;
        most = std::max(most, change / span);
    }
    return most;
}

// How far, at most, the location of a linear gradient laid across `bounds` (as
// SliceGradient::linearEnds lays it) moves anywhere within `radius` of `centre` when its angle
// turns from `from` to `to` degrees. The location is affine in the point, so is its change:
// the change at the centre plus the radius times the change's slope bounds it.
double locationShift(
    const QRectF& bounds, const QPointF& centre, double radius, double from, double to)
{
    // The location grows by this vector per point from the middle of the bounds.
    const auto slope = [&bounds](double degrees) {
        const double a = degrees * std::numbers::pi / 180.0;
        const QPointF direction(std::cos(a), std::sin(a));
        const double half = bounds.width() * 0.5 * std::abs(direction.x())
            + bounds.height() * 0.5 * std::abs(direction.y());
        return half > 0 ? direction / (2 * half) : QPointF(INFINITY, INFINITY);
    };
    const QPointF change = slope(to) - slope(from);
    const QPointF offset = centre - bounds.center();
    return std::abs(offset.x() * change.x() + offset.y() * change.y())
        + radius * std::hypot(change.x(), change.y());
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
    look.slices.reserve(slices().size());
    for (const SlicePtr& slice : slices()) {
        SliceLook& s = look.slices.emplace_back();
        s.gradientAngle = slice->gradientAngle();
        s.gradient = slice->gradient();
        // Filled with a linear gradient across its outline as last built.
        s.linear = slice->gradientStyle() == GradientStyle::linear && s.gradient
            && s.gradient->isValid() && !slice->pattern() && slice->cachedPath();
        if (s.linear)
            s.bounds = slice->cachedPath()->body.boundingRect();
    }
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
        || now.slices.size() != m_drawn->slices.size())
        return true;
    const QPointF centre = dialCentre();
    for (std::size_t i = 0; i < now.slices.size(); ++i) {
        const SliceLook& a = m_drawn->slices[i];
        const SliceLook& b = now.slices[i];
        if (a.gradient != b.gradient || a.linear != b.linear || a.bounds != b.bounds)
            return true;
        if (a.gradientAngle == b.gradientAngle)
            continue;
        if (b.linear) {
            // The turn changes a colour by the location's shift times the gradient's slope.
            const double levels
                = locationShift(b.bounds, centre, now.radius, a.gradientAngle, b.gradientAngle)
                * levelsPerLocation(*b.gradient);
            if (levels >= 1)
                return true;
            continue;
        }
        // A turn of another fill moves its colours furthest at the rim.
        const double turn = angleBetween(a.gradientAngle, b.gradientAngle);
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
