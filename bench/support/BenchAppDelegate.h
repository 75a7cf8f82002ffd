#pragma once

#include "store/AppDelegate.h"

// The application services a benchmark's store needs and nothing else: no windows, no tray,
// no logs. Set the store's folder with setStoreDirectory() before its first use.
class BenchAppDelegate : public AppDelegate {
public:
    QObject* mainWindow() const override { return nullptr; }
    bool hasStatusItem() const override { return false; }
    void createStatusItem() override { }
    void removeStatusItem() override { }
    void updateStatusItem(std::optional<double>) override { }
    void savePreferences() override { }
    void presentSessionEnded() override { }
    TaskLogView* taskLogWindow(const std::shared_ptr<TavrinTask>&) const override
    {
        return nullptr;
    }
    std::vector<TaskLogView*> openTaskLogControllers() const override { return {}; }
};
