// Bindings of a prepared statement: a binding SQLite refuses stops the statement with a message
// instead of running it with that value missing.
#include "platform/SqliteStatement.h"

#include "platform/SqliteDatabase.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SqliteStatementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(db.open(QDir(dir.path()).filePath(QStringLiteral("s.sqlite"))).ok);
        ASSERT_TRUE(db.executeScript(QStringLiteral("CREATE TABLE t (v)")).ok);
    }
    QVariant count()
    {
        return db.queryValue(QStringLiteral("SELECT count(*) FROM t"));
    }

    QTemporaryDir dir;
    SqliteDatabase db;
};

TEST_F(SqliteStatementTest, EveryKindOfValueIsBound)
{
    const QVariantList values = { QVariant(), true, 42, 2.5, QStringLiteral("text"),
        QByteArray("\0bytes", 6) };
    for (const QVariant& value : values) {
        const StoreResult r = db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), { value });
        EXPECT_TRUE(r.ok) << r.message.toStdString();
    }
    EXPECT_EQ(count().toInt(), int(values.size()));
}

TEST_F(SqliteStatementTest, ARefusedBindingFailsTheStepAndWritesNothing)
{
    // One value too many: parameter 2 does not exist.
    const StoreResult extra
        = db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), { 1, QStringLiteral("x") });
    EXPECT_FALSE(extra.ok);
    EXPECT_TRUE(extra.message.contains(QStringLiteral("parameter 2"))) << extra.message.toStdString();
    EXPECT_EQ(count().toInt(), 0);

    std::unique_ptr<SqliteStatement> statement
        = db.prepare(QStringLiteral("INSERT INTO t (v) VALUES (?1)"));
    ASSERT_TRUE(statement);
    statement->bindText(3, QStringLiteral("nowhere"));
    EXPECT_FALSE(statement->run().ok);
    // The error goes with the reset: the statement is usable again.
    statement->bindInt64(1, 7);
    EXPECT_TRUE(statement->run().ok);
    EXPECT_EQ(count().toInt(), 1);
}

} // namespace
