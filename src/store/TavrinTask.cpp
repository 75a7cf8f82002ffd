/*
 * Gives typed access to a task's stored attributes and its runs, and works out the time spent on
 * it. Getters and setters translate between plain C++ types and the variants held by the managed
 * object. Worked time has two sources: sums read from the store while the sessions are not in
 * memory, or the runs themselves once they are. The cached sum is filled by a prefetch over many
 * tasks or by the first request, and replaced or dropped when the object turns into a fault. The
 * static fetches build a request, run it in a context and narrow the results to tasks.
 */
#include "store/TavrinTask.h"

#include "platform/Log.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentStore.h"
#include "platform/RunLoop.h"
#include "platform/TextCompare.h"
#include "store/EarlyWorkedTimes.h"
#include "store/TavrinRun.h"

#include <algorithm>
#include <cmath>

namespace {
// An invalid variant means the attribute is unset. An empty string is still a value, so the two
// stay distinct.
std::optional<QString> stringValue(const QVariant& v)
{
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

QVariant stringVariant(const std::optional<QString>& s)
{
    return s ? QVariant(*s) : QVariant();
}

// Widened to 64 bits for storage; the getters read it back with toLongLong() and narrow it again.
QVariant int16Variant(int16_t v)
{
    return QVariant::fromValue<qint64>(v);
}
} // namespace

std::shared_ptr<TavrinTask> TavrinTask::create(ObjectContext& context)
{
    const EntityDescription* entity = context.model().entity(QLatin1String(entityName));
    if (!entity)
        fatal(QStringLiteral("invalid entity"));
    // The cast checks that the model's entity really builds this class. By then the object is
    // already inserted in the context.
    auto task = std::dynamic_pointer_cast<TavrinTask>(context.insertObject(*entity));
    if (!task)
        fatal(QStringLiteral("invalid entity"));
    return task;
}

std::optional<Date> TavrinTask::deadline() const
{
    const QVariant& v = primitiveValue(Deadline);
    return v.isValid() ? std::optional<Date>(v.toDouble()) : std::nullopt;
}
void TavrinTask::setDeadline(std::optional<Date> date)
{
    setPrimitiveValue(Deadline, date ? QVariant(*date) : QVariant());
}
int16_t TavrinTask::index() const
{
    // An unset attribute reads as 0, because an invalid variant converts to 0.
    return static_cast<int16_t>(primitiveValue(Index).toLongLong());
}
void TavrinTask::setIndex(int16_t index)
{
    setPrimitiveValue(Index, int16Variant(index));
}
std::optional<QString> TavrinTask::name() const
{
    return stringValue(primitiveValue(Name));
}
void TavrinTask::setName(std::optional<QString> name)
{
    setPrimitiveValue(Name, stringVariant(name));
}
bool TavrinTask::complete() const
{
    return primitiveValue(Complete).toBool();
}
void TavrinTask::setComplete(bool complete)
{
    setPrimitiveValue(Complete, QVariant(complete));
}
int16_t TavrinTask::sidebarViewStyle() const
{
    return static_cast<int16_t>(primitiveValue(SidebarViewStyle).toLongLong());
}
void TavrinTask::setSidebarViewStyle(int16_t raw)
{
    setPrimitiveValue(SidebarViewStyle, int16Variant(raw));
}
double TavrinTask::target() const
{
    return primitiveValue(Target).toDouble();
}
void TavrinTask::setTarget(double target)
{
    setPrimitiveValue(Target, QVariant(target));
}
std::optional<QString> TavrinTask::taskDescription() const
{
    return stringValue(primitiveValue(TaskDescription));
}
void TavrinTask::setTaskDescription(std::optional<QString> description)
{
    setPrimitiveValue(TaskDescription, stringVariant(description));
}

std::vector<std::shared_ptr<TavrinRun>> TavrinTask::sessions() const
{
    return TavrinRun::cast(relatedObjects(Sessions));
}

void TavrinTask::addToSessions(const std::shared_ptr<TavrinRun>& run)
{
    addRelatedObject(Sessions, run);
}

void TavrinTask::removeFromSessions(const std::shared_ptr<TavrinRun>& run)
{
    removeRelatedObject(Sessions, run);
}

// Sorts a copy, so the relationship keeps its own order. Runs with equal ends stay in the order
// sessions() gave them.
std::vector<std::shared_ptr<TavrinRun>> TavrinTask::sortedRuns() const
{
    auto runs = sessions();
    std::stable_sort(
        runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a->end() < b->end(); });
    return runs;
}

// The store's sums stand for the task only in a context without a parent that has a store, and
// only until the sessions are loaded. After that the runs in memory may differ from the stored
// ones, so they are counted instead.
bool TavrinTask::readsStoredWorkedTime() const
{
    const ObjectContext* c = context();
    return c && !c->parent() && c->store() && !isRelationshipLoaded(Sessions);
}

void TavrinTask::prefetchWorkedTimes(
    ObjectContext& context, const std::vector<std::shared_ptr<TavrinTask>>& tasks)
{
    // One task that lacks a sum is enough to justify the pass; if each has one already, the
    // database is not touched.
    const bool needed = std::any_of(tasks.begin(), tasks.end(), [](const auto& task) {
        return task && task->readsStoredWorkedTime() && !task->m_storedWorkedTime;
    });
    if (!needed || context.parent() || !context.store())
        return;
    StoreResult error;
    SqliteDatabase& db = context.store()->database();
    // Read while the program started, when the store is still as it was read.
    std::optional<EarlyWorkedTimes::Times> early = EarlyWorkedTimes::take(db);
    auto times = early ? std::move(*early) : StoredWorkedTime::ofEveryTask(db, &error);
    if (!error) {
        // Each task then reads its own when asked.
        logMessage(QStringLiteral("Cannot read the worked times: ") + error.message);
        return;
    }
    for (const auto& task : tasks) {
        // The list may hold null tasks, tasks with loaded sessions and tasks that already have a
        // sum; all of these keep what they have.
        if (!task || !task->readsStoredWorkedTime() || task->m_storedWorkedTime)
            continue;
        auto it = times.find(task->rowId());
        // A task absent from the result gets an empty sum rather than none, so workedTime() does
        // not query the store again for it.
        task->m_storedWorkedTime = it == times.end() ? StoredWorkedTime() : std::move(it->second);
    }
}

