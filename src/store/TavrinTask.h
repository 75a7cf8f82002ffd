#pragma once

#include "platform/FetchRequest.h"
#include "platform/ManagedObject.h"
#include "platform/StoreResult.h"
#include "platform/Time.h"
#include "store/SidebarStyle.h"
#include "store/StoredWorkedTime.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class ObjectContext;
class TavrinRun;

// A task and its runs ("sessions"). Deleting a task deletes its runs.
class TavrinTask : public ManagedObject {
public:
    using SidebarStyle = ::SidebarStyle;
    enum Attribute { Deadline, Index, Name, Complete, SidebarViewStyle, Target, TaskDescription };
    enum Relationship { Sessions };
    static constexpr const char* entityName = "TavrinTask";

    explicit TavrinTask(const EntityDescription& entity)
        : ManagedObject(entity)
    {
    }

    // A new task at the model's defaults; fatal "invalid entity" when the model has no tasks.
    static std::shared_ptr<TavrinTask> create(ObjectContext& context);

    std::optional<Date> deadline() const;
    void setDeadline(std::optional<Date> date);
    int16_t index() const;
    void setIndex(int16_t index);
    std::optional<QString> name() const;
    void setName(std::optional<QString> name);
    bool complete() const;
    void setComplete(bool complete);
    int16_t sidebarViewStyle() const;
    void setSidebarViewStyle(int16_t raw);
    double target() const;
    void setTarget(double target);
    std::optional<QString> taskDescription() const;
    void setTaskDescription(std::optional<QString> description);

    // The runs in the relationship's own order.
    std::vector<std::shared_ptr<TavrinRun>> sessions() const;
    void addToSessions(const std::shared_ptr<TavrinRun>& run);
    void removeFromSessions(const std::shared_ptr<TavrinRun>& run);
    // The runs as a list holder sees them: the sessions.
    std::vector<std::shared_ptr<TavrinRun>> runs() const { return sessions(); }
    // The sessions by end, earliest first; a running run (end in the distant future) is last.
    std::vector<std::shared_ptr<TavrinRun>> sortedRuns() const;

    // Sum of the interval lengths of every run whose kind is not exactly "break". While the
    // sessions are not loaded it comes from the store's sums (StoredWorkedTime), read once and
    // kept until the sessions load or the store changes under them: nothing is loaded for it.
    double workedTime() const;
    // Reads the stored worked times of those of `tasks` that need one, in one pass over the
    // store (the task list does it for all of its tasks at once).
    static void prefetchWorkedTimes(
        ObjectContext& context, const std::vector<std::shared_ptr<TavrinTask>>& tasks);
    // Distinct, non-empty run descriptions in code-point order of their canonical form.
    QStringList runDescriptions() const;
    // Of each description with at least location + length characters, the text from
    // `location` on, when it begins with `word` ignoring case and diacritics. Positions count
    // UTF-16 units, as Qt's text fields do.
    QStringList descriptionCompletions(const QString& word, int location, int length) const;

    static FetchRequest fetchRequest();
    // Every task, highest index first.
    static std::vector<std::shared_ptr<TavrinTask>> fetchAll(
        ObjectContext& context, StoreResult* error = nullptr);
    // The first task whose name is canonically equal to `name`, or nullptr.
    static std::shared_ptr<TavrinTask> fetchNamed(
        ObjectContext& context, const QString& name, StoreResult* error = nullptr);
    // The task a URI names in this context's store, or nullptr.
    static std::shared_ptr<TavrinTask> fromURI(ObjectContext& context, const QString& uri);

    static std::vector<std::shared_ptr<TavrinTask>> cast(const ObjectList& objects);

protected:
    void willTurnIntoFault(int relationship, bool matchesStore) override;

private:
    // Whether workedTime() reads the store's sums: a task of a root context whose sessions
    // are not in memory.
    bool readsStoredWorkedTime() const;

    mutable std::optional<StoredWorkedTime> m_storedWorkedTime;
};
