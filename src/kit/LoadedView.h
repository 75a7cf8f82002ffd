#pragma once

#include <QPointer>
#include <QWidget>

#include <utility>

// A controller's view, made on first use: `load` builds it, and `didLoad` finishes it once it
// is held in `view`, so that whatever didLoad() reaches can already ask for the view. The
// controllers' view() is this with their loadView() and viewDidLoad().
template <class Load, class DidLoad>
QWidget* loadViewOnce(QPointer<QWidget>& view, Load&& load, DidLoad&& didLoad)
{
    if (!view) {
        view = std::forward<Load>(load)();
        std::forward<DidLoad>(didLoad)();
    }
    return view;
}