void TavrinTask::willTurnIntoFault(int relationship, bool matchesStore)
{
    // Only the sessions matter to the sum. A relationship of -1 passes this test too, but always
    // ends in the reset below.
    if (relationship != Sessions && relationship != -1)
        return;
    // The sessions in memory are the stored ones: their sums are the store's.
    if (matchesStore && relationship == Sessions)
        m_storedWorkedTime = StoredWorkedTime::ofRuns(sessions());
    else
        m_storedWorkedTime.reset();
}

double TavrinTask::workedTime() const
{
    // The time is taken once, so every run still open is measured up to the same moment.
    const Date at = now();
    if (readsStoredWorkedTime()) {
        // Reached when no prefetch supplied the sum. It is kept for later calls, and a failed read
        // falls through to adding up the runs.
        if (!m_storedWorkedTime) {
            StoreResult error;
            m_storedWorkedTime
                = StoredWorkedTime::ofTask(context()->store()->database(), rowId(), &error);
            if (!error)
                logMessage(
                    QStringLiteral("Cannot read the worked time of a task: ") + error.message);
        }
        if (m_storedWorkedTime)
            return m_storedWorkedTime->at(at);
    }
    double total = 0;
    for (const auto& run : sessions()) {
        const auto kind = run->kind();
        // Only the exact kind "break" is left out; a run without a kind counts as work.
        if (kind && *kind == QLatin1String("break"))
            continue;
        total += run->dateInterval(at).duration();
    }
    // An infinite or undefined sum is reported as 0, so callers always get a finite number from
    // this path.
    return std::isfinite(total) ? total : 0;
}

QStringList TavrinTask::runDescriptions() const
{
    QStringList texts;
    for (const auto& run : sessions()) {
        const auto description = run->runDescription();
        if (description && !description->isEmpty())
            texts.push_back(*description);
    }
    // Sorting has to come first: std::unique drops only neighbours, and this order puts
    // canonically equal texts side by side.
    std::stable_sort(texts.begin(), texts.end(),
        [](const QString& a, const QString& b) { return TextCompare::canonicalCompare(a, b) < 0; });
    // Canonically equivalent texts are one description.
    texts.erase(
        std::unique(texts.begin(), texts.end(), TextCompare::canonicallyEqual), texts.end());
    return texts;
}

QStringList TavrinTask::descriptionCompletions(const QString& word, int location, int length) const
{
    QStringList completions;
    if (location < 0 || length < 0)
        return completions;
    for (const QString& description : runDescriptions()) {
        // The sum is made in qsizetype so that two large int values cannot overflow. With "Write
        // report" (12 units), location 6 and length 3, 9 units are needed, the candidate is
        // "report", and the word "rep" matches it. Length serves only for this check; the
        // candidate runs to the end of the description.
        if (description.size() < qsizetype(location) + length)
            continue;
        const QString candidate = description.mid(location);
        if (TextCompare::beginsWithCD(candidate, word))
            completions.push_back(candidate);
    }
    return completions;
}

FetchRequest TavrinTask::fetchRequest()
{
    FetchRequest request;
    request.entityName = QLatin1String(entityName);
    return request;
}

std::vector<std::shared_ptr<TavrinTask>> TavrinTask::cast(const ObjectList& objects)
{
    std::vector<std::shared_ptr<TavrinTask>> tasks;
    tasks.reserve(objects.size());
    for (const auto& object : objects) {
        // Objects of another class are left out, so the result can be shorter than the input.
        if (auto task = std::dynamic_pointer_cast<TavrinTask>(object))
            tasks.push_back(std::move(task));
    }
    return tasks;
}

std::vector<std::shared_ptr<TavrinTask>> TavrinTask::fetchAll(
    ObjectContext& context, StoreResult* error)
{
    FetchRequest request = fetchRequest();
    // "Less" is written with > to put the highest index first. The static casts rely on the
    // request naming this entity, so that only tasks are compared.
    request.lessThan = [](const ManagedObject& a, const ManagedObject& b) {
        return static_cast<const TavrinTask&>(a).index()
            > static_cast<const TavrinTask&>(b).index();
    };
    return cast(context.fetch(request, error));
}

std::shared_ptr<TavrinTask> TavrinTask::fetchNamed(
    ObjectContext& context, const QString& name, StoreResult* error)
{
    FetchRequest request = fetchRequest();
    request.predicate = [name](const ManagedObject& object) {
        const auto n = static_cast<const TavrinTask&>(object).name();
        return n && TextCompare::canonicallyEqual(*n, name);
    };
    // Names need not be unique. Ordering by row id makes the choice among equal names repeatable:
    // the lowest row id wins.
    request.lessThan
        = [](const ManagedObject& a, const ManagedObject& b) { return a.rowId() < b.rowId(); };
    const auto found = cast(context.fetch(request, error));
    return found.empty() ? nullptr : found.front();
}

std::shared_ptr<TavrinTask> TavrinTask::fromURI(ObjectContext& context, const QString& uri)
{
    return std::dynamic_pointer_cast<TavrinTask>(context.objectForURI(uri));
}
