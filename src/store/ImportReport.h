#pragma once

#include <QString>

// What the import panel shows: an alert's style, message and informative texts, an optional
// scrolling text accessory and whether its buttons can be used. The manager makes one per
// import and changes it as the import goes; the panel widget of the application draws it and
// follows didChangeNotification (sender: the report).
class ImportReport {
public:
    enum class Style { Informational, Warning };

    // "importReportDidChange"
    static const QString& didChangeNotification();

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

    // The panel while the import runs: informational, buttons disabled.
    void begin(const QString& messageText);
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
};
