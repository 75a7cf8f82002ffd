#pragma once

#include "app/VersionCheck.h"

#include <QDialog>

class QLabel;
class QPushButton;

// What the update window asks of the checker.
class VersionCheckWindowControllerDelegate {
public:
    virtual ~VersionCheckWindowControllerDelegate() = default;
    virtual const VersionDictionary& versionDictionary() const = 0;
    virtual void openDownloadPage() = 0;
};

// The update window ("VersionCheckWindow"): the feed's title, "New version is <new>, you have
// <running>." and the feed's message, all shown as plain text, with Download, Later and the
// button that switches the automatic check off or on (it follows `autoCheckForUpdates`).
// Every showWindow() shows the texts of the latest result.
class VersionCheckWindowController : public QDialog {
    Q_OBJECT

public:
    explicit VersionCheckWindowController(QWidget* parent = nullptr);
    ~VersionCheckWindowController() override;

    VersionCheckWindowControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(VersionCheckWindowControllerDelegate* delegate) { m_delegate = delegate; }

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* detailsLabel() const { return m_detailsLabel; }
    QLabel* messageTextField() const { return m_messageTextField; }
    QPushButton* checkButton() const { return m_checkButton; }
    QPushButton* laterButton() const { return m_laterButton; }
    QPushButton* downloadButton() const { return m_downloadButton; }

    // Fills the texts from the delegate's result and brings the window forward.
    void showWindow();
    // "Disable Checking" with its tool tip while the automatic check is on, "Enable Checking"
    // while it is off.
    virtual void updateCheckButton(bool autoCheck);

    void toggleVersionCheck();
    void laterAction();
    void downloadAction();

private:
    void windowDidLoad();
    void fillTexts();

    VersionCheckWindowControllerDelegate* m_delegate = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_detailsLabel = nullptr;
    QLabel* m_messageTextField = nullptr;
    QPushButton* m_checkButton = nullptr;
    QPushButton* m_laterButton = nullptr;
    QPushButton* m_downloadButton = nullptr;
    Observation m_autoCheckObservation;
};
