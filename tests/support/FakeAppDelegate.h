#pragma once

#include "store/AppDelegate.h"

#include <QObject>
#include <QStringList>

#include <functional>

// The application services for tests. Registers itself as the shared delegate for its
// lifetime (restoring the one registered before) and records every call:
//
//     FakeAppDelegate app;
//     Settings::setShowStatusItem(true);
//     EXPECT_EQ(app.calls, QStringList{"createStatusItem"});
//
// The main window is a plain QObject made on request; log windows are the views added with
// addLogView() (closed ones no longer count as open).
class FakeAppDelegate : public AppDelegate {
public:
    FakeAppDelegate();
    ~FakeAppDelegate() override;

    QObject* mainWindow() const override;
    bool hasStatusItem() const override { return m_hasStatusItem; }
    void createStatusItem() override;
    void removeStatusItem() override;
    void updateStatusItem(std::optional<double> remaining) override;
    void savePreferences() override;
    void presentSessionEnded() override;
    TaskLogView* taskLogWindow(const std::shared_ptr<TavrinTask>& task) const override;
    std::vector<TaskLogView*> openTaskLogControllers() const override;
    bool commitEditing() override;
    QString qualifiedClassName() const override
    {
        return QStringLiteral("VelmoraTests.FakeAppDelegate");
    }

    // Gives the application a main window (or takes it away).
    void setHasMainWindow(bool has);
    // A shown menu-bar item, as if made at start-up; not recorded as a call.
    void setHasStatusItem(bool has) { m_hasStatusItem = has; }
    // Not owned; must outlive its use here.
    void addLogView(TaskLogView* view) { m_logViews.push_back(view); }
    void removeLogView(TaskLogView* view);

    // Every call by name in order: "createStatusItem", "removeStatusItem", "updateStatusItem",
    // "savePreferences", "presentSessionEnded", "taskLogWindow", "openTaskLogControllers",
    // "commitEditing".
    mutable QStringList calls;
    // The argument of every updateStatusItem call.
    std::vector<std::optional<double>> statusItemUpdates;
    int statusItemsCreated = 0;
    int statusItemsRemoved = 0;
    int preferencesSaved = 0;
    int sessionEndedPresented = 0;
    // What commitEditing answers.
    bool commitEditingResult = true;
    // Run inside the matching call, after it was recorded (a panel that ends the session, a
    // failing preferences write...).
    std::function<void()> onSavePreferences;
    std::function<void()> onPresentSessionEnded;

private:
    std::vector<TaskLogView*> openViews() const;

    AppDelegate* m_previous = nullptr;
    bool m_previousRegistered = false;
    std::unique_ptr<QObject> m_mainWindow;
    bool m_hasStatusItem = false;
    std::vector<TaskLogView*> m_logViews;
};
