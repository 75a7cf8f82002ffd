#pragma once

#include <QColor>
#include <QPushButton>

// A push button that can draw its title in a colour of its own. Without one it draws exactly
// as QPushButton does. A disabled button keeps the style's disabled text colour.
class ColorButtonCell : public QPushButton {
    Q_OBJECT

public:
    explicit ColorButtonCell(QWidget* parent = nullptr);
    explicit ColorButtonCell(const QString& text, QWidget* parent = nullptr);

    // Invalid (the start value) means the style's own title colour.
    QColor foregroundColor() const { return m_foregroundColor; }
    void setForegroundColor(const QColor& color);

    // Draws the whole button into `painter`, as paintEvent does.
    void paint(QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_foregroundColor;
};
