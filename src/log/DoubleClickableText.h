#pragma once

#include "kit/DoubleClickable.h"

#include <QLabel>

// A text that runs an action when it is double-clicked with at least the given modifier keys
// held (extra keys are allowed), with any mouse button. The action runs as the double click's
// button goes up; a third click of a burst runs nothing.
class DoubleClickableText : public DoubleClickable<QLabel> {
    Q_OBJECT

public:
    explicit DoubleClickableText(QWidget* parent = nullptr);
};
