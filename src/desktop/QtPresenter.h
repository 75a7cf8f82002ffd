#pragma once

#include "desktop/Presenter.h"

class QFileDialog;
class QMessageBox;

// Alerts as QMessageBox, file panels as QFileDialog. A panel whose parent's window is visible
// is window-modal on it (a sheet); any other is application-modal. The non-blocking forms
// open the dialog and return; the dialog deletes itself once answered.
class QtPresenter : public Presenter {
public:
    void showAlert(const AlertRequest& request, AlertCompletion completion) override;
    QString runAlert(const AlertRequest& request) override;
    void showFilePanel(const FilePanelRequest& request, FileCompletion completion) override;
    std::optional<QString> runFilePanel(const FilePanelRequest& request) override;

    // The dialogs, made but not shown (tests look at them).
    static QMessageBox* makeAlert(const AlertRequest& request);
    static QFileDialog* makeFilePanel(const FilePanelRequest& request);
    // The identity of the button that closed `box` (Escape and closing answer the cancel button).
    static QString answer(const QMessageBox* box);
    static std::optional<QString> answer(const QFileDialog* dialog, int result);
};
