#include "store/TavrinModel.h"

#include "store/TavrinRun.h"
#include "store/TavrinTag.h"
#include "store/TavrinTask.h"

namespace {

// Version 1. Dates are REAL seconds since 1970 with their fractions. The run indexes serve
// the runs of a task, the runs that meet a time window (by start, plus the open and the long
// runs that a window on the start alone would miss) and the running runs.
const char* const schemaVersion1 = R"sql(
CREATE TABLE TavrinTask (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    deadline REAL,
    "index" INTEGER NOT NULL DEFAULT 0,
    name TEXT,
    complete INTEGER NOT NULL DEFAULT 0,
    sidebarViewStyle INTEGER NOT NULL DEFAULT 0,
    target REAL NOT NULL DEFAULT 0,
    taskDescription TEXT
);
CREATE TABLE TavrinRun (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    endDate REAL,
    kind TEXT,
    runDescription TEXT,
    startDate REAL,
    task INTEGER REFERENCES TavrinTask(id) DEFERRABLE INITIALLY DEFERRED,
    isRunning INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX TavrinRun_task ON TavrinRun(task);
CREATE INDEX TavrinRun_start ON TavrinRun(startDate);
CREATE INDEX TavrinRun_open ON TavrinRun(startDate)
    WHERE isRunning <> 0 OR startDate IS NULL OR endDate IS NULL OR endDate < startDate;
CREATE INDEX TavrinRun_long ON TavrinRun(startDate) WHERE endDate - startDate > 28800;
CREATE INDEX TavrinRun_running ON TavrinRun(id) WHERE isRunning <> 0;
CREATE TABLE TavrinTag (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT,
    color BLOB
);
CREATE TABLE TavrinTagTasks (
    source INTEGER NOT NULL REFERENCES TavrinTag(id) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED,
    target INTEGER NOT NULL REFERENCES TavrinTask(id) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED,
    PRIMARY KEY (source, target)
) WITHOUT ROWID;
CREATE INDEX TavrinTagTasks_target ON TavrinTagTasks(target);
)sql";

// Version 2. The runs that meet a day are read through one index on start and end: the range
// on the start picks the day's candidates and the end is tested in the index, without reading
// the rows of the runs that ended before the day. Its prefix on the start serves everything the
// index on the start alone served.
const char* const schemaVersion2 = R"sql(
CREATE INDEX TavrinRun_start_end ON TavrinRun(startDate, endDate);
DROP INDEX TavrinRun_start;
)sql";

// Version 3. The running runs are read through the index of the open runs, which holds them
// all (and the few runs without a start or an end): an index of their own was kept for every
// saved row and served no query the other did not.
const char* const schemaVersion3 = R"sql(
DROP INDEX IF EXISTS TavrinRun_running;
)sql";

template <typename T> EntityDescription::Factory factory()
{
    return [](const EntityDescription& entity) { return std::make_shared<T>(entity); };
}

std::shared_ptr<const ObjectModel> build()
{
    using A = AttributeDescription;
    using R = RelationshipDescription;
    auto task = std::make_shared<EntityDescription>(QStringLiteral("TavrinTask"),
        std::vector<A> {
            { QStringLiteral("deadline"), AttributeType::Date, true, {} },
            { QStringLiteral("index"), AttributeType::Integer16, false,
                QVariant::fromValue<qint64>(0) },
            { QStringLiteral("name"), AttributeType::String, true, {} },
            { QStringLiteral("complete"), AttributeType::Boolean, false, QVariant(false) },
            { QStringLiteral("sidebarViewStyle"), AttributeType::Integer16, false,
                QVariant::fromValue<qint64>(0) },
            { QStringLiteral("target"), AttributeType::Double, false, QVariant(0.0) },
            { QStringLiteral("taskDescription"), AttributeType::String, true, {} },
        },
        std::vector<R> { { QStringLiteral("sessions"), QStringLiteral("TavrinRun"), true,
            QStringLiteral("task"), DeleteRule::Cascade, {} } },
        factory<TavrinTask>());
    auto run = std::make_shared<EntityDescription>(QStringLiteral("TavrinRun"),
        std::vector<A> {
            { QStringLiteral("endDate"), AttributeType::Date, true, {} },
            { QStringLiteral("kind"), AttributeType::String, true, {} },
            { QStringLiteral("runDescription"), AttributeType::String, true, {} },
            { QStringLiteral("startDate"), AttributeType::Date, true, {} },
            { QStringLiteral("isRunning"), AttributeType::Boolean, false, QVariant(false) },
        },
        std::vector<R> { { QStringLiteral("task"), QStringLiteral("TavrinTask"), false,
            QStringLiteral("sessions"), DeleteRule::Nullify, {} } },
        factory<TavrinRun>());
    auto tag = std::make_shared<EntityDescription>(QStringLiteral("TavrinTag"),
        std::vector<A> {
            { QStringLiteral("name"), AttributeType::String, true, {} },
            { QStringLiteral("color"), AttributeType::Binary, true, {} },
        },
        std::vector<R> { { QStringLiteral("tasks"), QStringLiteral("TavrinTask"), true, {},
            DeleteRule::Nullify, QStringLiteral("TavrinTagTasks") } },
        factory<TavrinTag>());
    return std::make_shared<ObjectModel>(QString::fromLatin1(TavrinModel::name),
        std::vector<std::shared_ptr<EntityDescription>> { task, run, tag },
        QStringList { QString::fromUtf8(schemaVersion1), QString::fromUtf8(schemaVersion2),
            QString::fromUtf8(schemaVersion3) });
}

} // namespace

std::shared_ptr<const ObjectModel> TavrinModel::shared()
{
    static const std::shared_ptr<const ObjectModel> model = build();
    return model;
}
