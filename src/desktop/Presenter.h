#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

enum class AlertStyle { Warning, Informational, Critical };

struct AlertButton {
    // What the caller compares the answer with; never the button's position or title.
    QString identity;
    QString title;
    // Answers Escape (and closing the alert). Without such a button Escape does nothing.
    bool cancel = false;
};

// An alert panel. Its texts are shown as plain text, never interpreted as markup.
struct AlertRequest {
    AlertStyle style = AlertStyle::Warning;
    QString messageText;
    QString informativeText;
    // The first button is the default one. No buttons: a single "OK" answering "ok".
    std::vector<AlertButton> buttons;
    // A sheet on this widget's window while that window is visible; else application-modal.
    QPointer<QWidget> parent;

    // The buttons as they will be shown (the "OK" stand-in when none were given).
    std::vector<AlertButton> effectiveButtons() const;
    // The identity Escape answers: the first cancel button's, else empty.
    QString cancelIdentity() const;
};

enum class FilePanelMode { Open, Save };

struct FilePanelRequest {
    FilePanelMode mode = FilePanelMode::Open;
    QString title;
    QString message;
    // Save panels: the file name offered.
    QString proposedName;
    // Empty: the user's documents folder.
    QString directory;
    // File name extensions without the dot ("xml"); empty allows every file.
    QStringList allowedTypes;
    // Save panels: a title for each allowed type ("Comma" for "csv"), offered as a choice
    // that sets the extension added to a name without one; empty names the types by
    // themselves. `typeLabel` heads the choice.
    QStringList typeTitles;
    QString typeLabel;
    // As for alerts: a sheet on its window while visible, else application-modal.
    QPointer<QWidget> parent;
};

// Shows alerts and file panels. Production goes through Qt's dialogs; tests install a scripted
// presenter that records what was shown and answers from a queue (see Presenters).
class Presenter {
public:
    using AlertCompletion = std::function<void(const QString& identity)>;
    using FileCompletion = std::function<void(const std::optional<QString>& path)>;

    virtual ~Presenter() = default;

    // Returns at once; `completion` runs on the main thread with the identity of the clicked
    // button once the user answered.
    virtual void showAlert(const AlertRequest& request, AlertCompletion completion) = 0;
    // Waits (in a nested event loop) for the answer: for the few places that must.
    virtual QString runAlert(const AlertRequest& request) = 0;

    // Returns at once; `completion` gets the chosen path, or none when cancelled.
    virtual void showFilePanel(const FilePanelRequest& request, FileCompletion completion) = 0;
    virtual std::optional<QString> runFilePanel(const FilePanelRequest& request) = 0;
};
