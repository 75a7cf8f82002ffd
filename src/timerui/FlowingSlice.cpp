/*
 * Derives the angle and fill from the flow at each read, so the stored values stay untouched.
 */
#include "timerui/FlowingSlice.h"

double FlowingSlice::gradientAngle() const
{
    const double stored = Slice::gradientAngle();
    if (!(m_flow > 0))
        return stored;
    // A stored 90 at flow 0.5 gives -90, which wraps to 270.
    const double angle = stored - 360.0 * m_flow;
    return angle < 0 ? angle + 360.0 : angle;
}

std::optional<SliceGradient> FlowingSlice::gradient() const
{
    if (m_flow > 0 && m_flowingGradient)
        return m_flowingGradient->gradient(1, m_flow);
    return Slice::gradient();
}

void FlowingSlice::setGradient(std::optional<SliceGradient> gradient)
{
    Slice::setGradient(std::move(gradient));
}
