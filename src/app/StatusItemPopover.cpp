#include "app/StatusItemPopover.h"

#include "app/StatusItemViewController.h"

StatusItemPopover::StatusItemPopover(std::unique_ptr<StatusItemViewController> controller)
{
    setObjectName(QStringLiteral("statusItemPopover"));
    StatusItemViewController* list = controller.get();
    setContentViewController(std::move(controller), [list] { return list->view(); });
}

QSize StatusItemPopover::sizeHint() const
{
    // A list of a few rows at the present font: larger letters, a larger popover. Long task
    // names do not widen it; they end in "…".
    const QFontMetrics metrics = fontMetrics();
    return QSize(380, 460)
        .expandedTo(QSize(38 * metrics.averageCharWidth(), 27 * metrics.lineSpacing()))
        .expandedTo(minimumSizeHint());
}

StatusItemPopover::~StatusItemPopover() = default;

StatusItemViewController* StatusItemPopover::contentViewController() const
{
    return static_cast<StatusItemViewController*>(Popover::contentViewController());
}
