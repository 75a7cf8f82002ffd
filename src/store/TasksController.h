#pragma once

#include "platform/UserDefaults.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ObjectContext;
class TavrinTask;

using TaskList = std::vector<std::shared_ptr<TavrinTask>>;

// The list of tasks that every view shows: the content (every stored task, as last fetched
// or added), filtered by a predicate and ordered by descending `index` (equal indexes: the
// task made first comes first). The arranged list follows the tasks by itself: when a task's
// index, name, description or complete flag changed, or a task was deleted, the next read
// arranges the content again. Main thread only.
class TasksController {
public:
    using Predicate = std::function<bool(const TavrinTask&)>;

    // Over the view context: first deletes the runs that have no task (a failed fetch deletes
    // nothing), then takes every stored task as the content, with `predicate` as the filter.
    TasksController(ObjectContext& context, Predicate predicate);
    ~TasksController();
    TasksController(const TasksController&) = delete;
    TasksController& operator=(const TasksController&) = delete;

    // The task-list filter made from the stored settings: the search text of "filterString"
    // (the name or the description contains it, ignoring case and diacritics) and the
    // filter of "filterTag" (in progress: not complete; completed: complete); both must
    // hold. Null when neither filters anything.
    static Predicate filterPredicate(const UserDefaults& defaults = UserDefaults::standard());

    ObjectContext& context() const { return m_context; }
    const Predicate& predicate() const { return m_predicate; }
    void setPredicate(Predicate predicate);

    const TaskList& content() const { return m_content; }
    void setContent(TaskList content);
    // Adds to the content and arranges.
    void addObject(std::shared_ptr<TavrinTask> task);
    // Takes the task out of the content and deletes it from the context.
    void removeObject(const std::shared_ptr<TavrinTask>& task);

    // The filtered, ordered tasks.
    const TaskList& arrangedObjects() const;
    // Arranges now, whether or not something changed.
    void rearrangeObjects();
    // The task's row in arrangedObjects(); none when it is not shown.
    std::optional<int> indexOf(const TavrinTask* task) const;
    // How many times a read compared every task's keys (tests and diagnostics).
    std::size_t keyWalks() const { return m_keyWalks; }

private:
    struct Keys {
        int16_t index = 0;
        bool complete = false;
        bool deleted = false;
        std::optional<QString> name;
        std::optional<QString> description;
        bool operator==(const Keys&) const = default;
    };
    static Keys keysOf(const TavrinTask& task);
    bool keysChanged() const;
    void arrange() const;

    ObjectContext& m_context;
    Predicate m_predicate;
    TaskList m_content;
    mutable TaskList m_arranged;
    mutable std::vector<Keys> m_keys; // of m_content, as last arranged
    mutable bool m_dirty = true;
    // ObjectChanges::count() when m_keys last matched the tasks: until it moves, nothing
    // a key is made of can have changed, and a read needs no walk over every task.
    mutable std::uint64_t m_keysChecked = 0;
    mutable std::size_t m_keyWalks = 0;
};
