/*
 * Holds every task in m_content and derives m_arranged from it on demand. The calls that change
 * the content or the predicate mark the list dirty or arrange at once, while edits made directly
 * on a task are noticed at the next read by comparing m_keys, a snapshot of the sortable and
 * searchable properties. arrange() takes that snapshot, drops deleted and filtered-out tasks and
 * sorts the rest. The change counter of ObjectChanges keeps unchanged reads cheap, because the
 * snapshot is compared only after the counter has moved.
 */
#include "store/TasksController.h"

#include "platform/Log.h"
#include "platform/ObjectChanges.h"
#include "platform/ObjectContext.h"
#include "platform/TextCompare.h"
#include "store/TaskFilter.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <algorithm>

TasksController::TasksController(ObjectContext& context, Predicate predicate)
    : m_context(context)
    , m_predicate(std::move(predicate))
{
    StoreResult error;
    const auto orphans = TavrinRun::fetchWithoutTask(context, &error);
    if (error.ok) {
        for (const auto& run : orphans)
            context.deleteObject(run);
    }
    // Unlike the fetch of orphans, whose failure only skips the clean-up, a failure here is fatal:
    // there would be no content to show.
    StoreResult fetchError;
    TaskList tasks = TavrinTask::fetchAll(context, &fetchError);
    if (!fetchError.ok)
        fatal(fetchError.message);
    setContent(std::move(tasks));
}

TasksController::~TasksController() = default;

// The settings are read only during this call. The returned predicate keeps what it found, so a
// later change of a setting takes effect once a new predicate is handed to setPredicate().
TasksController::Predicate TasksController::filterPredicate(const UserDefaults& defaults)
{
    // Folded once here, so that the test per task only folds the task's own texts.
    const QString search = defaults.stringForKey(QStringLiteral("filterString"));
    Predicate text;
    if (!search.isEmpty()) {
        text = [part = TextCompare::folded(search)](const TavrinTask& task) {
            const auto name = task.name();
            if (name && TextCompare::folded(*name).contains(part))
                return true;
            const auto description = task.taskDescription();
            return description && TextCompare::folded(*description).contains(part);
        };
    }
    Predicate filter;
    switch (TaskFilter::current(defaults)) {
    case TaskFilter::InProgress:
        filter = [](const TavrinTask& task) { return !task.complete(); };
        break;
    case TaskFilter::Completed:
        filter = [](const TavrinTask& task) { return task.complete(); };
        break;
    // No condition on completion: the text test alone decides, and with an empty search it is
    // null, which arrange() takes as accepting every task.
    case TaskFilter::All:
        return text;
    }
    // Calling an empty std::function throws, so the two tests are joined only when both exist.
    if (!text)
        return filter;
    return [filter, text](const TavrinTask& task) { return filter(task) && text(task); };
}

void TasksController::setPredicate(Predicate predicate)
{
    m_predicate = std::move(predicate);
    // keysChanged() compares tasks only and would not notice a new predicate.
    m_dirty = true;
}

void TasksController::setContent(TaskList content)
{
    m_content = std::move(content);
    m_dirty = true;
    // The list shows every task's worked time and their total: one pass over the store.
    TavrinTask::prefetchWorkedTimes(m_context, m_content);
}

void TasksController::addObject(std::shared_ptr<TavrinTask> task)
{
    if (!task)
        return;
    m_content.push_back(std::move(task));
    rearrangeObjects();
}

void TasksController::removeObject(const std::shared_ptr<TavrinTask>& task)
{
    if (!task)
        return;
    std::erase(m_content, task);
    // Set before the deletion, so a read made while the context deletes the task already arranges
    // without it.
    m_dirty = true;
    m_context.deleteObject(task);
}

const TaskList& TasksController::arrangedObjects() const
{
    // A dirty list skips the key comparison. The returned reference is to the one vector that
    // arrange() refills, so iterators into it do not outlive the next rearrangement.
    if (m_dirty || keysChanged())
        arrange();
    return m_arranged;
}

void TasksController::rearrangeObjects()
{
    arrange();
}

std::optional<int> TasksController::indexOf(const TavrinTask* task) const
{
    if (!task)
        return std::nullopt;
    const TaskList& list = arrangedObjects();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == task)
            return int(i);
    }
    return std::nullopt;
}

// These are the properties the index order and filterPredicate() depend on. A predicate that looks
// at something else needs rearrangeObjects() after such a change.
TasksController::Keys TasksController::keysOf(const TavrinTask& task)
{
    return { task.index(), task.complete(), task.isDeleted() || !task.context(), task.name(),
        task.taskDescription() };
}

bool TasksController::keysChanged() const
{
    // m_keys runs parallel to m_content. Equal sizes are what allows the loop below to use one
    // index for both.
    if (m_keys.size() != m_content.size())
        return true;
    const std::uint64_t changes = ObjectChanges::count();
    if (changes == m_keysChecked)
        return false;
    ++m_keyWalks;
    for (std::size_t i = 0; i < m_content.size(); ++i) {
        if (!(keysOf(*m_content[i]) == m_keys[i]))
            return true;
    }
    // Only a walk without differences records the counter; after a difference arrange() records
    // it.
    m_keysChecked = changes;
    return false;
}

void TasksController::arrange() const
{
    // Taken before the keys are read: a change counted while they are collected makes the next
    // read compare them again.
    m_keysChecked = ObjectChanges::count();
    m_keys.clear();
    m_keys.reserve(m_content.size());
    for (const auto& task : m_content)
        m_keys.push_back(keysOf(*task));

    // The pointers into m_keys stay valid because that vector is completely filled before the
    // first one is taken.
    std::vector<std::pair<std::size_t, const Keys*>> order;
    for (std::size_t i = 0; i < m_content.size(); ++i) {
        // A deleted task (by an undo or a redo) is no longer listed.
        if (m_keys[i].deleted)
            continue;
        if (m_predicate && !m_predicate(*m_content[i]))
            continue;
        order.emplace_back(i, &m_keys[i]);
    }
    // Indexes 5, 7, 5 with row ids 9, 4, 2 come out as row ids 4, 2, 9. The row id makes the order
    // of equal indexes definite, which std::sort alone does not.
    std::sort(order.begin(), order.end(), [this](const auto& a, const auto& b) {
        if (a.second->index != b.second->index)
            return a.second->index > b.second->index;
        return m_content[a.first]->rowId() < m_content[b.first]->rowId();
    });
    m_arranged.clear();
    m_arranged.reserve(order.size());
    for (const auto& [i, keys] : order)
        m_arranged.push_back(m_content[i]);
    m_dirty = false;
}
