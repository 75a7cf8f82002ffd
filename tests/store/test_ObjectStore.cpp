/*
 * Tests the object store over a real SQLite file: what a save writes, what a reopen reads back and
 * how objects behave in between. Objects made in a context stay in memory until save() carries
 * them to the file in one transaction; reopen() then starts over from the file, so tests use it to
 * drop what memory knew. A child context saves into its parent instead, and the parent's own save
 * must follow before the file sees the result. Where memory could hide a mistake, FileView asks
 * the file through a second connection.
 */
#include "StoreTestSupport.h"

#include "platform/PersistentStore.h"
#include "platform/SqliteDatabase.h"

#include <QFile>

#include <sqlite3.h>

#include <limits>

namespace {
// An independent connection to the store file, to see what really reached it.
struct FileView {
    // GoogleTest's ASSERT macros return from the function and do not work in a constructor, so a
    // failed open is recorded with EXPECT and the test goes on.
    explicit FileView(const QString& path) { EXPECT_TRUE(db.open(path, false).ok); }
    qint64 count(const QString& sql, const QVariantList& args = {})
    {
        return db.queryValue(sql, args).toLongLong();
    }
    SqliteDatabase db;
};
} // namespace

TEST_F(StoreTest, CreatesTheStoreWithItsSchemaAndDurableSettings)
{
    EXPECT_EQ(container->storePath(), storePath());
    EXPECT_TRUE(QFile::exists(storePath()));
    auto& db = container->store()->database();
    // user_version holds the number of schema steps already applied, so a fresh store must stand
    // at the full count.
    EXPECT_EQ(db.queryValue(QStringLiteral("PRAGMA user_version")).toInt(),
        int(TavrinModel::shared()->schemaSteps().size()));
    // The journal mode is kept in the file, while synchronous and foreign_keys belong to the
    // connection and have to be set again whenever the store is opened. Level 2 is FULL, which
    // syncs the log at each commit. SQLite leaves foreign key checks off by default.
    EXPECT_EQ(
        db.queryValue(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(db.queryValue(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
    EXPECT_EQ(db.queryValue(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    for (const char* index :
        { "TavrinRun_task", "TavrinRun_start_end", "TavrinRun_open", "TavrinRun_long" }) {
        EXPECT_EQ(
            db.queryValue(QStringLiteral(
                              "SELECT count(*) FROM sqlite_master WHERE type='index' AND name=?"),
                  { QString::fromLatin1(index) })
                .toInt(),
            1)
            << index;
    }
    EXPECT_FALSE(container->storeIdentifier().isEmpty());
    // URIs contain this identifier, so one that changed at a reopen would leave remembered URIs
    // finding nothing.
    const QString id = container->storeIdentifier();
    reopen();
    EXPECT_EQ(container->storeIdentifier(), id);
}

TEST_F(StoreTest, ValuesSurviveAReopenExactly)
{
    // The quotes and the SQL in this name would break or alter a statement built by pasting text
    // together; the name must come back letter for letter.
    auto task = makeTask(QStringLiteral("Writing 'quoted'\"); DROP TABLE TavrinTask; --"), -12);
    task->setTaskDescription(QStringLiteral("Général"));
    task->setComplete(true);
    task->setTarget(2.25);
    // The fractions used here, .125, .5, .75 and .25, are exact in binary, so the checks after the
    // reopen can use plain equality.
    task->setDeadline(1'700'000'123.125);
    task->setSidebarViewStyle(1);
    auto run = makeRun(task, 1'700'000'000.5, 1'700'003'600.75, QStringLiteral("break"),
        QStringLiteral("Outline"));
    run->setIsRunning(true);
    auto bare = TavrinRun::create(context()); // every optional value absent
    auto tag = TavrinTag::create(context());
    tag->setName(QStringLiteral("Client"));
    // The length is given because the data begins with a zero byte, where a constructor taking a C
    // string would stop.
    tag->setColor(QByteArray("\x00\x01\xff", 3));
    tag->addToTasks(task);
    // Row ids are settled before the first save, and the same ids must be found after the reopen.
    const qint64 taskId = task->rowId(), runId = run->rowId(), bareId = bare->rowId();
    save();
    reopen();

    auto tasks = TavrinTask::fetchAll(context());
    ASSERT_EQ(tasks.size(), 1u);
    auto t = tasks[0];
    EXPECT_EQ(t->rowId(), taskId);
    EXPECT_EQ(t->name(), QStringLiteral("Writing 'quoted'\"); DROP TABLE TavrinTask; --"));
    EXPECT_EQ(t->taskDescription(), QStringLiteral("Général"));
    EXPECT_EQ(t->index(), -12);
    EXPECT_TRUE(t->complete());
    EXPECT_EQ(t->target(), 2.25);
    EXPECT_EQ(t->deadline(), 1'700'000'123.125);
    EXPECT_EQ(t->sidebarViewStyle(), 1);
    auto runs = t->sessions();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->rowId(), runId);
    EXPECT_EQ(runs[0]->startDate(), 1'700'000'000.5);
    EXPECT_EQ(runs[0]->endDate(), 1'700'003'600.75);
    EXPECT_EQ(runs[0]->kind(), QStringLiteral("break"));
    EXPECT_EQ(runs[0]->runDescription(), QStringLiteral("Outline"));
    EXPECT_TRUE(runs[0]->isRunning());
    EXPECT_EQ(runs[0]->task(), t);

    // A run without a task cannot be reached through sessions(), so it is looked up by its row id.
    // Its absent values must come back as absent, not as 0 or as empty text.
    auto b = std::dynamic_pointer_cast<TavrinRun>(
        context().objectWithID(*context().model().entity(QStringLiteral("TavrinRun")), bareId));
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->startDate());
    EXPECT_FALSE(b->endDate());
    EXPECT_FALSE(b->kind());
    EXPECT_FALSE(b->runDescription());
    EXPECT_FALSE(b->task());
    EXPECT_FALSE(b->isRunning());

    FetchRequest tags;
    tags.entityName = QStringLiteral("TavrinTag");
    auto found = context().fetch(tags);
    ASSERT_EQ(found.size(), 1u);
    auto savedTag = std::dynamic_pointer_cast<TavrinTag>(found[0]);
    EXPECT_EQ(savedTag->color(), QByteArray("\x00\x01\xff", 3));
    ASSERT_EQ(savedTag->tasks().size(), 1u);
    EXPECT_EQ(savedTag->tasks()[0], t);
}

TEST_F(StoreTest, OneObjectPerRow)
{
    auto task = makeTask(QStringLiteral("A"));
    makeRun(task, 10, 20);
    save();
    reopen();
    // Two fetches, the task's session list, the run's own task and the URI lookup must all end at
    // the same object for a row. With two objects for one row, an edit to one would not show in
    // the other.
    auto first = TavrinTask::fetchAll(context());
    auto second = TavrinTask::fetchAll(context());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], second[0]);
    auto run = first[0]->sessions().at(0);
    EXPECT_EQ(TavrinRun::fetchAll(context()).at(0), run);
    EXPECT_EQ(run->task(), first[0]);
    EXPECT_EQ(context().objectForURI(first[0]->uri()), first[0]);
}

TEST_F(StoreTest, RelationshipSidesStayInStep)
{
    // Either side of the relationship may be edited. setTask() moves the run from one session list
    // to the other, and addToSessions() or removeFromSessions() sets or clears the run's task, so
    // the two sides never have to be updated by hand.
    auto a = makeTask(QStringLiteral("A"));
    auto b = makeTask(QStringLiteral("B"));
    auto run = makeRun(a, 10, 20);
    EXPECT_TRUE(containsObject(a->sessions(), run));
    run->setTask(b);
    EXPECT_FALSE(containsObject(a->sessions(), run));
    EXPECT_TRUE(containsObject(b->sessions(), run));
    a->addToSessions(run);
    EXPECT_EQ(run->task(), a);
    EXPECT_TRUE(b->sessions().empty());
    a->removeFromSessions(run);
    EXPECT_FALSE(run->task());
    EXPECT_TRUE(a->sessions().empty());
    run->setTask(a);
    save();

    // After a reopen the sessions load from the file, but moves in memory win.
    reopen();
    auto tasks = TavrinTask::fetchAll(context());
    // Chooses the tasks by name, so the test does not hang on the order of the fetch.
    auto ra = tasks[0]->name() == QStringLiteral("A") ? tasks[0] : tasks[1];
    auto rb = ra == tasks[0] ? tasks[1] : tasks[0];
    auto moved = TavrinRun::fetchAll(context()).at(0);
    moved->setTask(rb); // neither side loaded yet
    // The file still gives the run to A here. Loading A's sessions has to leave the run out and
    // loading B's has to add it, although the stored column says otherwise.
    EXPECT_TRUE(ra->sessions().empty());
    ASSERT_EQ(rb->sessions().size(), 1u);
    save();
    reopen();
    auto again = TavrinTask::fetchAll(context());
    for (const auto& t : again)
        EXPECT_EQ(t->sessions().size(), t->name() == QStringLiteral("B") ? 1u : 0u);
}

TEST_F(StoreTest, DeletedObjectsStayValidAndDeletingATaskDeletesItsRuns)
{
    auto task = makeTask(QStringLiteral("A"));
    auto keep = makeTask(QStringLiteral("Keep"));
    // r1 and r2 go together with their task, while r3 belongs to the other task and is deleted by
    // itself first.
    auto r1 = makeRun(task, 10, 20, QStringLiteral("work"), QStringLiteral("one"));
    auto r2 = makeRun(task, 30, 40);
    auto r3 = makeRun(keep, 50, 60);
    save();

    context().deleteObject(r3);
    EXPECT_TRUE(r3->isDeleted());
    EXPECT_TRUE(keep->sessions().empty()) << "a deleted run leaves its task's sessions";
    EXPECT_EQ(r3->startDate(), 50) << "values stay readable";

    context().deleteObject(task);
    EXPECT_TRUE(task->isDeleted());
    EXPECT_TRUE(r1->isDeleted());
    EXPECT_TRUE(r2->isDeleted());
    EXPECT_EQ(r1->runDescription(), QStringLiteral("one"));
    // Nothing is saved yet and the rows are still in the file, so a fetch has to leave out objects
    // that are deleted in memory.
    EXPECT_EQ(TavrinTask::fetchAll(context()).size(), 1u);
    EXPECT_TRUE(TavrinRun::fetchAll(context()).empty());
    save();
    // Saving the deletion does not spoil the pointers a caller still holds: their values can be
    // read, but the context no longer finds the object by its URI.
    EXPECT_TRUE(task->isDeleted());
    EXPECT_EQ(task->name(), QStringLiteral("A"));
    EXPECT_FALSE(context().objectForURI(task->uri()));

    FileView file(storePath());
    EXPECT_EQ(file.count(QStringLiteral("SELECT count(*) FROM TavrinRun")), 0);
    EXPECT_EQ(file.count(QStringLiteral("SELECT count(*) FROM TavrinTask")), 1);
}

TEST_F(StoreTest, DeletingAnUnsavedInsertJustDropsIt)
{
    auto task = makeTask(QStringLiteral("A"));
    // An insert and a delete with no save between them cancel out, so there is no pending change
    // and no row to remove.
    context().deleteObject(task);
    EXPECT_TRUE(task->isDeleted());
    EXPECT_FALSE(context().hasChanges());
    save();
    FileView file(storePath());
    EXPECT_EQ(file.count(QStringLiteral("SELECT count(*) FROM TavrinTask")), 0);
}

TEST_F(StoreTest, SaveWritesOnlyWhatChanged)
{
    auto task = makeTask(QStringLiteral("A"));
    std::vector<std::shared_ptr<TavrinRun>> runs;
    for (int i = 0; i < 50; ++i)
        runs.push_back(makeRun(task, i * 100, i * 100 + 50));
    save();
    EXPECT_FALSE(context().hasChanges());
    EXPECT_TRUE(context().save().ok) << "nothing to save is a success";

    sqlite3* db = container->store()->database().handle();
    // sqlite3_total_changes() counts rows inserted, updated or deleted through one connection, so
    // it needs the store's own handle. Setting the same run's end twice must come to one row
    // written; a save that rewrote every run would add at least 50.
    const int before = sqlite3_total_changes(db);
    runs[7]->setEndDate(777);
    runs[7]->setEndDate(778);
    EXPECT_TRUE(context().hasChanges());
    EXPECT_EQ(context().updatedObjects().size(), 1u);
    save();
    EXPECT_EQ(sqlite3_total_changes(db) - before, 1);

    // Setting a value to what it is already is no change.
    runs[8]->setEndDate(runs[8]->endDate());
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(StoreTest, AFailedSaveKeepsEveryChangeAndALaterSaveSucceeds)
{
    auto task = makeTask(QStringLiteral("A"));
    save();
    auto run = makeRun(task, 10, 20);
    task->setName(QStringLiteral("Renamed"));
    // A value the file refuses (index must not be empty) makes the transaction fail.
    task->setPrimitiveValue(TavrinTask::Index, QVariant());
    // Three changes wait together: a new run, a new name and the empty index. The failing
    // statement must undo the whole transaction, so the file shows no run and still the name A,
    // while in memory all three stay pending. The text looked for in the message is SQLite's own
    // for a broken constraint.
    const StoreResult failed = context().save();
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.message.contains(QStringLiteral("NOT NULL")))
        << failed.message.toStdString();
    EXPECT_TRUE(context().hasChanges());
    EXPECT_TRUE(run->isInserted());
    {
        FileView file(storePath());
        EXPECT_EQ(file.count(QStringLiteral("SELECT count(*) FROM TavrinRun")), 0);
        EXPECT_EQ(file.db.queryValue(QStringLiteral("SELECT name FROM TavrinTask")).toString(),
            QStringLiteral("A"));
    }
    // With a valid index the run and the name that were still pending are written as well; neither
    // has to be entered again.
    task->setIndex(3);
    save();
    reopen();
    auto tasks = TavrinTask::fetchAll(context());
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->name(), QStringLiteral("Renamed"));
    EXPECT_EQ(tasks[0]->sessions().size(), 1u);
}

TEST_F(StoreTest, NumbersThatAreNotFiniteAreRefusedAndNeverReachTheFile)
{
    auto task = makeTask(QStringLiteral("A"));
    task->setTarget(2.5);
    auto run = makeRun(task, 10, 20);
    save();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // setValue() must turn these away for a number, a truth value and a date alike, and also when
    // the value arrives as a float and not as a double.
    for (const double bad : { nan, inf, -inf }) {
        EXPECT_FALSE(task->setValue(QStringLiteral("target"), bad).ok) << bad;
        EXPECT_FALSE(task->setValue(QStringLiteral("complete"), bad).ok) << bad;
        EXPECT_FALSE(task->setValue(QStringLiteral("deadline"), bad).ok) << bad;
        EXPECT_FALSE(run->setValue(QStringLiteral("startDate"), bad).ok) << bad;
        EXPECT_FALSE(run->setValue(QStringLiteral("isRunning"), QVariant(float(bad))).ok) << bad;
    }
    EXPECT_EQ(task->target(), 2.5);
    EXPECT_FALSE(context().hasChanges()) << "refused values change nothing";

    // Below the attributes' checks, the statement refuses them too: the save fails saying
    // why, keeps the change, and the file keeps its number.
    for (const double bad : { nan, inf, -inf }) {
        // setPrimitiveValue() goes past the checks that setValue() makes. SQLite stores a bound
        // NaN as NULL without complaint, so the refusal at the statement is what keeps the old
        // number in the file. Each round overwrites the values left pending by the round before.
        task->setPrimitiveValue(TavrinTask::Target, QVariant(bad));
        run->setPrimitiveValue(TavrinRun::EndDate, QVariant(bad));
        const StoreResult failed = context().save();
        EXPECT_FALSE(failed.ok) << bad;
        EXPECT_TRUE(failed.message.contains(QStringLiteral("not finite")))
            << failed.message.toStdString();
        FileView file(storePath());
        EXPECT_EQ(
            file.db.queryValue(QStringLiteral("SELECT target FROM TavrinTask")).toDouble(), 2.5);
        EXPECT_EQ(
            file.db.queryValue(QStringLiteral("SELECT endDate FROM TavrinRun")).toDouble(), 20.0);
    }
    // Finite values replace the refused ones still pending from the loop, so this save can go
    // through.
    task->setTarget(4);
    run->setEndDate(30);
    save();
    reopen();
    EXPECT_EQ(TavrinTask::fetchAll(context())[0]->target(), 4);
    EXPECT_EQ(TavrinRun::fetchAll(context())[0]->endDate(), 30);
}

TEST_F(StoreTest, RollbackDropsEveryUnsavedChange)
{
    auto task = makeTask(QStringLiteral("A"));
    auto run = makeRun(task, 10, 20);
    save();
    // Mixes the kinds of change: inserts, edits, and a run that is edited first and then deleted.
    // Rolling back must give that run its saved end of 20, not the 25 it had when it was deleted.
    auto added = makeRun(task, 30, 40);
    task->setName(QStringLiteral("B"));
    run->setEndDate(25);
    auto other = makeTask(QStringLiteral("Other"));
    context().deleteObject(run);
    context().rollback();
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(task->name(), QStringLiteral("A"));
    EXPECT_FALSE(run->isDeleted());
    EXPECT_EQ(run->endDate(), 20);
    EXPECT_EQ(run->task(), task);
    // Objects that were never saved have no earlier state to return to, so the rollback cuts them
    // loose from the context.
    EXPECT_FALSE(added->context());
    EXPECT_FALSE(other->context());
    auto sessions = task->sessions();
    // The list had gained an added run and lost a deleted one; it must be back to the saved run
    // alone.
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0], run);
    EXPECT_EQ(TavrinTask::fetchAll(context()).size(), 1u);
}

TEST_F(StoreTest, ResetForgetsEveryObject)
{
    auto task = makeTask(QStringLiteral("A"));
    save();
    task->setName(QStringLiteral("Changed"));
    context().reset();
    EXPECT_FALSE(context().hasChanges());
    // Unlike a rollback, a reset also detaches objects that were saved. The test still holds task,
    // so a new object cannot take over its address and comparing the pointers below means
    // something.
    EXPECT_FALSE(task->context());
    auto fresh = TavrinTask::fetchAll(context());
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_NE(fresh[0], task);
    EXPECT_EQ(fresh[0]->name(), QStringLiteral("A"));
}

TEST_F(StoreTest, RefreshReloadsCleanObjectsAndKeepsChangedOnes)
{
    auto a = makeTask(QStringLiteral("A"));
    auto b = makeTask(QStringLiteral("B"));
    save();
    // Someone else changes the file behind the context's back.
    {
        FileView file(storePath());
        // Both rows get target 5 in the file. Afterwards a shows the 5 because it had no changes,
        // while b keeps its 0 together with the unsaved name.
        ASSERT_TRUE(file.db.execute(QStringLiteral("UPDATE TavrinTask SET target = 5")).ok);
    }
    b->setName(QStringLiteral("B2"));
    std::vector<std::shared_ptr<ManagedObject>> refreshed;
    // The list is checked right after refreshAllObjects() without turning the loop, so the
    // announcement has to come from within that call. A post that carries no refreshed list is
    // passed over.
    auto observation = NotificationCenter::defaultCenter().addObserver(
        ObjectContext::objectsDidChangeNotification, &context(), [&](const Notification& n) {
            if (auto list = n.info<ObjectContext::ObjectList>(ObjectContext::refreshedKey))
                refreshed = *list;
        });
    context().refreshAllObjects();
    EXPECT_EQ(a->target(), 5);
    EXPECT_EQ(b->target(), 0);
    EXPECT_EQ(b->name(), QStringLiteral("B2"));
    ASSERT_EQ(refreshed.size(), 1u);
    EXPECT_EQ(refreshed[0], a);
}

TEST_F(StoreTest, ProcessPendingChangesAnnouncesTheChangedSets)
{
    auto kept = makeTask(QStringLiteral("Kept"));
    auto gone = makeTask(QStringLiteral("Gone"));
    // Saved first so that kept and gone are stored objects; changing or deleting them then counts
    // as an update and a delete, not as part of an insert.
    save();
    ObjectContext::ObjectList inserted, updated, deleted;
    int posts = 0;
    auto observation = NotificationCenter::defaultCenter().addObserver(
        ObjectContext::objectsDidChangeNotification, &context(), [&](const Notification& n) {
            ++posts;
            inserted = *n.info<ObjectContext::ObjectList>(ObjectContext::insertedKey);
            updated = *n.info<ObjectContext::ObjectList>(ObjectContext::updatedKey);
            deleted = *n.info<ObjectContext::ObjectList>(ObjectContext::deletedKey);
        });
    auto added = makeTask(QStringLiteral("New"));
    added->setIndex(4); // a change to a new object is still just an insert
    kept->setName(QStringLiteral("Kept2"));
    context().deleteObject(gone);
    // Posts now what would otherwise wait for the next turn of the loop. The changes count as
    // announced from then on, though they are still unsaved, so the second call has nothing to
    // post.
    context().processPendingChanges();
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(inserted, ObjectContext::ObjectList { added });
    EXPECT_EQ(updated, ObjectContext::ObjectList { kept });
    EXPECT_EQ(deleted, ObjectContext::ObjectList { gone });
    context().processPendingChanges();
    EXPECT_EQ(posts, 1) << "nothing new, nothing posted";
}

TEST_F(StoreTest, ASaveAnnouncesWhatItWrote)
{
    auto kept = makeTask(QStringLiteral("Kept"));
    auto gone = makeTask(QStringLiteral("Gone"));
    save();
    // One announcement as it was received. The sender is kept as a bare address, which is enough
    // to compare it with a context.
    struct Saved {
        const void* sender;
        ObjectContext::ObjectList inserted, updated, deleted;
    };
    std::vector<Saved> saves;
    // With no sender given, saves of the parent and of the child are both heard, and the recorded
    // sender tells them apart.
    auto observation = NotificationCenter::defaultCenter().addObserver(
        ObjectContext::didSaveNotification, nullptr, [&](const Notification& n) {
            saves.push_back(
                { n.object, *n.info<ObjectContext::ObjectList>(ObjectContext::insertedKey),
                    *n.info<ObjectContext::ObjectList>(ObjectContext::updatedKey),
                    *n.info<ObjectContext::ObjectList>(ObjectContext::deletedKey) });
        });
    auto added = makeTask(QStringLiteral("New"));
    kept->setName(QStringLiteral("Kept2"));
    context().deleteObject(gone);
    save();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].sender, &context());
    EXPECT_EQ(saves[0].inserted, ObjectContext::ObjectList { added });
    EXPECT_EQ(saves[0].updated, ObjectContext::ObjectList { kept });
    EXPECT_EQ(saves[0].deleted, ObjectContext::ObjectList { gone });
    EXPECT_FALSE(context().hasChanges());

    // A child's save names the objects it made, which have moved into the parent.
    auto child = context().makeChildContext();
    auto made = TavrinTask::create(*child);
    made->setName(QStringLiteral("Made"));
    auto childKept = TavrinTask::fetchNamed(*child, QStringLiteral("Kept2"));
    ASSERT_TRUE(childKept);
    childKept->setName(QStringLiteral("Kept3"));
    // The child's save goes to the parent and adds one announcement, sent by the child; the parent
    // posts no save of its own. The updated list holds the child's own copy, childKept, not the
    // parent's kept.
    ASSERT_TRUE(child->save().ok);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[1].sender, child.get());
    EXPECT_EQ(saves[1].inserted, ObjectContext::ObjectList { made });
    EXPECT_EQ(saves[1].updated, ObjectContext::ObjectList { childKept });
    EXPECT_TRUE(saves[1].deleted.empty());
    EXPECT_EQ(made->context(), &context());
    EXPECT_FALSE(child->hasChanges());
}

