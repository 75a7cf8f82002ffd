#pragma once

#include "kit/SliceGradient.h"
#include "timer/Mode.h"

#include <QWidget>

#include <optional>

// One swatch of the day dial's legend: the session colours of `mode`, full when active and
// faded when not, or one of two custom gradients in their place (the other tasks' pink).
class LegendaColorView : public QWidget {
    Q_OBJECT

public:
    explicit LegendaColorView(QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool useCustomGradient() const { return m_useCustomGradient; }
    void setUseCustomGradient(bool use);
    const std::optional<SliceGradient>& customGradient() const { return m_customGradient; }
    void setCustomGradient(std::optional<SliceGradient> gradient);
    const std::optional<SliceGradient>& customGradientDisabled() const
    {
        return m_customGradientDisabled;
    }
    void setCustomGradientDisabled(std::optional<SliceGradient> gradient);

    // What the swatch fills itself with; none draws nothing.
    std::optional<SliceGradient> gradient() const;
    // Fills `bounds` (widget coordinates) with the gradient, from bottom to top.
    void paint(QPainter& painter, const QRectF& bounds) const;

    QSize sizeHint() const override { return { 14, 14 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Mode m_mode = Mode::Work;
    bool m_active = true;
    bool m_useCustomGradient = false;
    std::optional<SliceGradient> m_customGradient;
    std::optional<SliceGradient> m_customGradientDisabled;
};
