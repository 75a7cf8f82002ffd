/*
 * Carries one import's panel from begin() through progress to an outcome, and posts a notification
 * once the fields are set, so that observers read a complete state. Progress has its own
 * notification, apart from the one for the rest of the panel. Both the cancelled outcome and the
 * one with an accessory go through the three-argument finish(), which ends the run.
 */
#include "store/ImportReport.h"

#include "platform/NotificationCenter.h"

#include <QtGlobal>

#include <utility>

const QString& ImportReport::didChangeNotification()
{
    static const QString name = QStringLiteral("importReportDidChange");
    return name;
}

const QString& ImportReport::progressDidChangeNotification()
{
    static const QString name = QStringLiteral("importReportProgressDidChange");
    return name;
}

// Clears what an earlier outcome left behind, but keeps a cancel handler that was set beforehand.
void ImportReport::begin(const QString& messageText)
{
    m_style = Style::Informational;
    m_messageText = messageText;
    m_informativeText.clear();
    m_accessoryText.clear();
    m_hasAccessory = false;
    m_buttonsEnabled = false;
    m_running = true;
    m_cancelled = false;
    m_progress = 0;
    announce();
}

void ImportReport::setProgress(double fraction)
{
    // Clamped before the comparison, so a repeated overshoot stays silent: 1.2 after 1.0 becomes
    // 1.0 and posts nothing.
    fraction = qBound(0.0, fraction, 1.0);
    if (!m_running || fraction == m_progress)
        return;
    m_progress = fraction;
    NotificationCenter::defaultCenter().post(progressDidChangeNotification(), this);
}

void ImportReport::setCancelHandler(std::function<void()> handler)
{
    m_cancelHandler = std::move(handler);
}

void ImportReport::cancel()
{
    // Once the handler has been taken this is false, so a second cancel(), even from within the
    // handler, does nothing.
    if (!canCancel())
        return;
    // Taken first: the handler ends the import, which may finish this report.
    const auto handler = std::exchange(m_cancelHandler, nullptr);
    handler();
}

void ImportReport::finishCancelled(const QString& messageText)
{
    // Set before finish(), which posts the change; observers then already see the report as
    // cancelled.
    m_cancelled = true;
    finish(Style::Informational, messageText, QString());
}

void ImportReport::finish(Style style, const QString& messageText, const QString& informativeText)
{
    m_style = style;
    m_messageText = messageText;
    m_informativeText = informativeText;
    m_buttonsEnabled = true;
    m_running = false;
    m_cancelHandler = nullptr;
    announce();
}

void ImportReport::finish(Style style, const QString& messageText, const QString& informativeText,
    const QString& accessoryText)
{
    // Stored before the shared finish(), which leaves the accessory fields alone, so its single
    // notification covers them too.
    m_accessoryText = accessoryText;
    m_hasAccessory = true;
    finish(style, messageText, informativeText);
}

void ImportReport::announce()
{
    NotificationCenter::defaultCenter().post(didChangeNotification(), this);
}
