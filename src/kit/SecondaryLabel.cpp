/*
 * Computes a readable grey for a label and keeps it current. apply() attaches one event filter to
 * the label; on palette, parent or show events it takes the parent's text colour, finds the
 * background behind the label and searches for the faintest mix that still has enough contrast.
 * The filter holds no colours of its own, so each update starts afresh.
 */
#include "kit/SecondaryLabel.h"

#include <QEvent>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace {

double channel(double c)
{
    // Undoes the sRGB transfer curve, since luminance is a weighted sum of linear light; the
    // weights in luminance() add up to 1.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF())
        + 0.0722 * channel(rgb.blueF());
}

QColor mix(const QColor& from, const QColor& to, double share)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * share),
        float(a.greenF() + (b.greenF() - a.greenF()) * share),
        float(a.blueF() + (b.blueF() - a.blueF()) * share));
}

// Keeps the label's grey in step with the palette it inherits.
class Follower : public QObject {
public:
    // The label is the QObject parent, so the follower is deleted along with it.
    explicit Follower(QWidget* label)
        : QObject(label)
        , m_label(label)
    {
        label->installEventFilter(this);
        update();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // setPalette() in update() sends a PaletteChange straight back here; the flag stops that
        // from recursing.
        if (watched == m_label && !m_updating
            && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange
                || event->type() == QEvent::Show))
            update();
        return false;
    }

private:
    void update()
    {
        m_updating = true;
        // The text colour comes from the parent's palette: ours holds the grey already.
        const QWidget* source = m_label->parentWidget() ? m_label->parentWidget() : m_label;
        const QColor text = source->palette().color(QPalette::WindowText);
        const QColor grey = SecondaryLabel::color(text, SecondaryLabel::backgroundOf(m_label));
        QPalette palette = m_label->palette();
        if (palette.color(QPalette::WindowText) != grey || palette.color(QPalette::Text) != grey) {
            palette.setColor(QPalette::WindowText, grey);
            palette.setColor(QPalette::Text, grey);
            m_label->setPalette(palette);
        }
        m_label->setForegroundRole(QPalette::WindowText);
        m_updating = false;
    }

    QWidget* m_label;
    bool m_updating = false;
};

} // namespace

namespace SecondaryLabel {

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor color(const QColor& text, const QColor& background, double minimum)
{
    // A little above the minimum, so that rounding to 8-bit channels cannot fall below it.
    const double wanted = minimum + 0.05;
    // Tries the strongest fade first and steps back towards the text colour. Black on white at the
    // default minimum fails at 0.50 (about 3.98) and 0.48 (4.27), and passes at 0.46 (4.59 against
    // 4.55).
    for (double share = 0.5; share > 0.0; share -= 0.02) {
        const QColor grey = mix(text, background, share);
        if (contrastRatio(grey, background) >= wanted)
            return grey;
    }
    return text.toRgb();
}

QColor backgroundOf(const QWidget* widget)
{
    // The walk ends at the window, so a dialog does not take the background of the window that
    // owns it.
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(w->backgroundRole());
    }
    return widget->palette().color(QPalette::Window);
}

void apply(QWidget* label)
{
    // The property marks a label that already has a follower, so a second call adds no second
    // filter.
    if (!label || label->property("velmoraSecondaryLabel").toBool())
        return;
    label->setProperty("velmoraSecondaryLabel", true);
    new Follower(label);
}

} // namespace SecondaryLabel