TEST_F(StoreTest, ChangesOfOneTurnAreAnnouncedTogetherOnTheNextTurn)
{
    auto kept = makeTask(QStringLiteral("Kept"));
    save();
    // Lets announcements left over from the setup go by before the observer is added, so they are
    // not counted.
    clock.loop.drain();
    std::vector<std::pair<std::size_t, std::size_t>> posts; // (inserted, updated)
    auto observation = NotificationCenter::defaultCenter().addObserver(
        ObjectContext::objectsDidChangeNotification, &context(), [&](const Notification& n) {
            posts.emplace_back(
                n.info<ObjectContext::ObjectList>(ObjectContext::insertedKey)->size(),
                n.info<ObjectContext::ObjectList>(ObjectContext::updatedKey)->size());
        });
    auto added = makeTask(QStringLiteral("New"));
    kept->setName(QStringLiteral("Kept2"));
    EXPECT_TRUE(posts.empty()) << "not inside the turn that made the changes";
    clock.loop.drain();
    EXPECT_EQ(posts, (std::vector<std::pair<std::size_t, std::size_t>> { { 1, 1 } }));
    // Announced already by hand: the next turn has nothing left to say.
    kept->setName(QStringLiteral("Kept3"));
    // This call makes the second post; the drain after it must not add a third for the same
    // change.
    context().processPendingChanges();
    clock.loop.drain();
    EXPECT_EQ(posts.size(), 2u);
    // A context that is gone by the next turn is not reached.
    {
        // Making the task leaves an announcement due on the next turn, and the child is destroyed
        // before that turn comes. The drain must cope with it and leave the count at 2.
        auto child = context().makeChildContext();
        TavrinTask::create(*child);
    }
    clock.loop.drain();
    EXPECT_EQ(posts.size(), 2u);
}

