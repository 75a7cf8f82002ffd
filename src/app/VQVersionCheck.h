#pragma once

#include "app/VersionCheck.h"
#include "app/VersionCheckWindowController.h"

#include <memory>

// The program's checker: a newer version opens the update window (made at the first
// announcement, then kept), whose Download button opens the feed's download address through
// the UrlOpener, so only an https one (or http on a loopback host).
class VQVersionCheck : public VersionCheck, public VersionCheckWindowControllerDelegate {
    Q_OBJECT

public:
    explicit VQVersionCheck(QObject* parent = nullptr);
    ~VQVersionCheck() override;

    VersionCheckWindowController* versionCheckWindowController();
    // Without making one.
    VersionCheckWindowController* existingWindowController() const { return m_window.get(); }

    void newVersionAvailable() override;

    const VersionDictionary& versionDictionary() const override
    {
        return VersionCheck::versionDictionary();
    }
    void openDownloadPage() override;

private:
    std::unique_ptr<VersionCheckWindowController> m_window;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
