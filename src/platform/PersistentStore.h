#pragma once

#include "platform/ObjectModel.h"
#include "platform/SqliteDatabase.h"
#include "platform/StoreResult.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class ManagedObject;

// The SQLite file behind a root ObjectContext: schema, row ids and the rows themselves.
//
// Opening sets foreign keys on, the write-ahead log with synchronous=FULL (an acknowledged
// save survives a power cut) and checks both, checks the file (a damaged file is an error, so
// that the caller can put a backup in its place) and runs the model's schema steps from the
// file's PRAGMA user_version on.
//
// Opened read-only, the store changes nothing in the file: no journal mode, no schema step,
// no metadata, and every write() fails, so that the caller keeps its changes and can say why.
// Such a store is read as it stands, also one of a newer schema than the model's.
class PersistentStore {
public:
    struct Row {
        qint64 id = 0;
        std::vector<QVariant> values; // one per attribute, in-memory form
        std::vector<qint64> oneIds; // one per relationship; 0 for none or a to-many
    };
    struct Changes {
        std::vector<ManagedObject*> inserted;
        std::vector<ManagedObject*> updated; // rows whose columns changed
        std::vector<ManagedObject*> relinked; // stored owners whose link-table to-many changed
        std::vector<ManagedObject*> deleted;
    };

    using Access = SqliteDatabase::Access;
    static std::unique_ptr<PersistentStore> open(const QString& path,
        std::shared_ptr<const ObjectModel> model, StoreResult* error,
        Access access = Access::ReadWrite);
    ~PersistentStore();

    const ObjectModel& model() const { return *m_model; }
    std::shared_ptr<const ObjectModel> sharedModel() const { return m_model; }
    QString path() const { return m_db.path(); }
    QString identifier() const { return m_identifier; }
    QString journalMode() const { return m_journalMode; }
    bool isReadOnly() const { return m_readOnly; }
    // The file's schema version (PRAGMA user_version) once opened.
    int schemaVersion() const { return m_schemaVersion; }
    SqliteDatabase& database() { return m_db; }

    qint64 allocateRowId(const EntityDescription& entity);

    std::optional<Row> row(const EntityDescription& entity, qint64 id, StoreResult* error);
    // Rows of `entity`, all of them or those that `where` (SQL over its columns, with ?
    // placeholders for `arguments`) selects.
    std::vector<Row> rows(const EntityDescription& entity, const QString& where,
        const QVariantList& arguments, StoreResult* error);
    // Row ids stored in the link table of `relationship` for `sourceId`.
    std::vector<qint64> links(
        const EntityDescription& entity, int relationship, qint64 sourceId, StoreResult* error);

    // Writes the changes in one transaction; on failure nothing of them is in the file. A
    // read-only store refuses every write. A save of at least `bulkRows` rows gets a page cache
    // sized for it, and the connection's own size back when it is done.
    StoreResult write(const Changes& changes);
    static constexpr std::size_t bulkRows = 10000;

private:
    PersistentStore(std::shared_ptr<const ObjectModel> model);
    StoreResult configure();
    StoreResult migrate();
    StoreResult loadMetadata();
    QString selectSql(const EntityDescription& entity) const;
    struct EntitySql {
        QString insert;
        QString update;
        QString remove;
        std::shared_ptr<SqliteStatement> insertStatement;
        std::shared_ptr<SqliteStatement> updateStatement;
        std::shared_ptr<SqliteStatement> removeStatement;
    };
    // The statement of `sql`, prepared once and kept in `slot`.
    SqliteStatement* prepared(
        std::shared_ptr<SqliteStatement>& slot, const QString& sql, StoreResult& error);
    EntitySql& sqlFor(const EntityDescription& entity);
    Row readRow(const EntityDescription& entity, SqliteStatement& statement) const;
    // Binds the attributes and to-one ids from `first` on; returns the next position.
    int bindRow(SqliteStatement& statement, const ManagedObject& object, int first) const;
    StoreResult insertRows(const std::vector<ManagedObject*>& objects);
    StoreResult insertRow(const ManagedObject& object);
    // Whether the new rows of `entity` have its indexes made after them rather than kept row by
    // row.
    bool indexesAfterRows(const EntityDescription& entity, std::size_t newRows, StoreResult& error);

    std::shared_ptr<const ObjectModel> m_model;
    SqliteDatabase m_db;
    QString m_identifier;
    QString m_journalMode;
    bool m_readOnly = false;
    int m_schemaVersion = 0;
    // The last run left a log or journal: check every page at open.
    bool m_checkWholeFile = false;
    std::vector<qint64> m_nextId;
    std::vector<std::optional<EntitySql>> m_sql;
};
