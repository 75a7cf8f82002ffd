#include "platform/PersistentStore.h"

#include <QFileInfo>

#include "platform/ManagedObject.h"
#include "platform/PrivateFiles.h"

#include <QUuid>

#include <algorithm>
#include <optional>

namespace {
QString quoted(const QString& identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QVariant columnValue(AttributeType type, SqliteStatement& statement, int column)
{
    if (statement.isNull(column))
        return {};
    switch (type) {
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
        return QVariant::fromValue<qint64>(statement.int64(column));
    case AttributeType::Boolean:
        return QVariant(statement.int64(column) != 0);
    case AttributeType::Decimal:
    case AttributeType::Double:
    case AttributeType::Float:
    case AttributeType::Date:
        return QVariant(statement.real(column));
    case AttributeType::String:
        return QVariant(statement.text(column));
    case AttributeType::Binary:
        return QVariant(statement.blob(column));
    }
    return {};
}

bool isToOne(const RelationshipDescription& r)
{
    return !r.toMany;
}

// The storage rules: a to-one owns a column, a to-many with a link table owns that table.
bool ownsLinks(const RelationshipDescription& r)
{
    return r.toMany && !r.linkTable.isEmpty();
}

class Transaction {
public:
    explicit Transaction(SqliteDatabase& db)
        : m_db(db)
    {
    }
    ~Transaction()
    {
        if (m_open)
            m_db.executeScript(QStringLiteral("ROLLBACK"));
    }
    StoreResult begin()
    {
        StoreResult r = m_db.executeScript(QStringLiteral("BEGIN IMMEDIATE"));
        m_open = r.ok;
        return r;
    }
    StoreResult commit()
    {
        StoreResult r = m_db.executeScript(QStringLiteral("COMMIT"));
        if (r)
            m_open = false;
        return r;
    }

private:
    SqliteDatabase& m_db;
    bool m_open = false;
};

// The page cache of a bulk save: about 128 bytes per row written (a run's row and its index
// keys take about 100), at most 256 MiB; SQLite takes the pages only as it fills them. The
// connection's own size comes back when the scope ends, saved or not.
class BulkCache {
public:
    BulkCache(SqliteDatabase& db, std::size_t rows)
        : m_db(db)
    {
        StoreResult error;
        m_previous = m_db.queryValue(QStringLiteral("PRAGMA cache_size"), {}, &error);
        if (!error || !m_previous.isValid())
            return;
        const qint64 previous = m_previous.toLongLong();
        // A positive size counts pages, a negative one KiB.
        const qint64 previousKiB = previous < 0
            ? -previous
            : previous * m_db.queryValue(QStringLiteral("PRAGMA page_size")).toLongLong() / 1024;
        const qint64 wantedKiB = std::min<qint64>(qint64(rows) * 128 / 1024, 256 * 1024);
        if (wantedKiB > previousKiB)
            m_set = m_db.executeScript(QStringLiteral("PRAGMA cache_size=-%1").arg(wantedKiB)).ok;
    }
    ~BulkCache()
    {
        if (m_set)
            m_db.executeScript(QStringLiteral("PRAGMA cache_size=%1").arg(m_previous.toLongLong()));
    }
    BulkCache(const BulkCache&) = delete;
    BulkCache& operator=(const BulkCache&) = delete;

private:
    SqliteDatabase& m_db;
    QVariant m_previous;
    bool m_set = false;
};

struct Index {
    QString name;
    QString sql;
};

// The plain indexes of `table` (made by CREATE INDEX, neither unique nor partial), with the
// statements that made them.
std::vector<Index> plainIndexes(SqliteDatabase& db, const QString& table, StoreResult& error)
{
    std::vector<Index> out;
    auto statement = db.prepare(
        QStringLiteral("SELECT l.name, m.sql FROM pragma_index_list(?1) AS l JOIN sqlite_master "
                       "AS m ON m.type = 'index' AND m.name = l.name WHERE l.origin = 'c' AND "
                       "l.\"unique\" = 0 AND l.partial = 0 AND m.sql IS NOT NULL ORDER BY l.name"),
        &error);
    if (!statement)
        return out;
    statement->bindText(1, table);
    while (statement->next())
        out.push_back({ statement->text(0), statement->text(1) });
    error = statement->result();
    return out;
}
} // namespace

PersistentStore::PersistentStore(std::shared_ptr<const ObjectModel> model)
    : m_model(std::move(model))
{
}

PersistentStore::~PersistentStore() = default;

std::unique_ptr<PersistentStore> PersistentStore::open(const QString& path,
    std::shared_ptr<const ObjectModel> model, StoreResult* error, Access access)
{
    std::unique_ptr<PersistentStore> store(new PersistentStore(std::move(model)));
    store->m_readOnly = access != Access::ReadWrite;
    // A log or journal left beside the file means the last run did not close the store: only
    // then is the whole file checked, so that opening does not grow with the store.
    store->m_checkWholeFile = QFileInfo::exists(path + QStringLiteral("-wal"))
        || QFileInfo::exists(path + QStringLiteral("-journal"));
    StoreResult result = store->m_db.open(path, !store->m_readOnly, access);
    // Before the first write: the logs SQLite makes beside the file take its mode.
    if (result && !store->m_readOnly)
        PrivateFiles::tighten(path);
    if (result)
        result = store->configure();
    if (result)
        result = store->migrate();
    if (result)
        result = store->loadMetadata();
    if (!result) {
        if (error)
            *error = result;
        return nullptr;
    }
    return store;
}

StoreResult PersistentStore::configure()
{
    // A file that is not a database, or is damaged, fails here before anything writes to it.
    StoreResult error;
    QString check;
    if (m_checkWholeFile) {
        check = m_db.integrityCheck(true);
    } else {
        // Reading the schema fails at once on a file that is not a database or whose first
        // pages are damaged; damage elsewhere is reported by SQLite where it is read.
        StoreResult schemaError;
        m_db.queryValue(QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, &schemaError);
        check = schemaError ? QStringLiteral("ok") : schemaError.message;
    }
    if (check != QLatin1String("ok"))
        return StoreResult::failure(
            QStringLiteral("The store %1 is damaged: %2").arg(m_db.path(), check));

    StoreResult r = m_db.executeScript(QStringLiteral("PRAGMA foreign_keys=ON"));
    if (!r)
        return r;
    if (m_db.queryValue(QStringLiteral("PRAGMA foreign_keys")).toInt() != 1)
        return StoreResult::failure(QStringLiteral("Foreign keys cannot be turned on"));
    if (m_readOnly) {
        // Setting a journal mode writes the file's header.
        m_journalMode = m_db.queryValue(QStringLiteral("PRAGMA journal_mode")).toString().toLower();
        return StoreResult::success();
    }

    // The write-ahead log leaves the main file untouched until a checkpoint, so a crash or a
    // full disk in the middle of a save never damages it; FULL syncs the log at every commit.
    m_journalMode = m_db.queryValue(QStringLiteral("PRAGMA journal_mode=WAL"), {}, &error)
                        .toString()
                        .toLower();
    if (!error)
        return StoreResult::failure(QStringLiteral("Cannot set the journal mode of %1: %2")
                                        .arg(m_db.path(), error.message));
    if (m_journalMode != QLatin1String("wal")) {
        // Some file systems cannot share the log's memory map; a synced rollback journal is
        // just as durable.
        m_journalMode
            = m_db.queryValue(QStringLiteral("PRAGMA journal_mode=DELETE")).toString().toLower();
        if (m_journalMode != QLatin1String("delete"))
            return StoreResult::failure(
                QStringLiteral("Cannot set a durable journal mode for %1").arg(m_db.path()));
    }
    r = m_db.executeScript(QStringLiteral("PRAGMA synchronous=FULL"));
    if (!r)
        return r;
    if (m_db.queryValue(QStringLiteral("PRAGMA synchronous")).toInt() != 2)
        return StoreResult::failure(QStringLiteral("Cannot set synchronous=FULL"));
    // Checkpoints happen at commit; a bounded log keeps opening fast.
    return m_db.executeScript(QStringLiteral("PRAGMA journal_size_limit=4194304"));
}

StoreResult PersistentStore::migrate()
{
    StoreResult error;
    const int version = m_db.queryValue(QStringLiteral("PRAGMA user_version"), {}, &error).toInt();
    if (!error)
        return error;
    m_schemaVersion = version;
    if (m_readOnly)
        return StoreResult::success();
    const QStringList& steps = m_model->schemaSteps();
    if (version > steps.size())
        return StoreResult::failure(
            QStringLiteral("The store %1 has schema version %2, newer than this program's %3")
                .arg(m_db.path())
                .arg(version)
                .arg(steps.size()));
    for (int v = version; v < steps.size(); ++v) {
        Transaction transaction(m_db);
        StoreResult r = transaction.begin();
        if (r && v == 0)
            r = m_db.executeScript(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS Z_METADATA (key TEXT PRIMARY KEY, value TEXT)"));
        if (r)
            r = m_db.executeScript(steps[v]);
        if (r)
            r = m_db.executeScript(QStringLiteral("PRAGMA user_version=%1").arg(v + 1));
        if (r)
            r = transaction.commit();
        if (!r)
            return StoreResult::failure(
                QStringLiteral("Cannot upgrade the store %1 to version %2: %3")
                    .arg(m_db.path())
                    .arg(v + 1)
                    .arg(r.message));
        m_schemaVersion = v + 1;
    }
    return StoreResult::success();
}

StoreResult PersistentStore::loadMetadata()
{
    StoreResult error;
    m_identifier = m_db.queryValue(QStringLiteral("SELECT value FROM Z_METADATA WHERE key = ?"),
                           { QStringLiteral("storeIdentifier") }, &error)
                       .toString();
    // A read-only store is read as it stands: what it lacks is made up in memory.
    if (!error && !m_readOnly)
        return error;
    if (m_identifier.isEmpty() && m_readOnly) {
        m_identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    } else if (m_identifier.isEmpty()) {
        m_identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        StoreResult r = m_db.execute(
            QStringLiteral("INSERT OR REPLACE INTO Z_METADATA (key, value) VALUES (?, ?)"),
            { QStringLiteral("storeIdentifier"), m_identifier });
        if (!r)
            return r;
    }
    // Row ids are never reused, so a URI kept in the settings cannot come to name another row.
    m_nextId.assign(m_model->entities().size(), 1);
    for (const auto& entity : m_model->entities()) {
        const qint64 maxId
            = m_db.queryValue(
                      QStringLiteral("SELECT MAX(id) FROM ") + quoted(entity->name()), {}, &error)
                  .toLongLong();
        if (!error && !m_readOnly)
            return error;
        const qint64 sequence
            = m_db.queryValue(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"),
                      { entity->name() })
                  .toLongLong();
        m_nextId[entity->index()] = std::max(maxId, sequence) + 1;
    }
    return StoreResult::success();
}

qint64 PersistentStore::allocateRowId(const EntityDescription& entity)
{
    return m_nextId[entity.index()]++;
}

QString PersistentStore::selectSql(const EntityDescription& entity) const
{
    QString sql = QStringLiteral("SELECT \"id\"");
    for (const auto& a : entity.attributes())
        sql += QStringLiteral(", ") + quoted(a.name);
    for (const auto& r : entity.relationships()) {
        if (isToOne(r))
            sql += QStringLiteral(", ") + quoted(r.name);
    }
    return sql + QStringLiteral(" FROM ") + quoted(entity.name());
}

PersistentStore::Row PersistentStore::readRow(
    const EntityDescription& entity, SqliteStatement& statement) const
{
    Row row;
    row.id = statement.int64(0);
    int column = 1;
    row.values.reserve(entity.attributes().size());
    for (const auto& a : entity.attributes())
        row.values.push_back(columnValue(a.type, statement, column++));
    row.oneIds.assign(entity.relationships().size(), 0);
    for (int r = 0; r < int(entity.relationships().size()); ++r) {
        if (isToOne(entity.relationships()[r]))
            row.oneIds[r] = statement.int64(column++);
    }
    return row;
}

std::optional<PersistentStore::Row> PersistentStore::row(
    const EntityDescription& entity, qint64 id, StoreResult* error)
{
    auto found = rows(entity, QStringLiteral("\"id\" = ?"), { QVariant::fromValue(id) }, error);
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::vector<PersistentStore::Row> PersistentStore::rows(const EntityDescription& entity,
    const QString& where, const QVariantList& arguments, StoreResult* error)
{
    std::vector<Row> out;
    QString sql = selectSql(entity);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    StoreResult prepared;
    SqliteStatement* statement = m_db.cached(sql, &prepared);
    if (!statement) {
        if (error)
            *error = prepared;
        return out;
    }
    statement->bindAll(arguments);
    while (statement->next())
        out.push_back(readRow(entity, *statement));
    if (error && !statement->result())
        *error = statement->result();
    statement->reset();
    return out;
}

std::vector<qint64> PersistentStore::links(
    const EntityDescription& entity, int relationship, qint64 sourceId, StoreResult* error)
{
    std::vector<qint64> out;
    const auto& r = entity.relationships()[relationship];
    StoreResult prepared;
    SqliteStatement* statement = m_db.cached(QStringLiteral("SELECT target FROM ")
            + quoted(r.linkTable) + QStringLiteral(" WHERE source = ?"),
        &prepared);
    if (!statement) {
        if (error)
            *error = prepared;
        return out;
    }
    statement->bindInt64(1, sourceId);
    while (statement->next())
        out.push_back(statement->int64(0));
    if (error && !statement->result())
        *error = statement->result();
    statement->reset();
    return out;
}

int PersistentStore::bindRow(
    SqliteStatement& statement, const ManagedObject& object, int first) const
{
    const auto& entity = object.entity();
    int position = first;
    for (int a = 0; a < int(entity.attributes().size()); ++a)
        statement.bind(position++, object.primitiveValue(a));
    for (int r = 0; r < int(entity.relationships().size()); ++r) {
        if (!isToOne(entity.relationships()[r]))
            continue;
        const qint64 id = object.relatedRowId(r);
        if (id)
            statement.bindInt64(position++, id);
        else
            statement.bindNull(position++);
    }
    return position;
}

SqliteStatement* PersistentStore::prepared(
    std::shared_ptr<SqliteStatement>& slot, const QString& sql, StoreResult& error)
{
    if (!slot)
        slot = m_db.prepare(sql, &error);
    else
        slot->reset();
    return slot.get();
}

PersistentStore::EntitySql& PersistentStore::sqlFor(const EntityDescription& entity)
{
    if (m_sql.size() < m_model->entities().size())
        m_sql.resize(m_model->entities().size());
    auto& slot = m_sql[entity.index()];
    if (slot)
        return *slot;
    QStringList columns;
    for (const auto& a : entity.attributes())
        columns.push_back(quoted(a.name));
    for (const auto& rel : entity.relationships()) {
        if (isToOne(rel))
            columns.push_back(quoted(rel.name));
    }
    EntitySql sql;
    const QString table = quoted(entity.name());
    sql.insert = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (\"id\"")
        + (columns.isEmpty() ? QString()
                             : QStringLiteral(", ") + columns.join(QStringLiteral(", ")))
        + QStringLiteral(") VALUES (?") + QStringLiteral(", ?").repeated(columns.size())
        + QLatin1Char(')');
    if (!columns.isEmpty())
        sql.update = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ")
            + columns.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? WHERE \"id\" = ?");
    sql.remove = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE \"id\" = ?");
    slot = std::move(sql);
    return *slot;
}

StoreResult PersistentStore::write(const Changes& changes)
{
    if (m_readOnly)
        return StoreResult::failure(QStringLiteral("the store is open read-only"));
    // A bulk save (an import) grows the b-trees by many pages: in the default cache of 2 MB
    // they spill into the log and are read back row after row. Declared before the
    // transaction, so that the size comes back after it ends.
    const std::size_t rows = changes.inserted.size() + changes.updated.size()
        + changes.relinked.size() + changes.deleted.size();
    std::optional<BulkCache> bulkCache;
    if (rows >= bulkRows)
        bulkCache.emplace(m_db, rows);
    Transaction transaction(m_db);
    StoreResult r = transaction.begin();
    if (!r)
        return r;
    // Rows may refer to rows written later in the same transaction.
    r = m_db.executeScript(QStringLiteral("PRAGMA defer_foreign_keys=ON"));
    if (!r)
        return r;

    auto statementFor
        = [&](const QString& sql, StoreResult& failure) { return m_db.cached(sql, &failure); };

    for (ManagedObject* object : changes.deleted) {
        SqliteStatement* s = prepared(
            sqlFor(object->entity()).removeStatement, sqlFor(object->entity()).remove, r);
        if (!s)
            return r;
        s->bindInt64(1, object->rowId());
        if (!(r = s->run()))
            return r;
    }

    if (!(r = insertRows(changes.inserted)))
        return r;

    for (ManagedObject* object : changes.updated) {
        EntitySql& sql = sqlFor(object->entity());
        if (sql.update.isEmpty())
            continue;
        SqliteStatement* s = prepared(sql.updateStatement, sql.update, r);
        if (!s)
            return r;
        const int last = bindRow(*s, *object, 1);
        s->bindInt64(last, object->rowId());
        if (!(r = s->run()))
            return r;
    }

    // Link tables: the owners whose to-many changed get their rows rewritten.
    auto writeLinks = [&](ManagedObject* object, bool inserted) -> StoreResult {
        const auto& entity = object->entity();
        for (int i = 0; i < int(entity.relationships().size()); ++i) {
            const auto& rel = entity.relationships()[i];
            if (!ownsLinks(rel) || !object->isRelationshipLoaded(i))
                continue;
            StoreResult failure;
            if (!inserted) {
                SqliteStatement* s = statementFor(QStringLiteral("DELETE FROM ")
                        + quoted(rel.linkTable) + QStringLiteral(" WHERE source = ?"),
                    failure);
                if (!s)
                    return failure;
                s->bindInt64(1, object->rowId());
                if (!(failure = s->run()))
                    return failure;
            }
            for (const auto& target : object->relatedObjects(i)) {
                if (target->isDeleted())
                    continue;
                SqliteStatement* s = statementFor(QStringLiteral("INSERT OR IGNORE INTO ")
                        + quoted(rel.linkTable) + QStringLiteral(" (source, target) VALUES (?, ?)"),
                    failure);
                if (!s)
                    return failure;
                s->bindInt64(1, object->rowId());
                s->bindInt64(2, target->rowId());
                if (!(failure = s->run()))
                    return failure;
            }
        }
        return StoreResult::success();
    };
    for (ManagedObject* object : changes.inserted) {
        if (!(r = writeLinks(object, true)))
            return r;
    }
    for (ManagedObject* object : changes.relinked) {
        if (!(r = writeLinks(object, false)))
            return r;
    }
    return transaction.commit();
}

StoreResult PersistentStore::insertRow(const ManagedObject& object)
{
    StoreResult r;
    EntitySql& sql = sqlFor(object.entity());
    SqliteStatement* s = prepared(sql.insertStatement, sql.insert, r);
    if (!s)
        return r;
    s->bindInt64(1, object.rowId());
    bindRow(*s, object, 2);
    return s->run();
}

bool PersistentStore::indexesAfterRows(
    const EntityDescription& entity, std::size_t newRows, StoreResult& error)
{
    if (newRows < bulkRows)
        return false;
    // Its own index on a to-one column to itself would be read for every new row.
    for (int r = 0; r < int(entity.relationships().size()); ++r) {
        if (isToOne(entity.relationships()[r]) && entity.destination(r) == &entity)
            return false;
    }
    // At least as many new rows as stored ones (row ids only grow, so the largest one bounds
    // them): sorting every key once is then cheaper than placing the new ones one by one.
    const qint64 stored
        = m_db.queryValue(
                  QStringLiteral("SELECT MAX(id) FROM ") + quoted(entity.name()), {}, &error)
              .toLongLong();
    return error && qint64(newRows) >= stored;
}

StoreResult PersistentStore::insertRows(const std::vector<ManagedObject*>& objects)
{
    std::vector<std::vector<ManagedObject*>> byEntity(m_model->entities().size());
    for (ManagedObject* object : objects)
        byEntity[std::size_t(object->entity().index())].push_back(object);
    // The other rows go first: while an entity's indexes are gone, only its own rows are
    // written, so no key check of another row has to read its table whole.
    std::vector<const EntityDescription*> bulk;
    StoreResult r;
    for (const auto& entity : m_model->entities()) {
        const auto& rows = byEntity[std::size_t(entity->index())];
        const bool later = indexesAfterRows(*entity, rows.size(), r);
        if (!r)
            return r;
        if (later) {
            bulk.push_back(entity.get());
            continue;
        }
        for (ManagedObject* object : rows) {
            if (!(r = insertRow(*object)))
                return r;
        }
    }
    // Many new rows of one entity (an import): a plain index kept row by row, whose keys do
    // not come in the rows' order (the runs of a thousand tasks, saved in the order they were
    // made), touches a random page of it per row. Made again after the rows, it sorts its keys
    // once. All in the save's transaction: a failure or a crash leaves the indexes as they
    // were. A partial index stays (it takes only the rows its condition picks, and making it
    // again would read the whole table); so does a unique one, whose check belongs to the row
    // that breaks it.
    for (const EntityDescription* entity : bulk) {
        std::vector<Index> indexes = plainIndexes(m_db, entity->name(), r);
        if (!r)
            return r;
        std::vector<Index> dropped;
        for (auto& index : indexes) {
            // SQLite refuses while a statement reads the table; that index is then kept row
            // by row.
            if (!m_db.executeScript(QStringLiteral("DROP INDEX ") + quoted(index.name)))
                break;
            dropped.push_back(std::move(index));
        }
        for (ManagedObject* object : byEntity[std::size_t(entity->index())]) {
            if (!(r = insertRow(*object)))
                return r;
        }
        for (const auto& index : dropped) {
            if (!(r = m_db.executeScript(index.sql)))
                return r;
        }
    }
    return StoreResult::success();
}
