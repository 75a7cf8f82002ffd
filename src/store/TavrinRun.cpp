/*
 * Gives typed access to the stored values of a run, derives its times from them and fetches runs
 * from a context. A missing value travels as an invalid QVariant in storage and as nullopt in the
 * accessors. The interval, length and day tests all rest on start, end and the running flag, with
 * the clock filling in what is open. The fetches narrow the rows with SQL and then decide on the
 * objects with a predicate that follows the same rules.
 */
#include "store/TavrinRun.h"

#include "platform/Log.h"
#include "platform/ObjectContext.h"
#include "platform/RunLoop.h"
#include "store/TavrinTask.h"
#include "timer/SessionDurations.h"

namespace {
std::optional<Date> dateValue(const QVariant& v)
{
    return v.isValid() ? std::optional<Date>(v.toDouble()) : std::nullopt;
}

QVariant dateVariant(std::optional<Date> d)
{
    return d ? QVariant(*d) : QVariant();
}

std::optional<QString> stringValue(const QVariant& v)
{
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// An empty string gives a valid QVariant and so stays distinct from nullopt, which gives an
// invalid one.
QVariant stringVariant(const std::optional<QString>& s)
{
    return s ? QVariant(*s) : QVariant();
}
} // namespace

std::shared_ptr<TavrinRun> TavrinRun::create(ObjectContext& context)
{
    const EntityDescription* entity = context.model().entity(QLatin1String(entityName));
    if (!entity)
        fatal(QStringLiteral("invalid entity"));
    // The cast fails when the model's factory for this entity makes some other class.
    auto run = std::dynamic_pointer_cast<TavrinRun>(context.insertObject(*entity));
    if (!run)
        fatal(QStringLiteral("invalid entity"));
    return run;
}

std::shared_ptr<TavrinRun> TavrinRun::create(ObjectContext& context, Mode kind)
{
    auto run = create(context);
    run->setKind(rawValue(kind));
    run->setRunDescription(QString());
    // The clock is read once, so start and end are equal. A run made at 1000 has the interval 1000
    // to 1000 and the duration 0 until its running flag is set.
    const Date date = now();
    run->setStartDate(date);
    run->setEndDate(date);
    return run;
}

// The Attribute enumerators used by these accessors follow the order of the attributes in the
// model's description of the run; a change to one order needs the same change in the other.
std::optional<Date> TavrinRun::startDate() const
{
    return dateValue(primitiveValue(StartDate));
}
void TavrinRun::setStartDate(std::optional<Date> date)
{
    setPrimitiveValue(StartDate, dateVariant(date));
}
std::optional<Date> TavrinRun::endDate() const
{
    return dateValue(primitiveValue(EndDate));
}
void TavrinRun::setEndDate(std::optional<Date> date)
{
    setPrimitiveValue(EndDate, dateVariant(date));
}
std::optional<QString> TavrinRun::kind() const
{
    return stringValue(primitiveValue(Kind));
}
void TavrinRun::setKind(std::optional<QString> kind)
{
    setPrimitiveValue(Kind, stringVariant(kind));
}
std::optional<QString> TavrinRun::runDescription() const
{
    return stringValue(primitiveValue(RunDescription));
}
void TavrinRun::setRunDescription(std::optional<QString> description)
{
    setPrimitiveValue(RunDescription, stringVariant(description));
}
bool TavrinRun::isRunning() const
{
    return primitiveValue(IsRunning).toBool();
}
// Leaves the end date as it is. A run created at 1000, set running and then stopped at 1600
// without setEnd falls back to its old end, 1000.
void TavrinRun::setIsRunning(bool running)
{
    setPrimitiveValue(IsRunning, QVariant(running));
}

std::shared_ptr<TavrinTask> TavrinRun::task() const
{
    // The unchecked cast relies on the model, which names TavrinTask as the target of this
    // relationship.
    return std::static_pointer_cast<TavrinTask>(relatedObject(Task));
}

void TavrinRun::setTask(const std::shared_ptr<TavrinTask>& task)
{
    setRelatedObject(Task, task);
}

Mode TavrinRun::mode() const
{
    const auto k = kind();
    // The comparison is case-sensitive, so "Break" counts as work.
    return k && *k == QLatin1String("break") ? Mode::Break : Mode::Work;
}

Date TavrinRun::start() const
{
    return startDate().value_or(now());
}

Date TavrinRun::end() const
{
    // Returns a stored end even if it lies before the start, whereas dateInterval() replaces such
    // an end with now.
    const auto e = endDate();
    return e && !isRunning() ? *e : Dates::distantFuture;
}

void TavrinRun::setEnd(Date date)
{
    setEndDate(date);
}

DateInterval TavrinRun::dateInterval() const
{
    return dateInterval(now());
}

DateInterval TavrinRun::dateInterval(Date now) const
{
    return intervalOf(startDate(), endDate(), isRunning(), now);
}

DateInterval TavrinRun::intervalOf(
    std::optional<Date> startDate, std::optional<Date> endDate, bool running, Date now)
{
    // With now at 200, a stopped run from 100 to 160 keeps that interval; a running one from 100
    // gives 100 to 200, and so does a stopped one from 100 to 50. Without a start, an end at 150
    // lies before the assumed start, which gives the empty interval at 200.
    const Date s = startDate.value_or(now);
    const Date e = endDate && !running ? *endDate : Dates::distantFuture;
    if (e == Dates::distantFuture || e < s)
        return DateInterval(s, now);
    return DateInterval(s, e);
}

double TavrinRun::duration() const
{
    // Callers that add up durations must leave out the -1. A stopped run without an end is not
    // marked this way; it is measured up to now.
    return isRunning() ? -1 : dateInterval().duration();
}

QString TavrinRun::localizedKind() const
{
    return localizedName(mode());
}

bool TavrinRun::spansMoreThanOneDay() const
{
    const Date e = end();
    // An open run has no last day to compare, so it counts as a single day however long ago it
    // began.
    if (e == Dates::distantFuture)
        return false;
    return !Calendar::current().isSameDay(start(), e);
}

bool TavrinRun::startsBeforeDay(Date date) const
{
    // False for a running run even if it began yesterday, because spansMoreThanOneDay() is false
    // for it. A start exactly at midnight is not before the day.
    return spansMoreThanOneDay() && start() < Calendar::current().startOfDay(date);
}

FetchRequest TavrinRun::fetchRequest()
{
    FetchRequest request;
    request.entityName = QLatin1String(entityName);
    return request;
}

std::vector<std::shared_ptr<TavrinRun>> TavrinRun::cast(const ObjectList& objects)
{
    std::vector<std::shared_ptr<TavrinRun>> runs;
    runs.reserve(objects.size());
    for (const auto& object : objects) {
        // Objects of other classes and null pointers are dropped; the rest keep their order.
        if (auto run = std::dynamic_pointer_cast<TavrinRun>(object))
            runs.push_back(std::move(run));
    }
    return runs;
}

std::vector<std::shared_ptr<TavrinRun>> TavrinRun::fetchAll(
    ObjectContext& context, StoreResult* error)
{
    FetchRequest request = fetchRequest();
    // One reading of the clock for the whole sort: a fresh now() in each comparison could order
    // two runs without a start differently from call to call.
    const Date at = now();
    request.lessThan = [at](const ManagedObject& a, const ManagedObject& b) {
        return static_cast<const TavrinRun&>(a).startDate().value_or(at)
            < static_cast<const TavrinRun&>(b).startDate().value_or(at);
    };
    return cast(context.fetch(request, error));
}

std::vector<std::shared_ptr<TavrinRun>> TavrinRun::fetchMeeting(
    ObjectContext& context, const DateInterval& interval, StoreResult* error)
{
    FetchRequest request = fetchRequest();
    // A closed run of at most maxRunDuration that meets the window starts inside
    // [start - maxRunDuration, end] and ends at or after the start: both are read in the index
    // on start and end. The open runs and the longer ones have indexes of their own.
    request.prefilters = {
        { QStringLiteral("startDate BETWEEN ? AND ? AND endDate >= ?"),
            { interval.start - maxRunDuration, interval.end, interval.start } },
        { QStringLiteral(
              "isRunning <> 0 OR startDate IS NULL OR endDate IS NULL OR endDate < startDate"),
            {} },
        { QStringLiteral("endDate - startDate > 28800 AND startDate <= ?"), { interval.end } },
    };
    const Date at = now();
    // The SQL conditions let some runs through that do not meet the window, and this test drops
    // them. For a window from 100000 to 101000, a run from 0 to 30000 passes the third condition,
    // being longer than 28800, but ended long before.
    request.predicate = [interval, at](const ManagedObject& object) {
        return static_cast<const TavrinRun&>(object).dateInterval(at).intersects(interval);
    };
    return cast(context.fetch(request, error));
}

std::vector<std::shared_ptr<TavrinRun>> TavrinRun::fetchRunning(
    ObjectContext& context, StoreResult* error)
{
    FetchRequest request = fetchRequest();
    request.prefilters = { { QStringLiteral("isRunning <> 0"), {} } };
    // Repeats the SQL test on the object, whose running flag can have been changed since the row
    // was saved.
    request.predicate = [](const ManagedObject& object) {
        return static_cast<const TavrinRun&>(object).isRunning();
    };
    return cast(context.fetch(request, error));
}

std::vector<std::shared_ptr<TavrinRun>> TavrinRun::fetchWithoutTask(
    ObjectContext& context, StoreResult* error)
{
    FetchRequest request = fetchRequest();
    request.prefilters = { { QStringLiteral("task IS NULL"), {} } };
    // Row ids made by AUTOINCREMENT start at 1, which leaves 0 to mean no task.
    request.predicate = [](const ManagedObject& object) { return object.relatedRowId(Task) == 0; };
    return cast(context.fetch(request, error));
}