TEST_F(StoreTest, URIsNameObjectsAndUnknownOrForeignOnesFindNothing)
{
    auto task = makeTask(QStringLiteral("A"));
    const QString uri = task->uri();
    // Spells out the form of a URI: scheme, store identifier, entity name, then p and the row id.
    // URIs are remembered outside the store, as the last active task is, so a changed form would
    // leave the remembered ones useless.
    EXPECT_EQ(uri,
        QStringLiteral("x-velmora://") + container->storeIdentifier()
            + QStringLiteral("/TavrinTask/p") + QString::number(task->rowId()));
    // Works before any save, since the row id and with it the URI are settled when the object is
    // made.
    EXPECT_EQ(TavrinTask::fromURI(context(), uri), task);
    save();
    reopen();
    auto found = TavrinTask::fromURI(context(), uri);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name(), QStringLiteral("A"));

    const QString prefix = QStringLiteral("x-velmora://") + container->storeIdentifier();
    // Near misses of a good URI: another store, a row that does not exist, zero and negative rows,
    // a leading zero, a missing p, an unknown entity and an extra part. Refusing p01 leaves a row
    // with one spelling, so URIs can be compared as text.
    for (const QString& bad : QStringList {
             QString(),
             QStringLiteral("garbage"),
             QStringLiteral("x-velmora://00000000-0000-0000-0000-000000000000/TavrinTask/p1"),
             prefix + QStringLiteral("/TavrinTask/p999"),
             prefix + QStringLiteral("/TavrinTask/p0"),
             prefix + QStringLiteral("/TavrinTask/p-1"),
             prefix + QStringLiteral("/TavrinTask/p01"),
             prefix + QStringLiteral("/TavrinTask/1"),
             prefix + QStringLiteral("/Nothing/p1"),
             prefix + QStringLiteral("/TavrinTask/p1/extra"),
         }) {
        EXPECT_FALSE(context().objectForURI(bad)) << bad.toStdString();
    }
    // The lookup through TavrinTask must give nothing for a URI that names another entity.
    EXPECT_FALSE(TavrinTask::fromURI(context(), prefix + QStringLiteral("/TavrinRun/p1")));
}

