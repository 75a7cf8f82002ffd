#pragma once

#include <QString>

#include <functional>

// What the import panel shows: an alert's style, message and informative texts, an optional
// scrolling text accessory, whether its buttons can be used and, while the import runs, how
// far it got and whether it can be cancelled. The manager makes one per
// import and changes it as the import goes; the panel widget of the application draws it and
// follows didChangeNotification (sender: the report).
class ImportReport {
public:
    enum class Style { Informational, Warning };

    // "importReportDidChange"
    static const QString& didChangeNotification();
    // "importReportProgressDidChange": only progress() changed.
    static const QString& progressDidChangeNotification();

    ImportReport() = default;
    ImportReport(const ImportReport&) = delete;
    ImportReport& operator=(const ImportReport&) = delete;

    Style style() const { return m_style; }
    const QString& messageText() const { return m_messageText; }
    const QString& informativeText() const { return m_informativeText; }
    // The text of the scrolling accessory; without one the panel has no accessory.
    const QString& accessoryText() const { return m_accessoryText; }
    bool hasAccessory() const { return m_hasAccessory; }
    bool buttonsEnabled() const { return m_buttonsEnabled; }
    // From begin() to the outcome.
    bool isRunning() const { return m_running; }
    // While it runs: how much of the file has been read, from 0 to 1.
    double progress() const { return m_progress; }
    // While it runs and a cancel handler is set.
    bool canCancel() const { return m_running && bool(m_cancelHandler); }
    bool wasCancelled() const { return m_cancelled; }

    // The panel while the import runs: informational, buttons disabled, progress 0.
    void begin(const QString& messageText);
    void setProgress(double fraction);
    // What cancel() asks to stop the import; cleared by the outcome.
    void setCancelHandler(std::function<void()> handler);
    // The user's Cancel: runs the handler once, while the import runs.
    void cancel();
    // The outcome of a cancelled import: informational, buttons enabled.
    void finishCancelled(const QString& messageText);
    // The outcome: texts, style and accessory at once, buttons enabled; posts one change.
    void finish(Style style, const QString& messageText, const QString& informativeText);
    void finish(Style style, const QString& messageText, const QString& informativeText,
        const QString& accessoryText);

private:
    void announce();

    Style m_style = Style::Informational;
    QString m_messageText;
    QString m_informativeText;
    QString m_accessoryText;
    bool m_hasAccessory = false;
    bool m_buttonsEnabled = true;
    bool m_running = false;
    bool m_cancelled = false;
    double m_progress = 0;
    std::function<void()> m_cancelHandler;
};
