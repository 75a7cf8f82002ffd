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

    // The one in use: the desktop's notifier on the session bus (registered at start-up, see
    // registerDesktopServices()) unless a test installed another.
    static DesktopNotifier& shared();
    // Installs `notifier` (not owned); nullptr goes back to the registered one.
    static void setShared(DesktopNotifier* notifier);
    // The maker of the registered notifier, called on first use.
    static void registerMaker(DesktopNotifier* (*make)());
};
