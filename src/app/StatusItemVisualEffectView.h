#pragma once

#include "kit/DoubleClickable.h"

#include <QWidget>

// The background of the tray popover: the window colour with a thin border, since the popover
// has no frame of its own. A double click of the left button on it (with every key of
// modifierFlags() held) runs doubleClickAction(); single clicks and other double clicks do
// nothing.
class StatusItemVisualEffectView : public DoubleClickable<QWidget> {
    Q_OBJECT

public:
    explicit StatusItemVisualEffectView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
