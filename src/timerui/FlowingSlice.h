#pragma once

#include "kit/Slice.h"
#include "timerui/FlowingGradient.h"

#include <optional>

// A slice whose fill turns with `flow` (0 to 1, kept there by whoever drives it): the gradient
// angle goes back by 360 × flow from the stored one and, with a flowing gradient, the end
// colour's stop sits at `flow`.
class FlowingSlice : public Slice {
public:
    using Slice::Slice;

    const std::optional<FlowingGradient>& flowingGradient() const { return m_flowingGradient; }
    void setFlowingGradient(std::optional<FlowingGradient> gradient)
    {
        m_flowingGradient = std::move(gradient);
    }
    double flow() const { return m_flow; }
    void setFlow(double flow) { m_flow = flow; }

    double gradientAngle() const override;
    std::optional<SliceGradient> gradient() const override;
    void setGradient(std::optional<SliceGradient> gradient) override;

private:
    std::optional<FlowingGradient> m_flowingGradient;
    double m_flow = 0;
};
