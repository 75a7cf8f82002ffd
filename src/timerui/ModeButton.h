#pragma once

#include <QAbstractButton>

// The small square that selects a button's mode: marked while on, empty while off. While it
// is on, presses (and Space) are swallowed (the mode is already the selected one); off, a
// click or Space sends clicked() to the host. It takes Tab focus, and reads as a check box
// that is checked while on; its state changes only through setState().
class ModeButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ModeButton(QWidget* parent = nullptr);

    Qt::CheckState state() const { return m_state; }
    // Also sets the mark: "TavrinSquareSelection" while on, nothing otherwise.
    void setState(Qt::CheckState state);

    QSize sizeHint() const override { return { 18, 18 }; }

protected:
    void nextCheckState() override { }
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateImage();

    Qt::CheckState m_state = Qt::Unchecked;
};
