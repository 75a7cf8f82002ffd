#pragma once

#include "kit/Popover.h"

#include <memory>

class StatusItemViewController;

// The transient popover of the tray item, made once and shown again and again: the program's
// popover around the tray's task list, placed next to the tray icon (or the point of the
// click): below it when there is room, else above, and always inside the screen's free area,
// at the size its content needs at the present font and scale.
class StatusItemPopover : public Popover {
    Q_OBJECT

public:
    explicit StatusItemPopover(std::unique_ptr<StatusItemViewController> controller);
    ~StatusItemPopover() override;

    StatusItemViewController* contentViewController() const;
    // 380 x 460 at the usual font, larger with larger letters, never below what the content
    // needs; asked at every showing.
    QSize sizeHint() const override;
};
