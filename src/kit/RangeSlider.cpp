/*
 * Puts a two-knob slider core inside a Qt widget. Mouse, enable and palette events go down into
 * the core, with the y axis turned over on the way; the core answers synchronously through its
 * listener calls, which become Qt signals, a change handler, delegate calls and repaints. Values
 * live in the core alone, so the getters and signals read them back from there.
 */
#include "kit/RangeSlider.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

RangeSlider::RangeSlider(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_core.setPalette(palette());
    m_core.setEnabled(isEnabled());
    // Registered last, so that handing over the palette and enabled state above calls nothing back
    // into a widget still being built.
    m_core.setListener(this);
}

RangeSlider::~RangeSlider()
{
    m_core.setListener(nullptr);
}

// Old and stored values are compared because the core refuses a value that is not finite; the
// signal then carries what was really stored. The selection is kept as fractions: with a maximum
// of 10, a start at 0.5 reads 5, and 6 once the minimum becomes 2.
void RangeSlider::setMinValue(double value)
{
    const double old = m_core.minValue();
    m_core.setMinValue(value);
    if (m_core.minValue() != old)
        emit minValueChanged(m_core.minValue());
}

void RangeSlider::setMaxValue(double value)
{
    const double old = m_core.maxValue();
    m_core.setMaxValue(value);
    if (m_core.maxValue() != old)
        emit maxValueChanged(m_core.maxValue());
}

void RangeSlider::setSnapsToIntegers(bool on)
{
    if (on == m_core.snapsToIntegers())
        return;
    m_core.setSnapsToIntegers(on);
    emit snapsToIntegersChanged(on);
}

void RangeSlider::setInclusiveLengthForSnapTo(bool on)
{
    if (on == m_core.inclusiveLengthForSnapTo())
        return;
    m_core.setInclusiveLengthForSnapTo(on);
    emit inclusiveLengthForSnapToChanged(on);
}

void RangeSlider::setAllowClicksOnBarToMoveSliders(bool on)
{
    if (on == m_core.allowClicksOnBarToMoveSliders())
        return;
    m_core.setAllowClicksOnBarToMoveSliders(on);
    emit allowClicksOnBarToMoveSlidersChanged(on);
}

void RangeSlider::setKnobStyle(RangeSliderKnobStyle style)
{
    m_core.setKnobStyle(style);
    // The stored style alone changes nothing else; the picture should follow it all the same.
    update();
}

void RangeSlider::setStartAndEnd(bool animated, double start, double end)
{
    m_core.setStartAndEnd(animated, start, end);
}

// Not a plain getter: the core reports each computed rectangle, so this also reaches the delegate.
// A delegate that calls it from startHandleRectChanged would recurse without end.
QRectF RangeSlider::startKnobRect()
{
    return flipped(m_core.startKnobRect(size()));
}
QRectF RangeSlider::endKnobRect()
{
    return flipped(m_core.endKnobRect(size()));
}

QSize RangeSlider::sizeHint() const
{
    return { 200, 20 };
}
QSize RangeSlider::minimumSizeHint() const
{
    return { 40, 14 };
}

QPointF RangeSlider::unflipped(QPointF point) const
{
    return { point.x(), height() - point.y() };
}

// The origin moves from the bottom edge to the top edge, hence the extra height term: in a widget
// 20 high, y 2.5 with height 16 becomes 1.5.
QRectF RangeSlider::flipped(const QRectF& rect) const
{
    return { rect.x(), height() - rect.y() - rect.height(), rect.width(), rect.height() };
}

void RangeSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_core.paint(painter, size());
}

void RangeSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_leftButtonDown = true;
    m_core.mouseDown(unflipped(event->position()), size());
    event->accept();
}

void RangeSlider::mouseMoveEvent(QMouseEvent* event)
{
    // The flag proves that the press began here, and the button mask that it is still held; a drag
    // needs both.
    if (!m_leftButtonDown || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    m_core.mouseDragged(unflipped(event->position()), size());
    event->accept();
}

void RangeSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_leftButtonDown) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_leftButtonDown = false;
    m_core.mouseUp();
    event->accept();
}

void RangeSlider::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Forgetting the press keeps the rest of this gesture away from the core, which ends its
        // own tracking in setEnabled() below.
        if (!isEnabled())
            m_leftButtonDown = false;
        m_core.setEnabled(isEnabled());
    } else if (event->type() == QEvent::PaletteChange)
        m_core.setPalette(palette());
    QWidget::changeEvent(event);
}

void RangeSlider::valueDidChange(RangeSliderCore::Key key)
{
    switch (key) {
    case RangeSliderCore::Key::start:
        emit startChanged(start());
        break;
    case RangeSliderCore::Key::end:
        emit endChanged(end());
        break;
    case RangeSliderCore::Key::length:
        emit lengthChanged(length());
        break;
    }
}

void RangeSlider::controlChanged()
{
    if (m_onControlChanged)
        m_onControlChanged(*this);
}

void RangeSlider::needsDisplay()
{
    // The animated move steps its frames without an event loop, so they are painted at once.
    if (m_core.isAnimating())
        repaint();
    else
        update();
}

void RangeSlider::didBeginTracking()
{
    if (m_delegate)
        m_delegate->rangeSliderDidBeginTracking(*this);
}

void RangeSlider::didEndTracking()
{
    if (m_delegate)
        m_delegate->rangeSliderDidEndTracking(*this);
}

// The core works with y up, so the rectangle is turned over before the delegate sees it.
void RangeSlider::startKnobRectChanged(const QRectF& rect)
{
    if (m_delegate)
        m_delegate->startHandleRectChanged(*this, flipped(rect));
}

void RangeSlider::endKnobRectChanged(const QRectF& rect)
{
    if (m_delegate)
        m_delegate->endHandleRectChanged(*this, flipped(rect));
}
