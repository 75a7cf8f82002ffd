/*
 * Picks the presenter that shows alerts: the one set through install(), or else a Qt one built on
 * first use. The installed pointer is not owned, so its object must outlive its use here;
 * installing null brings the Qt one back.
 */
#include "platform/Presenters.h"

#include "platform/QtPresenter.h"

namespace {
Presenter* g_installed = nullptr;
}

Presenter& Presenters::current()
{
    return g_installed ? *g_installed : qt();
}

void Presenters::install(Presenter* presenter)
{
    g_installed = presenter;
}

Presenter& Presenters::qt()
{
    static QtPresenter presenter;
    return presenter;
}

QWidget* Presenters::sheetWindow(QWidget* parent)
{
    if (!parent)
        return nullptr;
    QWidget* window = parent->window();
    if (!window->isVisible() || window->isMinimized())
        return nullptr;
    return window;
}

bool Presenters::presentError(const QString& description, const QString& recoverySuggestion,
                              QWidget* parent)
{
    AlertRequest request;
    request.style = AlertStyle::Critical;
    request.messageText = description;
    request.informativeText = recoverySuggestion;
    request.parent = parent;
    // The answer is dropped and false returned, so a failing caller can return this call directly.
    current().runAlert(request);
    return false;
}
