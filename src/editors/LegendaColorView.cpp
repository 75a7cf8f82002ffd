/*
 * Paints a swatch from state held in the widget: each setter stores its value and calls update(),
 * and the later paint event resolves the colours through gradient() and fills the whole widget.
 */
#include "editors/LegendaColorView.h"

#include "editors/SessionColors.h"

#include <QPainter>

LegendaColorView::LegendaColorView(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LegendaColorView::setMode(Mode mode)
{
    m_mode = mode;
    update();
}

void LegendaColorView::setActive(bool active)
{
    m_active = active;
    update();
}

void LegendaColorView::setUseCustomGradient(bool use)
{
    m_useCustomGradient = use;
    update();
}

void LegendaColorView::setCustomGradient(std::optional<SliceGradient> gradient)
{
    m_customGradient = std::move(gradient);
    update();
}

void LegendaColorView::setCustomGradientDisabled(std::optional<SliceGradient> gradient)
{
    m_customGradientDisabled = std::move(gradient);
    update();
}

std::optional<SliceGradient> LegendaColorView::gradient() const
{
    // The custom pair replaces the session colours completely: an unset one gives none, with no
    // fall back to the mode's colours.
    if (m_useCustomGradient)
        return m_active ? m_customGradient : m_customGradientDisabled;
    return SessionColors::sessionGradient(!m_active, m_mode == Mode::Break);
}

void LegendaColorView::paint(QPainter& painter, const QRectF& bounds) const
{
    const auto fill = gradient();
    if (!fill || !fill->isValid())
        return;
    // The gradient's angles are those of the dial, y up: 90 degrees runs from bottom to top.
    painter.save();
    // Together with the scale this maps y to top + bottom - y, so bounds from 0 to 14 land on
    // themselves with 2 going to 12. Translating after the flip would move the other way.
    painter.translate(0, bounds.top() + bounds.bottom());
    painter.scale(1, -1);
    painter.fillRect(bounds, fill->linearBrush(bounds, 90));
    painter.restore();
}

void LegendaColorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}
