/*
 * Takes the place of the shared application delegate when constructed and hands it back when
 * destroyed. In between, actions append their name to `calls` and note what the test may ask
 * about, such as a count or an argument; two of them then run a hook if the test set one. Log
 * windows are looked up among the added views, leaving out the closed ones.
 */
#include "FakeAppDelegate.h"

#include "FakeTaskLogView.h"

#include <algorithm>

FakeAppDelegate::FakeAppDelegate()
{
    // Asks first, so that shared() is used only when there is a delegate to refer to.
    m_previousRegistered = AppDelegate::isRegistered();
    if (m_previousRegistered)
        m_previous = &AppDelegate::shared();
    AppDelegate::setShared(this);
}

FakeAppDelegate::~FakeAppDelegate()
{
    // Steps back only if this fake is still the registered one; a delegate set later stays in
    // place. Nested fakes therefore unwind in reverse order.
    if (AppDelegate::isRegistered() && &AppDelegate::shared() == this)
        AppDelegate::setShared(m_previousRegistered ? m_previous : nullptr);
}

QObject* FakeAppDelegate::mainWindow() const
{
    return m_mainWindow.get();
}

void FakeAppDelegate::setHasMainWindow(bool has)
{
    // A repeated true keeps the existing window, so pointers to it stay valid.
    if (!has) {
        m_mainWindow.reset();
    } else if (!m_mainWindow) {
        m_mainWindow = std::make_unique<QObject>();
        m_mainWindow->setObjectName(QStringLiteral("mainWindow"));
    }
}

void FakeAppDelegate::createStatusItem()
{
    calls << QStringLiteral("createStatusItem");
    ++statusItemsCreated;
    m_hasStatusItem = true;
}

void FakeAppDelegate::removeStatusItem()
{
    calls << QStringLiteral("removeStatusItem");
    // Removing an item that is not there is recorded as a call but not counted as a removal.
    if (m_hasStatusItem)
        ++statusItemsRemoved;
    m_hasStatusItem = false;
}

void FakeAppDelegate::updateStatusItem(std::optional<double> remaining)
{
    calls << QStringLiteral("updateStatusItem");
    statusItemUpdates.push_back(remaining);
}

void FakeAppDelegate::savePreferences()
{
    calls << QStringLiteral("savePreferences");
    ++preferencesSaved;
    if (onSavePreferences)
        onSavePreferences();
}

void FakeAppDelegate::presentSessionEnded()
{
    calls << QStringLiteral("presentSessionEnded");
    ++sessionEndedPresented;
    if (onPresentSessionEnded)
        onPresentSessionEnded();
}

TaskLogView* FakeAppDelegate::taskLogWindow(const std::shared_ptr<TavrinTask>& task) const
{
    calls << QStringLiteral("taskLogWindow");
    // Without this, a null task would match an open view that has no task.
    if (!task)
        return nullptr;
    // Uses openViews() because openTaskLogControllers() would record a second call.
    for (TaskLogView* view : openViews())
        if (view->task() == task)
            return view;
    return nullptr;
}

std::vector<TaskLogView*> FakeAppDelegate::openTaskLogControllers() const
{
    calls << QStringLiteral("openTaskLogControllers");
    return openViews();
}

std::vector<TaskLogView*> FakeAppDelegate::openViews() const
{
    std::vector<TaskLogView*> open;
    for (TaskLogView* view : m_logViews) {
        // A view of another class has no closed flag and counts as open.
        auto* fake = dynamic_cast<FakeTaskLogView*>(view);
        if (!fake || !fake->closed)
            open.push_back(view);
    }
    return open;
}

void FakeAppDelegate::removeLogView(TaskLogView* view)
{
    m_logViews.erase(std::remove(m_logViews.begin(), m_logViews.end(), view), m_logViews.end());
}

bool FakeAppDelegate::commitEditing()
{
    calls << QStringLiteral("commitEditing");
    return commitEditingResult;
}
