#pragma once

#include <QWidget>

// The background of the day dial's popover: the control background at half opacity over the
// window, with a thin border, since the popover has no frame of its own.
class RunSliceEditorBackground : public QWidget {
    Q_OBJECT

public:
    explicit RunSliceEditorBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
