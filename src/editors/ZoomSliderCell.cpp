/*
 * Fits fractional seconds into the slider's whole-number range and paints according to whether
 * that range has any length. With room to move, the stock slider paints itself; otherwise groove
 * and knob are drawn in two passes so the knob can be shifted. Each limit setter keeps the range
 * ordered, so set the minimum before the maximum, and the value after both.
 */
#include "editors/ZoomSliderCell.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int seconds(double value)
{
    // NaN would pass through the clamp, and converting it to int is undefined; infinities become 0
    // here too.
    if (!std::isfinite(value))
        return 0;
    return int(std::clamp(value, 0.0, double(std::numeric_limits<int>::max())));
}

} // namespace

ZoomSliderCell::ZoomSliderCell(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
    setTracking(false);
    setRange(0, 0);
}

ZoomSliderCell::~ZoomSliderCell() = default;

void ZoomSliderCell::setMinValue(double value)
{
    const int low = seconds(std::ceil(value));
    // A minimum above the maximum drags it along: 59.2 set on 10..50 gives 60..60.
    setRange(low, std::max(low, maximum()));
}

void ZoomSliderCell::setMaxValue(double value)
{
    const int high = seconds(std::floor(value));
    setRange(minimum(), std::max(minimum(), high));
}

void ZoomSliderCell::setDoubleValue(double value)
{
    setValue(seconds(std::round(value)));
}

QRect ZoomSliderCell::drawnKnobRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    QRect knob = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    if (maximum() <= minimum())
        knob.moveLeft(width() - knob.width());
    return knob;
}

void ZoomSliderCell::paintEvent(QPaintEvent* event)
{
    if (maximum() > minimum()) {
        QSlider::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderGroove;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    const QRect knob
        = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The style works out the handle's place from the option, so the painter is moved instead.
    painter.translate(drawnKnobRect().left() - knob.left(), 0);
    option.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}
