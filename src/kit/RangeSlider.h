#pragma once

#include "kit/RangeSliderCore.h"
#include "kit/RangeSliderDelegate.h"

#include <QWidget>

#include <functional>

// A horizontal control with two knobs that select a sub-range of [minValue, maxValue]. The
// selection is held as fractions of the range; every change of start or end is reported by
// the value signals and then onControlChanged. Disabling the widget (QWidget::setEnabled)
// makes it ignore the mouse and draw a paler fill.
class RangeSlider : public QWidget, private RangeSliderCore::Listener {
    Q_OBJECT
    Q_PROPERTY(double start READ start WRITE setStart NOTIFY startChanged)
    Q_PROPERTY(double end READ end WRITE setEnd NOTIFY endChanged)
    Q_PROPERTY(double length READ length NOTIFY lengthChanged)
    Q_PROPERTY(double minValue READ minValue WRITE setMinValue NOTIFY minValueChanged)
    Q_PROPERTY(double maxValue READ maxValue WRITE setMaxValue NOTIFY maxValueChanged)
    Q_PROPERTY(double minimumLength READ minimumLength WRITE setMinimumLength)
    Q_PROPERTY(bool snapsToIntegers READ snapsToIntegers WRITE setSnapsToIntegers NOTIFY
            snapsToIntegersChanged)
    Q_PROPERTY(bool inclusiveLengthForSnapTo READ inclusiveLengthForSnapTo WRITE
            setInclusiveLengthForSnapTo NOTIFY inclusiveLengthForSnapToChanged)
    Q_PROPERTY(bool allowClicksOnBarToMoveSliders READ allowClicksOnBarToMoveSliders WRITE
            setAllowClicksOnBarToMoveSliders NOTIFY allowClicksOnBarToMoveSlidersChanged)

public:
    using ControlChanged = std::function<void(RangeSlider&)>;

    explicit RangeSlider(QWidget* parent = nullptr);
    ~RangeSlider() override;

    // Not owned; whoever sets it clears it before it goes away.
    RangeSliderDelegate* delegate() const { return m_delegate; }
    void setDelegate(RangeSliderDelegate* delegate) { m_delegate = delegate; }
    // Called after each change of start or end, after the value signals.
    void setOnControlChanged(ControlChanged handler) { m_onControlChanged = std::move(handler); }

    double start() const { return m_core.start(); }
    double end() const { return m_core.end(); }
    double length() const { return m_core.length(); }
    void setStart(double value) { m_core.setStart(value); }
    void setEnd(double value) { m_core.setEnd(value); }
    const SelectionRange& selection() const { return m_core.selection(); }

    double minValue() const { return m_core.minValue(); }
    void setMinValue(double value);
    double maxValue() const { return m_core.maxValue(); }
    // Values of 0 or less (or not finite) keep the old maximum.
    void setMaxValue(double value);
    double minimumLength() const { return m_core.minimumLength(); }
    void setMinimumLength(double value) { m_core.setMinimumLength(value); }
    bool snapsToIntegers() const { return m_core.snapsToIntegers(); }
    void setSnapsToIntegers(bool on);
    bool inclusiveLengthForSnapTo() const { return m_core.inclusiveLengthForSnapTo(); }
    void setInclusiveLengthForSnapTo(bool on);
    bool allowClicksOnBarToMoveSliders() const { return m_core.allowClicksOnBarToMoveSliders(); }
    void setAllowClicksOnBarToMoveSliders(bool on);
    RangeSliderColorStyle colorStyle() const { return m_core.colorStyle(); }
    void setColorStyle(RangeSliderColorStyle style) { m_core.setColorStyle(style); }
    RangeSliderKnobStyle knobStyle() const { return m_core.knobStyle(); }
    void setKnobStyle(RangeSliderKnobStyle style);

    // Moves both knobs to values. Animated, it returns after the ~0.25 s move with the
    // selection set, having handled no other event meanwhile.
    void setStartAndEnd(bool animated, double start, double end);
    bool isAnimating() const { return m_core.isAnimating(); }

    // Knob rectangles in widget coordinates (also sent to the delegate).
    QRectF startKnobRect();
    QRectF endKnobRect();

    RangeSliderCore& core() { return m_core; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void startChanged(double start);
    void endChanged(double end);
    void lengthChanged(double length);
    void minValueChanged(double minValue);
    void maxValueChanged(double maxValue);
    void snapsToIntegersChanged(bool on);
    void inclusiveLengthForSnapToChanged(bool on);
    void allowClicksOnBarToMoveSlidersChanged(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPointF unflipped(QPointF point) const;
    QRectF flipped(const QRectF& rect) const;

    void valueDidChange(RangeSliderCore::Key key) override;
    void controlChanged() override;
    void needsDisplay() override;
    void didBeginTracking() override;
    void didEndTracking() override;
    void startKnobRectChanged(const QRectF& rect) override;
    void endKnobRectChanged(const QRectF& rect) override;

    RangeSliderCore m_core;
    RangeSliderDelegate* m_delegate = nullptr;
    ControlChanged m_onControlChanged;
    bool m_leftButtonDown = false;
};
