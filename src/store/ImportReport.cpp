#include "store/ImportReport.h"

#include "platform/NotificationCenter.h"

const QString& ImportReport::didChangeNotification()
{
    static const QString name = QStringLiteral("importReportDidChange");
    return name;
}

void ImportReport::begin(const QString& messageText)
{
    m_style = Style::Informational;
    m_messageText = messageText;
    m_informativeText.clear();
    m_accessoryText.clear();
    m_hasAccessory = false;
    m_buttonsEnabled = false;
    announce();
}

void ImportReport::finish(Style style, const QString& messageText, const QString& informativeText)
{
    m_style = style;
    m_messageText = messageText;
    m_informativeText = informativeText;
    m_buttonsEnabled = true;
    announce();
}

void ImportReport::finish(Style style, const QString& messageText, const QString& informativeText,
    const QString& accessoryText)
{
    m_accessoryText = accessoryText;
    m_hasAccessory = true;
    finish(style, messageText, informativeText);
}

void ImportReport::announce()
{
    NotificationCenter::defaultCenter().post(didChangeNotification(), this);
}
