/*
 * Opens the update window when a newer version is announced, and the download address when that
 * window asks for it. The window is made on first use and reports back to this object as its
 * delegate.
 */
#include "app/VQVersionCheck.h"

#include "desktop/UrlOpener.h"
#include "platform/RunLoop.h"

VQVersionCheck::VQVersionCheck(QObject* parent)
    : VersionCheck(parent)
{
}

VQVersionCheck::~VQVersionCheck()
{
    *m_alive = false;
}

VersionCheckWindowController* VQVersionCheck::versionCheckWindowController()
{
    if (!m_window) {
        m_window = std::make_unique<VersionCheckWindowController>();
        m_window->setDelegate(this);
    }
    return m_window.get();
}

void VQVersionCheck::newVersionAvailable()
{
    // After the notification has gone out, as the reply's other listeners hear it first.
    const std::weak_ptr<bool> alive = m_alive;
    // The weak pointer expires together with the checker, so a call still queued then does
    // nothing.
    RunLoop::main().post([this, alive] {
        if (!alive.expired())
            versionCheckWindowController()->showWindow();
    });
}

void VQVersionCheck::openDownloadPage()
{
    const auto it = VersionCheck::versionDictionary().find(downloadUrlKey());
    if (it == VersionCheck::versionDictionary().end())
        return;
    // The pointer form gives null for another type instead of throwing.
    const QString* address = std::any_cast<QString>(&it->second);
    if (!address)
        return;
    const QUrl url(*address, QUrl::StrictMode);
    if (url.isValid())
        UrlOpener::shared().open(url);
}
