#pragma once

#include "kit/SliceEditor.h"
#include "kit/ValueAnimationLoop.h"
#include "timerui/Pulsar.h"
#include "timerui/PulseListener.h"

#include <memory>

// A slice editor whose crown breathes: while pulsing, the ring thickens by a fifth of its
// thickness over 1 s and thins back over 2 s, without end, and the listener hears of every
// step. Make it with std::make_shared (the pulse holds the editor weakly).
class PulsingSliceEditor : public SliceEditor, public Pulsar {
public:
    static constexpr double defaultPulseGrowRate = 0.2;

    PulsingSliceEditor();
    ~PulsingSliceEditor() override;

    // The editor is in place (size and thickness set): builds the pulse loop.
    void awakeFromNib();

    PulseListener* pulseListener() const;
    void setPulseListener(PulseListener* listener);

    // The base thickness plus the pulse while the pulse animates, else the base thickness.
    double thickness() const override;
    // The resting thickness, whatever the pulse does.
    double baseThickness() const { return SliceEditor::thickness(); }

    // Builds the loop from the resting thickness of this moment; the amplitude stays fixed
    // afterwards.
    virtual void setupPulseLoop();
    void startPulse() override;
    // Stops the loop, puts the pulse back to 0 and tells the listener once.
    void stopPulse() override;

    double pulse() const override { return m_pulse; }
    double pulseGrowRate() const override { return defaultPulseGrowRate; }

    ValueAnimationLoop& animationLoop() const { return *m_animationLoop; }

protected:
    // A hidden ring has no frames.
    void shownChanged(bool shown) override;

private:
    void pulseMoved(double value);
    void notifyListener();

    std::weak_ptr<PulseListener*> m_pulseListener;
    double m_pulse = 0;
    std::unique_ptr<ValueAnimationLoop> m_animationLoop;
};