TEST_F(StoreTest, RowIdsAreNeverReused)
{
    auto a = makeTask(QStringLiteral("A"));
    auto b = makeTask(QStringLiteral("B"));
    save();
    // The newest id is the one at risk: without AUTOINCREMENT, SQLite gives the highest number out
    // again once its row is deleted, and a remembered URI of b would then find c. The reopen shows
    // that the mark is kept in the file and not just in memory.
    const qint64 last = b->rowId();
    context().deleteObject(b);
    save();
    reopen();
    auto c = makeTask(QStringLiteral("C"));
    EXPECT_GT(c->rowId(), last);
}

TEST_F(StoreTest, ChildContextMergesIntoItsParentOnSave)
{
    auto existing = makeTask(QStringLiteral("Existing"));
    auto doomed = makeTask(QStringLiteral("Doomed"));
    makeRun(existing, 10, 20);
    save();
    auto unsavedInParent = makeTask(QStringLiteral("Unsaved"));

    auto child = context().makeChildContext();
    auto seen = TavrinTask::fetchAll(*child);
    EXPECT_EQ(seen.size(), 3u) << "the child sees saved and unsaved objects of its parent";
    auto childExisting = TavrinTask::fetchNamed(*child, QStringLiteral("Existing"));
    ASSERT_TRUE(childExisting);
    // The child works on its own copy of the row, with the same row id, so its edits do not show
    // in the parent until it saves.
    EXPECT_NE(childExisting, existing);
    EXPECT_EQ(childExisting->rowId(), existing->rowId());
    EXPECT_EQ(childExisting->sessions().size(), 1u);

    auto imported = TavrinTask::create(*child);
    imported->setName(QStringLiteral("Imported"));
    auto run = TavrinRun::create(*child);
    run->setStartDate(100);
    run->setEndDate(200);
    run->setTask(imported);
    auto extra = TavrinRun::create(*child);
    extra->setTask(childExisting);
    childExisting->setTaskDescription(QStringLiteral("from child"));
    child->deleteObject(TavrinTask::fetchNamed(*child, QStringLiteral("Doomed")));
    EXPECT_TRUE(TavrinTask::fetchNamed(*child, QStringLiteral("Imported")));
    EXPECT_FALSE(TavrinTask::fetchNamed(context(), QStringLiteral("Imported")));

    // Merges into the parent's memory and not into the file: the edit, the delete and the new
    // objects arrive there as unsaved changes. Existing then lists two runs, the stored one and
    // extra.
    ASSERT_TRUE(child->save().ok);
    EXPECT_FALSE(child->hasChanges());
    EXPECT_TRUE(context().hasChanges());
    EXPECT_TRUE(doomed->isDeleted());
    EXPECT_EQ(existing->taskDescription(), QStringLiteral("from child"));
    EXPECT_EQ(existing->sessions().size(), 2u);
    auto parentImported = TavrinTask::fetchNamed(context(), QStringLiteral("Imported"));
    ASSERT_TRUE(parentImported);
    ASSERT_EQ(parentImported->sessions().size(), 1u);
    EXPECT_EQ(parentImported->sessions()[0]->startDate(), 100);
    // What the child made moved into the parent, not copied: the same objects, now the
    // parent's, changed there from now on.
    EXPECT_EQ(parentImported, imported);
    EXPECT_EQ(parentImported->sessions()[0], run);
    EXPECT_EQ(imported->context(), &context());
    EXPECT_EQ(run->task(), imported);
    EXPECT_EQ(extra->context(), &context());
    EXPECT_EQ(extra->task(), existing);
    EXPECT_TRUE(containsObject(existing->sessions(), extra));
    EXPECT_TRUE(child->insertedObjects().empty());
    // Changes to a moved object must be tracked by the parent alone. If the child still followed
    // it, the child would report changes here.
    imported->setTaskDescription(QStringLiteral("edited after the merge"));
    EXPECT_FALSE(child->hasChanges());
    save();
    EXPECT_FALSE(context().hasChanges());
    reopen();
    // Existing, Unsaved and Imported make three tasks, with Doomed gone. The run stored at the
    // start, run and extra make three runs.
    EXPECT_EQ(TavrinTask::fetchAll(context()).size(), 3u);
    EXPECT_EQ(TavrinRun::fetchAll(context()).size(), 3u);
    EXPECT_FALSE(TavrinTask::fetchNamed(context(), QStringLiteral("Doomed")));
    (void)unsavedInParent;
}

