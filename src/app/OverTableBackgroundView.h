#pragma once

#include <QWidget>

// The background behind the task table: the content colour of the palette (the base colour
// lists are drawn on), so the panes read as one surface.
class OverTableBackgroundView : public QWidget {
    Q_OBJECT

public:
    explicit OverTableBackgroundView(QWidget* parent = nullptr);

    // The palette role it fills with.
    static constexpr QPalette::ColorRole material = QPalette::Base;
};
