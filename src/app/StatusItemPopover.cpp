#include "app/StatusItemPopover.h"

#include "app/StatusItemViewController.h"

StatusItemPopover::StatusItemPopover(std::unique_ptr<StatusItemViewController> controller)
{
    setObjectName(QStringLiteral("statusItemPopover"));
    StatusItemViewController* list = controller.get();
    setContentViewController(std::move(controller), [list] { return list->view(); });
    resize(380, 460);
}

StatusItemPopover::~StatusItemPopover() = default;

StatusItemViewController* StatusItemPopover::contentViewController() const
{
    return static_cast<StatusItemViewController*>(Popover::contentViewController());
}