TEST_F(StoreTest, ObjectsMovedFromAChildListOnlyTheParentsObjects)
{
    // A stored run given to a task made in the child, and a tag made in the child on a stored
    // task: the moved task and tag must hold the parent's run and task, not the child's copies.
    auto stored = makeTask(QStringLiteral("Stored"));
    auto storedRun = makeRun(stored, 10, 20);
    save();

    auto child = context().makeChildContext();
    auto made = TavrinTask::create(*child);
    made->setName(QStringLiteral("Made"));
    // Gets the child's copy of the stored run by row id. storedRun itself belongs to the parent,
    // and the child's new task should be linked within the child.
    auto childRun = std::dynamic_pointer_cast<TavrinRun>(
        child->objectWithID(storedRun->entity(), storedRun->rowId()));
    ASSERT_TRUE(childRun);
    childRun->setTask(made);
    auto childStored = TavrinTask::fetchNamed(*child, QStringLiteral("Stored"));
    auto tag = TavrinTag::create(*child);
    tag->setName(QStringLiteral("Client"));
    tag->addToTasks(childStored);
    ASSERT_TRUE(child->save().ok);
    // With the child gone, the relationships checked below have to stand on the parent's objects
    // alone.
    child.reset();

    ASSERT_EQ(made->context(), &context());
    ASSERT_EQ(made->sessions().size(), 1u);
    // Compares pointers and not row ids, because the child's copy has the same row id as storedRun
    // and would pass that weaker check.
    EXPECT_EQ(made->sessions()[0], storedRun);
    EXPECT_EQ(storedRun->task(), made);
    EXPECT_TRUE(stored->sessions().empty());
    ASSERT_EQ(tag->tasks().size(), 1u);
    EXPECT_EQ(tag->tasks()[0], stored);

    save();
    reopen();
    // The same links must have reached the file: after the reopen the run belongs to Made, Stored
    // has none, and the tag still lists Stored.
    auto reopened = TavrinTask::fetchNamed(context(), QStringLiteral("Made"));
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->sessions().size(), 1u);
    EXPECT_EQ(reopened->sessions()[0]->startDate(), 10);
    EXPECT_TRUE(TavrinTask::fetchNamed(context(), QStringLiteral("Stored"))->sessions().empty());
    FetchRequest tags;
    tags.entityName = QStringLiteral("TavrinTag");
    auto found = context().fetch(tags);
    ASSERT_EQ(found.size(), 1u);
    auto savedTag = std::dynamic_pointer_cast<TavrinTag>(found[0]);
    ASSERT_EQ(savedTag->tasks().size(), 1u);
    EXPECT_EQ(savedTag->tasks()[0]->name(), QStringLiteral("Stored"));
}

