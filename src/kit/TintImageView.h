#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

// Shows an image scaled proportionally to fit, centred, with template images drawn in a tint.
// The image named "CheckmarkCircle" is replaced by our drawn checkmark seal and always shown in
// the label colour (the palette's window text), whatever the tint.
class TintImageView : public QWidget {
    Q_OBJECT

public:
    // An image as the view takes it: its pixels, the name it is known by, and whether only its
    // alpha counts (a template image, drawn in the tint). Non-template images are drawn as
    // they are.
    struct Image {
        QImage pixels;
        QString name;
        bool isTemplate = false;

        bool isNull() const { return pixels.isNull(); }
    };

    static QString checkmarkCircleName() { return QStringLiteral("CheckmarkCircle"); }

    explicit TintImageView(QWidget* parent = nullptr);

    const Image& image() const { return m_image; }
    // A null image shows nothing.
    void setImage(const Image& image);

    // An invalid colour (the start value) means the label colour.
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);

    // What is on screen now: whether an image is shown and the colour it is tinted with.
    bool isShowingImage() const { return !m_shown.isNull(); }
    QColor shownColor() const;

    // Draws the shown image into `bounds`, as paintEvent does.
    void paint(QPainter& painter, const QRectF& bounds) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool isCheckmarkCircle() const { return m_image.name == checkmarkCircleName(); }
    QColor labelColor() const;
    // Shows the current image tinted with `color` (invalid: the label colour).
    void showImage(const QColor& color);
    void refresh();

    Image m_image;
    QColor m_tint;
    Image m_shown;
    QColor m_shownColor;
};
