#pragma once

#include <QString>

// Shows a desktop notification. A notification replaces the one shown earlier under the same
// identifier (the session control uses one fixed identifier, so only the latest stays).
// Texts are plain text. Never blocks, never fails towards the caller: without a notification
// service nothing is shown.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;

    virtual void notify(const QString& identifier, const QString& summary, const QString& body) = 0;

    // The one in use: a DesktopNotifierDBus on the session bus unless a test installed another.
    static DesktopNotifier& shared();
    // Installs `notifier` (not owned); nullptr goes back to the desktop one.
    static void setShared(DesktopNotifier* notifier);
};
