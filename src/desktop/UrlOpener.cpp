/*
 * Puts one check between the program and the browser: open() asks isAllowed() first and calls the
 * virtual openAllowed() only for an address that passed. A replacement set through setShared()
 * therefore changes the hand-over, not the check.
 */
#include "desktop/UrlOpener.h"

#include "platform/Log.h"

#include <QDesktopServices>
#include <QHostAddress>

namespace {

class DesktopUrlOpener final : public UrlOpener {
protected:
    bool openAllowed(const QUrl& url) override
    {
        if (QDesktopServices::openUrl(url))
            return true;
        logMessage(QStringLiteral("No browser could open ") + url.toDisplayString());
        return false;
    }
};

UrlOpener* g_opener = nullptr;

bool isLoopbackHost(const QString& host)
{
    // Compared as text because QHostAddress parses numeric addresses and looks nothing up: the
    // name would give a null address and count as not loopback.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool UrlOpener::isAllowed(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

bool UrlOpener::open(const QUrl& url)
{
    if (!isAllowed(url)) {
        logMessage(QStringLiteral("Refused to open ") + url.toDisplayString());
        return false;
    }
    return openAllowed(url);
}

UrlOpener& UrlOpener::shared()
{
    static DesktopUrlOpener desktop;
    return g_opener ? *g_opener : desktop;
}

void UrlOpener::setShared(UrlOpener* opener)
{
    // The object must outlive its use here; reset to nullptr before destroying it.
    g_opener = opener;
}
