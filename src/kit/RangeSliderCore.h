#pragma once

#include "kit/RangeSliderStyle.h"

#include <QColor>
#include <QGradientStops>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

class QPainter;
class QPalette;

// The widget-free half of the two-knob slider: its values, geometry, mouse gestures, the
// animated move and the drawing. Geometry is in unflipped coordinates (origin at the bottom
// left, y up) of a view of the given size; the widget converts at its edge.
class RangeSliderCore {
public:
    // Keys of the observable values that a selection change notifies.
    enum class Key { start, end, length };
    static const char* keyName(Key key);

    // Everything the core tells its owner. Calls come synchronously from the operation that
    // caused them.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void valueWillChange(Key) { }
        virtual void valueDidChange(Key) { }
        // After the did-change notices, when start or end changed.
        virtual void controlChanged() { }
        virtual void needsDisplay() { }
        virtual void didBeginTracking() { }
        virtual void didEndTracking() { }
        // Sent each time a knob rectangle is computed (unflipped coordinates).
        virtual void startKnobRectChanged(const QRectF&) { }
        virtual void endKnobRectChanged(const QRectF&) { }
    };

    // How the blocking animation reads time and waits between frames; tests inject a fake.
    struct FrameClock {
        std::function<double()> now; // seconds on any steady clock
        std::function<void(double seconds)> wait;
    };
    static FrameClock systemFrameClock();

    struct Shadow {
        QColor color;
        QPointF offset;
        double blurRadius = 0;
    };

    struct BarGeometry {
        double height = 0;
        double y = 0;
        double cornerRadius = 0;
    };

    static constexpr double animationDuration = 0.25;
    static constexpr double frameInterval = 1.0 / 60.0;

    RangeSliderCore();

    void setListener(Listener* listener) { m_listener = listener; }

    // Values, with R = maxValue − minValue.
    double start() const;
    double end() const;
    double length() const;
    // No clamping. A value whose fraction of the range is not finite is ignored.
    void setStart(double value);
    void setEnd(double value);
    const SelectionRange& selection() const { return m_selection; }
    // The one path by which the selection changes: notices, then controlChanged().
    void setSelection(const SelectionRange& selection);

    double minValue() const { return m_minValue; }
    // Kept below maxValue by the caller; a value that is not finite is ignored.
    void setMinValue(double value);
    double maxValue() const { return m_maxValue; }
    // Only finite values above 0 are taken; anything else keeps the old maximum.
    void setMaxValue(double value);
    double minimumLength() const { return m_minimumLength; }
    // Not finite is ignored.
    void setMinimumLength(double value);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool snapsToIntegers() const { return m_snapsToIntegers; }
    void setSnapsToIntegers(bool on) { m_snapsToIntegers = on; }
    bool inclusiveLengthForSnapTo() const { return m_inclusiveLengthForSnapTo; }
    void setInclusiveLengthForSnapTo(bool on) { m_inclusiveLengthForSnapTo = on; }
    bool allowClicksOnBarToMoveSliders() const { return m_allowClicksOnBarToMoveSliders; }
    void setAllowClicksOnBarToMoveSliders(bool on) { m_allowClicksOnBarToMoveSliders = on; }
    RangeSliderColorStyle colorStyle() const { return m_colorStyle; }
    void setColorStyle(RangeSliderColorStyle style);
    RangeSliderKnobStyle knobStyle() const { return m_knobStyle; }
    void setKnobStyle(RangeSliderKnobStyle style) { m_knobStyle = style; }

    // Colours of the track and of the `system` style; a change drops the made gradients.
    void setPalette(const QPalette& palette);

    // Moves both knobs to values (not clamped). Animated, the call blocks for about
    // animationDuration, stepping frames itself without running any event loop, and sets the
    // selection (one round of notices) only at the end.
    void setStartAndEnd(bool animated, double start, double end);
    bool isAnimating() const { return m_animating; }
    SelectionRange animationBounds() const { return m_animationBounds; }
    void setFrameClock(FrameClock clock) { m_clock = std::move(clock); }

    // Geometry for a view of `size`.
    double knobWidth(QSizeF size) const;
    QRectF startKnobRect(QSizeF size);
    QRectF endKnobRect(QSizeF size);
    QRectF selectionBarRect(QSizeF size, double trackWidth, double y, double height) const;
    static BarGeometry barGeometry(QSizeF size);

    // Mouse, in unflipped coordinates of a view of `size`.
    void mouseDown(QPointF point, QSizeF size);
    void mouseDragged(QPointF point, QSizeF size);
    void mouseUp();
    // Moves the chosen knob to x (see the pushing rule in the .cpp).
    void dragKnob(double x, QSizeF size);
    std::optional<Boundary> currentSliderDragging() const { return m_currentSliderDragging; }
    bool isTracking() const { return m_tracking; }

    // Draws the whole view in `painter`'s current coordinates (y down, as Qt paints).
    void paint(QPainter& painter, QSizeF size);

    // Made on first use.
    const QGradientStops& sliderGradient();
    const QGradientStops& barBackgroundGradient();
    const Shadow& sliderShadow();
    // Stops at 0 and 0.75 from the colour; stops the program when they cannot be made.
    static QGradientStops makeBarFillGradient(bool enabled, const QColor& color);
    QGradientStops makeBarFillGradient(bool enabled, RangeSliderColorStyle style) const;
    QColor styleColor() const;

private:
    double range() const { return m_maxValue - m_minValue; }
    SelectionRange shownFractions() const;
    void redisplay();
    void animate(const SelectionRange& target);

    Listener* m_listener = nullptr;
    bool m_enabled = true;
    SelectionRange m_animationBounds { 0, 0 };
    double m_minimumLength = 0;
    double m_minValue = 0;
    double m_maxValue = 1;
    bool m_snapsToIntegers = false;
    bool m_inclusiveLengthForSnapTo = true;
    bool m_allowClicksOnBarToMoveSliders = true;
    RangeSliderColorStyle m_colorStyle = RangeSliderColorStyle::yellow;
    RangeSliderKnobStyle m_knobStyle = RangeSliderKnobStyle::square;
    SelectionRange m_selection;
    std::optional<Boundary> m_currentSliderDragging;
    // A mouse-down chose a knob and its mouse-up has not come yet.
    bool m_tracking = false;
    bool m_animating = false;
    // Bumped by every animated move, so that a move started from inside another ends it.
    unsigned m_animationGeneration = 0;
    FrameClock m_clock;

    QColor m_controlColor;
    QColor m_controlBackgroundColor;
    QColor m_accentColor;
    std::optional<QGradientStops> m_sliderGradient;
    std::optional<QGradientStops> m_barBackgroundGradient;
    std::optional<QGradientStops> m_barFillGradient;
    std::optional<Shadow> m_sliderShadow;
};
