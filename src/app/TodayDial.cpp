/*
 * Hands the active task's run groups to the editor that the segue opens in a popover, and follows
 * that editor until the popover closes. prepare() has to come first, since it stores the
 * controller that refresh() and dismiss() act on; both do nothing while it is null. Closing
 * arrives as a notification, whose handler clears the controller and its own registration before
 * it runs the stored action.
 */
#include "app/TodayDial.h"

#include "desktop/SceneRegistry.h"
#include "editors/RunSliceEditor.h"
#include "kit/Popover.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "store/RunGroupsOfSessions.h"
#include "store/TavrinManager.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <QCursor>
#include <QWidget>

namespace {

// The callback holds the task by shared pointer, so whoever keeps the callback keeps the task
// alive, and it reads sortedRuns() when called.
RunGroupList groupsOf(const std::shared_ptr<TavrinTask>& task, std::optional<Date> date)
{
    return makeRunGroups(task, std::nullopt, date, [task] { return task->sortedRuns(); });
}

} // namespace

const QString& TodayDial::segueIdentifier()
{
    static const QString identifier = QStringLiteral("TodayRunSliceEditorSegue");
    return identifier;
}

void TodayDial::registerSegue(SceneRegistry& registry)
{
    registry.registerSegue(segueIdentifier(), RunSliceEditor::sceneIdentifier(),
        [](std::unique_ptr<QObject> destination, SegueSource*, const std::any& sender) {
            auto* dial = qobject_cast<RunSliceEditor*>(destination.get());
            if (!dial)
                return;
            // Released only after the cast has succeeded, so a destination of another type is
            // still deleted by its unique_ptr.
            destination.release();
            QRect anchor(QCursor::pos(), QSize(1, 1));
            // The pointer form of any_cast gives null instead of throwing; the sender must hold
            // exactly a QWidget*, not a pointer to a subclass.
            if (const auto* control = std::any_cast<QWidget*>(&sender); control && *control)
                anchor = QRect((*control)->mapToGlobal(QPoint(0, 0)), (*control)->size());
            RunSliceEditor::presentInPopover(std::unique_ptr<RunSliceEditor>(dial), anchor);
        });
}

TodayDial::TodayDial() = default;

TodayDial::~TodayDial() = default;

RunSliceEditor* TodayDial::controller() const
{
    return m_controller;
}

void TodayDial::prepare(Segue& segue)
{
    TavrinManager& manager = TavrinManager::shared();
    const auto task = manager.activeTask();
    if (!task)
        fatal(QStringLiteral("No active task for run slice editor segue"));
    m_controller = qobject_cast<RunSliceEditor*>(segue.destination.get());
    if (!m_controller)
        return;
    m_controller->setRepresentedObject(groupsOf(task, now()));
    // Held weakly, so an open popover does not prolong the task's life; if the task is gone by
    // then, no event is posted.
    const std::weak_ptr<TavrinTask> edited = task;
    observeClosing([edited] {
        const auto closed = edited.lock();
        if (!closed)
            return;
        TavrinManager& manager = TavrinManager::shared();
        manager.postTaskEventAsync(TaskEvent::runsEdited(closed, manager.indexOfTask(closed)));
    });
}

void TodayDial::observeClosing(std::function<void()> action)
{
    const std::weak_ptr<bool> alive = m_alive;
    m_popoverWillCloseObserver
        = NotificationCenter::defaultCenter().addObserver(Popover::willCloseNotification(), nullptr,
            [this, alive, action = std::move(action)](const Notification& notification) {
                // m_alive dies with this object, so the check must come before any member is read.
                if (alive.expired())
                    return;
                const auto* popover = static_cast<const Popover*>(notification.object);
                if (!popover || popover->contentViewController() != m_controller.data())
                    return;
                // Copied to the stack because reset() may destroy this closure along with its
                // captured action. Nothing after the reset may touch a capture.
                const auto run = action;
                m_controller.clear();
                m_popoverWillCloseObserver.reset();
                if (run)
                    run();
            });
}

void TodayDial::refresh(const std::shared_ptr<TavrinRun>& run)
{
    TavrinManager& manager = TavrinManager::shared();
    const auto task = manager.activeTask();
    if (!task || !m_controller)
        return;
    // The two ends may be found in different groups: if one window holds the start and the next
    // holds the end, both flags are set and the list stays. A null run leaves both false, which
    // forces new groups.
    bool startFound = false;
    bool endFound = false;
    if (run) {
        const DateInterval interval = run->dateInterval();
        for (const auto& group : m_controller->groupsController().arrangedObjects()) {
            if (!group->contains(*run))
                continue;
            // A group that holds the run but belongs to another task, or whose day the run no
            // longer touches, ends the search with the flags as they stand.
            if ((group->task() && group->task() != run->task())
                || !groupDayIntersects(*group, interval))
                break;
            startFound = startFound || group->window().contains(run->start());
            endFound = endFound || group->window().contains(run->end());
        }
    }
    if (startFound && endFound)
        return;
    m_controller->setRepresentedObject(groupsOf(task, std::nullopt));
}

void TodayDial::dismiss()
{
    if (m_controller)
        m_controller->dismiss();
}
