#pragma once

#include "desktop/Presenter.h"

// The presenter in use: Qt's dialogs unless a test installed a scripted one.
class Presenters {
public:
    static Presenter& current();
    // Installs `presenter` (not owned); nullptr goes back to Qt's dialogs.
    static void install(Presenter* presenter);
    static Presenter& qt();

    // The window a sheet for `parent` goes on: its window while that is visible (and not
    // minimized), else null, for an application-modal panel.
    static QWidget* sheetWindow(QWidget* parent);

    enum class PanelModality {
        // A sheet on the parent's window (window-modal), else application-modal.
        Blocking,
        // Kept above the parent's window (a window of its own without one); every other
        // window, the menus and their keys go on answering.
        Modeless,
    };
    // Shows a panel of the program's own (a dialog, or any widget, made a window) on
    // `parent`'s window while that is visible (see PanelModality) and returns at once: no
    // nested event loop, so the caller's work goes on. The panel deletes itself on close.
    static void presentPanel(
        QWidget* panel, QWidget* parent, PanelModality modality = PanelModality::Blocking);

    // The standard presentation of an error: an alert with the description and the recovery
    // suggestion, and one "OK". Blocks; returns whether the error was recovered from, which
    // such an alert never does (false).
    static bool presentError(const QString& description, const QString& recoverySuggestion = {},
        QWidget* parent = nullptr);
    // The same alert without waiting for it: shown, and the call returns at once.
    static void showError(const QString& description, const QString& recoverySuggestion = {},
        QWidget* parent = nullptr);
};
