/*
 * Chooses the presenter that shows alerts and places the program's own panels on a window. Errors
 * are turned into a critical alert without buttons of its own and go through current(), so an
 * installed presenter receives them too. presentPanel() bypasses the presenter and shows the
 * widget directly.
 */
#include "desktop/Presenters.h"

#include "desktop/QtPresenter.h"

namespace {
Presenter* g_installed = nullptr;
}

Presenter& Presenters::current()
{
    return g_installed ? *g_installed : qt();
}

void Presenters::install(Presenter* presenter)
{
    // Only the pointer is kept, so the installer must put back nullptr or another presenter before
    // destroying this one.
    g_installed = presenter;
}

Presenter& Presenters::qt()
{
    // Built on the first call, so an installed presenter that is used throughout never causes it
    // to be made.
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

void Presenters::presentPanel(QWidget* panel, QWidget* parent, PanelModality modality)
{
    if (!panel)
        return;
    QWidget* sheet = sheetWindow(parent);
    Qt::WindowFlags flags = panel->windowFlags();
    // A plain widget lacks the window flag and would be drawn inside its parent; a widget that is
    // already a window keeps its own type.
    if (!(flags & Qt::Window))
        flags |= Qt::Dialog;
    // Modality must be set while the panel is hidden.
    panel->hide();
    // The flags are passed along because setParent() with a parent alone resets them and would
    // embed the panel in the window.
    panel->setParent(sheet, flags);
    if (modality == PanelModality::Modeless)
        panel->setWindowModality(Qt::NonModal);
    else
        panel->setWindowModality(sheet ? Qt::WindowModal : Qt::ApplicationModal);
    // The panel must come from new and have no other owner that deletes it, since closing it
    // destroys it.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->show();
    panel->raise();
    panel->activateWindow();
}

namespace {
AlertRequest errorAlert(
    const QString& description, const QString& recoverySuggestion, QWidget* parent)
{
    AlertRequest request;
    request.style = AlertStyle::Critical;
    request.messageText = description;
    request.informativeText = recoverySuggestion;
    request.parent = parent;
    return request;
}
} // namespace

bool Presenters::presentError(
    const QString& description, const QString& recoverySuggestion, QWidget* parent)
{
    current().runAlert(errorAlert(description, recoverySuggestion, parent));
    return false;
}

void Presenters::showError(
    const QString& description, const QString& recoverySuggestion, QWidget* parent)
{
    current().showAlert(errorAlert(description, recoverySuggestion, parent), [](const QString&) {});
}
