#pragma once

#include <QRectF>

class RangeSlider;

// Told of the user's drags and of where the knobs are. Value changes do not come here; they
// come through RangeSlider::onControlChanged and the value signals.
class RangeSliderDelegate {
public:
    virtual ~RangeSliderDelegate() = default;
    // A mouse-down chose a knob.
    virtual void rangeSliderDidBeginTracking(RangeSlider&) { }
    // The mouse went up at the end of a gesture that chose a knob (or the slider was disabled
    // during it): exactly one per begin.
    virtual void rangeSliderDidEndTracking(RangeSlider&) { }
    // Sent each time a knob's rectangle is computed, in the slider's widget coordinates.
    virtual void startHandleRectChanged(RangeSlider&, const QRectF&) { }
    virtual void endHandleRectChanged(RangeSlider&, const QRectF&) { }
};
