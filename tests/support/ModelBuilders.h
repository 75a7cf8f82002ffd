#pragma once

#include "platform/ObjectContext.h"
#include "platform/Time.h"
#include "store/TavrinModel.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <QString>

#include <cstdint>
#include <memory>

// A task or run outside any context and store, for code that only carries and compares them.
template <typename T> std::shared_ptr<T> makeDetached()
{
    const EntityDescription* entity = TavrinModel::shared()->entity(QLatin1String(T::entityName));
    return std::make_shared<T>(*entity);
}

// A task in `context`, not yet saved.
inline std::shared_ptr<TavrinTask> makeTask(
    ObjectContext& context, const QString& name, int16_t index = 0, const QString& description = {})
{
    auto task = TavrinTask::create(context);
    task->setName(name);
    task->setIndex(index);
    if (!description.isNull())
        task->setTaskDescription(description);
    return task;
}

// A finished run in `context`, on `task` when there is one, not yet saved.
inline std::shared_ptr<TavrinRun> makeRun(ObjectContext& context,
    const std::shared_ptr<TavrinTask>& task, Date start, Date end,
    const QString& kind = QStringLiteral("work"), const QString& description = {})
{
    auto run = TavrinRun::create(context);
    run->setStartDate(start);
    run->setEndDate(end);
    run->setKind(kind);
    run->setRunDescription(description);
    if (task)
        run->setTask(task);
    return run;
}