TEST_F(StoreTest, AttributesByNameWithTypeCodes)
{
    auto task = makeTask(QStringLiteral("A"));
    auto run = makeRun(task, 10, 20);
    struct Case {
        std::shared_ptr<ManagedObject> object;
        const char* key;
        int code;
    };
    // Lists all 7 attributes of a task and all 5 of a run. The two counts after the loop hold the
    // table to that, so an attribute added to the model fails there until this test is looked at
    // again.
    for (const auto& c : std::vector<Case> { { task, "index", 100 },
             { task, "sidebarViewStyle", 100 }, { task, "target", 500 }, { task, "name", 700 },
             { task, "taskDescription", 700 }, { task, "complete", 800 }, { task, "deadline", 900 },
             { run, "startDate", 900 }, { run, "endDate", 900 }, { run, "kind", 700 },
             { run, "runDescription", 700 }, { run, "isRunning", 800 } }) {
        auto type = c.object->attributeType(QLatin1String(c.key));
        ASSERT_TRUE(type) << c.key;
        EXPECT_EQ(typeCode(*type), c.code) << c.key;
    }
    EXPECT_EQ(task->entity().attributes().size(), 7u);
    EXPECT_EQ(run->entity().attributes().size(), 5u);

    // Values of another number type are taken where they fit: a 64-bit 7 serves as an index and
    // 1.0 as true. A null clears kind because that attribute is optional.
    EXPECT_TRUE(task->setValue(QStringLiteral("index"), QVariant::fromValue<qint64>(7)).ok);
    EXPECT_EQ(task->index(), 7);
    EXPECT_TRUE(task->setValue(QStringLiteral("complete"), 1.0).ok);
    EXPECT_TRUE(task->complete());
    EXPECT_TRUE(run->setValue(QStringLiteral("startDate"), 12.5).ok);
    EXPECT_EQ(run->startDate(), 12.5);
    EXPECT_TRUE(run->setValue(QStringLiteral("kind"), QVariant()).ok);
    EXPECT_FALSE(run->kind());
    EXPECT_EQ(task->value(QStringLiteral("name")).toString(), QStringLiteral("A"));

    StoreResult error;
    // value() returns the value itself, so an unknown name is reported through the error argument.
    task->value(QStringLiteral("nothing"), &error);
    EXPECT_FALSE(error.ok);
    EXPECT_FALSE(task->setValue(QStringLiteral("nothing"), 1).ok);
    EXPECT_FALSE(task->setValue(QStringLiteral("name"), 5).ok) << "a number is not a string";
    EXPECT_FALSE(task->setValue(QStringLiteral("index"), QStringLiteral("5")).ok);
    // index is a signed 16-bit number with 32767 as its largest value, so 40000 does not fit. 7.5
    // is refused and not rounded, and text is not converted even when it reads as a number.
    EXPECT_FALSE(task->setValue(QStringLiteral("index"), 40000).ok) << "beyond 16 bits";
    EXPECT_FALSE(task->setValue(QStringLiteral("index"), 7.5).ok);
    EXPECT_FALSE(task->setValue(QStringLiteral("index"), QVariant()).ok) << "needs a value";
    EXPECT_FALSE(task->setValue(QStringLiteral("target"), QStringLiteral("x")).ok);
    EXPECT_EQ(task->index(), 7) << "refused values change nothing";
    EXPECT_EQ(task->name(), QStringLiteral("A"));
    EXPECT_EQ(attributeTypeFromCode(1000), AttributeType::Binary);
    EXPECT_FALSE(attributeTypeFromCode(1100));
}

