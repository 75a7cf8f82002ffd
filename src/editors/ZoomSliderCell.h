#pragma once

#include <QSlider>

// The session editor's zoom slider: a horizontal slider over a length in whole seconds. When
// its maximum is not above its minimum (the window cannot grow beyond the session) the knob
// is drawn at the right end, where the longest window would be, instead of at the left.
//
// It reports the user's choice only when the knob is let go (no tracking): each choice lays
// the editor's window out anew.
class ZoomSliderCell : public QSlider {
    Q_OBJECT

public:
    explicit ZoomSliderCell(QWidget* parent = nullptr);
    ~ZoomSliderCell() override;

    // Seconds; the minimum rounds up and the maximum down to whole seconds, and a maximum
    // below the minimum is the minimum.
    double minValue() const { return minimum(); }
    void setMinValue(double seconds);
    double maxValue() const { return maximum(); }
    void setMaxValue(double seconds);
    double doubleValue() const { return value(); }
    void setDoubleValue(double seconds);

    // Where the knob is drawn, in the slider's coordinates.
    QRect drawnKnobRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
