#pragma once

#include "desktop/UrlOpener.h"

#include <vector>

// An opener for tests: installs itself for its lifetime and records every address that was
// allowed and handed on, instead of starting a browser.
class RecordingUrlOpener : public UrlOpener {
public:
    RecordingUrlOpener() { UrlOpener::setShared(this); }
    ~RecordingUrlOpener() override { UrlOpener::setShared(nullptr); }
    RecordingUrlOpener(const RecordingUrlOpener&) = delete;
    RecordingUrlOpener& operator=(const RecordingUrlOpener&) = delete;

    const std::vector<QUrl>& opened() const { return m_opened; }
    void clear() { m_opened.clear(); }

protected:
    bool openAllowed(const QUrl& url) override
    {
        m_opened.push_back(url);
        return true;
    }

private:
    std::vector<QUrl> m_opened;
};