TEST_F(StoreTest, ADamagedFileIsAnErrorAtOpening)
{
    makeTask(QStringLiteral("A"));
    save();
    // Closes the store before its file is overwritten.
    container.reset();
    // Two kinds of damage: a file of plain text, and one that starts with the SQLite header but
    // holds filler after it.
    for (const QByteArray& damage :
        { QByteArray("this is not a database at all, just some text. ").repeated(200),
            QByteArray() }) {
        QFile file(storePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        if (damage.isEmpty()) {
            // Keep the header but cut the file short in the middle of a page.
            const QByteArray head = QByteArray("SQLite format 3\0", 16);
            file.resize(0);
            file.write(head);
            // 16 header bytes and 12272 filler bytes make 12288, or three times 4096. With the
            // header in place the error has to come from reading beyond the first 16 bytes.
            file.write(QByteArray(4096 * 3 - 16, '\x7f'));
        } else {
            file.resize(0);
            file.write(damage);
        }
        file.close();
        // A log left from the save above could still hold good pages, which SQLite would read in
        // place of the damaged ones. With both side files gone, the damaged file is all there is
        // to open.
        QFile::remove(storePath() + QStringLiteral("-wal"));
        QFile::remove(storePath() + QStringLiteral("-shm"));
        PersistentContainer broken(QStringLiteral("Velmora"), TavrinModel::shared());
        const StoreResult r = broken.loadPersistentStore(dir.path());
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.isEmpty());
        EXPECT_FALSE(broken.isLoaded());
    }
}

