#pragma once

#include "platform/FetchRequest.h"
#include "platform/ManagedObject.h"
#include "platform/StoreResult.h"
#include "platform/Time.h"
#include "timer/Mode.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ObjectContext;
class TavrinTask;

// One session of work or break on a task. Every derived value is computed afresh from the
// stored values and the clock.
class TavrinRun : public ManagedObject {
public:
    enum Attribute { EndDate, Kind, RunDescription, StartDate, IsRunning };
    enum Relationship { Task };
    static constexpr const char* entityName = "TavrinRun";

    explicit TavrinRun(const EntityDescription& entity)
        : ManagedObject(entity)
    {
    }

    // A new run at the model's defaults; fatal "invalid entity" when the model has no runs.
    static std::shared_ptr<TavrinRun> create(ObjectContext& context);
    // ... with `kind` set, an empty description, and start and end both now.
    static std::shared_ptr<TavrinRun> create(ObjectContext& context, Mode kind);

    std::optional<Date> startDate() const;
    void setStartDate(std::optional<Date> date);
    std::optional<Date> endDate() const;
    void setEndDate(std::optional<Date> date);
    std::optional<QString> kind() const;
    void setKind(std::optional<QString> kind);
    std::optional<QString> runDescription() const;
    void setRunDescription(std::optional<QString> description);
    bool isRunning() const;
    void setIsRunning(bool running);
    std::shared_ptr<TavrinTask> task() const;
    void setTask(const std::shared_ptr<TavrinTask>& task);

    // Break only for the kind "break" exactly; anything else, none included, is work.
    Mode mode() const;
    // startDate, or now when there is none.
    Date start() const;
    // endDate while stopped; the distant future while running or without an end date.
    Date end() const;
    // Stores `date` as endDate; isRunning is not touched.
    void setEnd(Date date);
    // Start to end, or start to now when the end is open or lies before the start. A start
    // after now with an open end gives the empty interval at the start.
    DateInterval dateInterval() const;
    DateInterval dateInterval(Date now) const;
    // The same from the stored values.
    static DateInterval intervalOf(
        std::optional<Date> startDate, std::optional<Date> endDate, bool running, Date now);
    // -1 while running, else the length of dateInterval().
    double duration() const;
    QString localizedKind() const;
    bool spansMoreThanOneDay() const;
    bool startsBeforeDay(Date date) const;

    static FetchRequest fetchRequest();
    // Every run, oldest start first (a missing start counts as now).
    static std::vector<std::shared_ptr<TavrinRun>> fetchAll(
        ObjectContext& context, StoreResult* error = nullptr);
    // The runs whose dateInterval meets `interval` (closed: touching counts), through the
    // indexes; unsaved changes included.
    static std::vector<std::shared_ptr<TavrinRun>> fetchMeeting(
        ObjectContext& context, const DateInterval& interval, StoreResult* error = nullptr);
    static std::vector<std::shared_ptr<TavrinRun>> fetchRunning(
        ObjectContext& context, StoreResult* error = nullptr);
    static std::vector<std::shared_ptr<TavrinRun>> fetchWithoutTask(
        ObjectContext& context, StoreResult* error = nullptr);

    // The runs among `objects`.
    static std::vector<std::shared_ptr<TavrinRun>> cast(const ObjectList& objects);
};
