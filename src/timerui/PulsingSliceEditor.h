#pragma once

#include "kit/SliceEditor.h"
#include "kit/ValueAnimationLoop.h"
#include "timerui/Pulsar.h"
#include "timerui/PulseListener.h"

#include <memory>
#include <optional>
#include <vector>

// A slice editor whose crown breathes: while pulsing, the ring thickens by a fifth of its
// thickness over 1 s and thins back over 2 s, without end, and the listener hears of every
// step. Make it with std::make_shared (the pulse holds the editor weakly).
//
// The breathing runs for a whole session with the window shown, so it is cheap: its steps come
// at most frameRate times a second, a step asks for a redraw only when the drawn ring would
// change since its last drawing (its edge moves by a device pixel, or the turn of a slice's
// gradient changes a pixel's colour by a whole level), and its gradients are filled from cached
// pictures on the painting thread, at widths of whole quarter pixels whose shapes are kept.
class PulsingSliceEditor : public SliceEditor, public Pulsar {
public:
    static constexpr double defaultPulseGrowRate = 0.2;
    // Steps of the breathing a second: an ambient animation draws at most 20 frames a second,
    // and each costs the whole window's repaint machinery, so it takes fewer.
    static constexpr double frameRate = 15;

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

    // Draws as the slice editor does, and remembers what it drew.
    void paint(QPainter& painter, const QSizeF& size) override;

protected:
    // A hidden ring has no frames.
    void shownChanged(bool shown) override;
    // While it breathes the ring is drawn at widths of whole quarter device pixels: closer to
    // the pulse than the eye can tell, and few enough that the shapes come back.
    double paintedThickness(double devicePixelRatio) const override;

private:
    // What a step of the breathing can change in the drawing.
    struct SliceLook {
        double gradientAngle = 0;
        std::optional<SliceGradient> gradient;
        // A linear gradient across the slice's outline of these bounds; else its angle is
        // only known to move its colours along the rim.
        bool linear = false;
        QRectF bounds;
    };
    struct Look {
        double thickness = 0;
        std::vector<SliceLook> slices;
        double radius = 0;
        double devicePixelRatio = 1;
    };
    Look currentLook(double devicePixelRatio) const;
    // Whether the ring as it stands now differs by a device pixel from its last drawing (also
    // when it was never drawn).
    bool movesADevicePixel() const;
    void pulseMoved(double value);
    void notifyListener();

    std::optional<Look> m_drawn;

    std::weak_ptr<PulseListener*> m_pulseListener;
    double m_pulse = 0;
    std::unique_ptr<ValueAnimationLoop> m_animationLoop;
};