TEST_F(StoreTest, SchemaStepsRunFromTheStoredVersion)
{
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Notes.sqlite"));
    // Builds a fresh description for each model. It lists text alone even for the second model, so
    // the extra column is known to the file and not to the objects.
    auto note = [] {
        return std::make_shared<EntityDescription>(QStringLiteral("Note"),
            std::vector<AttributeDescription> {
                { QStringLiteral("text"), AttributeType::String, true, {} } },
            std::vector<RelationshipDescription> {});
    };
    const QString step1
        = QStringLiteral("CREATE TABLE Note (id INTEGER PRIMARY KEY AUTOINCREMENT, text TEXT);");
    const QString step2 = QStringLiteral("ALTER TABLE Note ADD COLUMN extra TEXT;");
    StoreResult error;
    {
        auto v1 = std::make_shared<ObjectModel>(QStringLiteral("Notes"),
            std::vector<std::shared_ptr<EntityDescription>> { note() }, QStringList { step1 });
        auto store = PersistentStore::open(path, v1, &error);
        ASSERT_TRUE(store) << error.message.toStdString();
        EXPECT_EQ(store->database().queryValue(QStringLiteral("PRAGMA user_version")).toInt(), 1);
    }
    auto v2 = std::make_shared<ObjectModel>(QStringLiteral("Notes"),
        std::vector<std::shared_ptr<EntityDescription>> { note() }, QStringList { step1, step2 });
    {
        // The file stands at version 1, so step2 alone is due. Running step1 again would fail,
        // because the Note table already exists.
        auto store = PersistentStore::open(path, v2, &error);
        ASSERT_TRUE(store) << error.message.toStdString();
        EXPECT_EQ(store->database().queryValue(QStringLiteral("PRAGMA user_version")).toInt(), 2);
        // Writing to extra shows that the second step really ran and not just that the version
        // number moved.
        EXPECT_TRUE(
            store->database().execute(QStringLiteral("INSERT INTO Note (extra) VALUES ('x')")).ok);
    }
    // A store from a newer program is refused, not damaged.
    auto v1 = std::make_shared<ObjectModel>(QStringLiteral("Notes"),
        std::vector<std::shared_ptr<EntityDescription>> { note() }, QStringList { step1 });
    // The stored version 2 is more than the one step this model knows, so open() returns nothing
    // and the message gives the reason.
    EXPECT_FALSE(PersistentStore::open(path, v1, &error));
    EXPECT_TRUE(error.message.contains(QStringLiteral("newer"))) << error.message.toStdString();
}
