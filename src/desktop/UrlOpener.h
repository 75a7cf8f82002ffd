#pragma once

#include <QUrl>

// Opens web addresses in the user's default browser. Every page the program opens goes
// through the one opener in use, which hands on only `https` addresses (and `http` ones on a
// loopback host, which is what tests serve); anything else is refused and logged, so that an
// address read from a setting or from the network can never start a program or open a file.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // Whether `url` may be opened: valid, with a host, and `https`, or `http` on a loopback
    // host ("localhost", 127.0.0.0/8, ::1).
    static bool isAllowed(const QUrl& url);

    // Opens `url` when it is allowed; otherwise logs "Refused to open " + the address. Returns
    // whether it was handed to the browser.
    bool open(const QUrl& url);

    // The one in use: the desktop's (QDesktopServices) unless a test installed another.
    static UrlOpener& shared();
    // Installs `opener` (not owned); nullptr goes back to the desktop's.
    static void setShared(UrlOpener* opener);

protected:
    // Hands an allowed address to the browser; false when that failed.
    virtual bool openAllowed(const QUrl& url) = 0;
};
