#pragma once

#include "platform/NotificationCenter.h"

#include <QDialog>

#include <memory>

class ImportReport;
class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class ScrollingTextView;

// The alert that follows an import: it opens while the file is read, with its button
// disabled, a progress bar of how much of the file has been read and a Cancel button that
// stops the import and closes the panel, and shows the outcome of its ImportReport (texts,
// warning look, the scrolling list of discarded sessions) when the import ends. Otherwise
// only the user closes it, and only once the report enables its buttons.
class ImportPanel : public QDialog {
    Q_OBJECT

public:
    explicit ImportPanel(std::shared_ptr<ImportReport> report, QWidget* parent = nullptr);
    ~ImportPanel() override;

    // Makes and shows a panel that deletes itself when closed: a window-modal sheet on
    // `mainWindow` when that is a widget, otherwise a window of its own that blocks nothing.
    // Returns at once. What AppDelegate::presentImportPanel does in the application.
    static ImportPanel* present(const std::shared_ptr<ImportReport>& report, QObject* mainWindow);

    const std::shared_ptr<ImportReport>& report() const { return m_report; }
    QLabel* iconLabel() const { return m_icon; }
    QLabel* messageLabel() const { return m_message; }
    QLabel* informativeLabel() const { return m_informative; }
    QPushButton* okButton() const { return m_ok; }
    // Shown while the import runs.
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The scrolling list of the report's messages; null without one.
    ScrollingTextView* accessoryView() const { return m_accessory; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();
    void refreshProgress();
    void cancelImport();

    std::shared_ptr<ImportReport> m_report;
    Observation m_observation;
    Observation m_progressObservation;
    QLabel* m_icon = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_informative = nullptr;
    QVBoxLayout* m_texts = nullptr;
    ScrollingTextView* m_accessory = nullptr;
    QString m_accessoryText;
    QDialogButtonBox* m_buttons = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_progress = nullptr;
};
