#pragma once

#include <QColor>
#include <QString>

#include <functional>

// The edges of a row that offer actions: leading (0) and trailing (1).
enum class RowActionEdge { Leading = 0, Trailing = 1 };

// One action offered on a task row ("Completed", "Reset", "Delete"...).
struct TaskRowAction {
    enum class Style { Regular = 0, Destructive = 1 };

    Style style = Style::Regular;
    QString title;
    // Invalid: the default colour of the style.
    QColor backgroundColor;
    QString imageName;
    std::function<void()> handler;
};
