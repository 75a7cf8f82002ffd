#include "timerui/ModeButton.h"

#include "kit/ImageAssets.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
const QString selectionImage = QStringLiteral("TavrinSquareSelection");
}

ModeButton::ModeButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    // Checked while on, for screen readers; clicks do not toggle it (nextCheckState).
    setCheckable(true);
    setIconSize(QSize(16, 16));
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void ModeButton::setState(Qt::CheckState state)
{
    m_state = state;
    {
        const QSignalBlocker quiet(this);
        setChecked(state == Qt::Checked);
    }
    updateImage();
}

void ModeButton::keyPressEvent(QKeyEvent* event)
{
    if (m_state == Qt::Checked
        && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select)) {
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ModeButton::updateImage()
{
    // A missing picture only leaves the square empty.
    setIcon(m_state == Qt::Checked ? ImageAssets::iconNamed(selectionImage, palette()) : QIcon());
    update();
}

void ModeButton::mousePressEvent(QMouseEvent* event)
{
    if (m_state == Qt::Checked) {
        // Taken here so that the press does not reach the button around us.
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void ModeButton::mouseReleaseEvent(QMouseEvent* event)
{
    QAbstractButton::mouseReleaseEvent(event);
    // A swallowed press leaves its release here as well.
    event->accept();
}

void ModeButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateImage();
}

void ModeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
    if (!icon().isNull()) {
        icon().paint(&painter, rect(), Qt::AlignCenter);
        return;
    }
    // The empty square, drawn where the mark would sit.
    QColor frame = palette().color(QPalette::WindowText);
    frame.setAlphaF(isDown() ? 0.8 : 0.45);
    painter.setPen(QPen(frame, 1.5));
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
}
