/*
 * Takes changes to stored objects through undo and redo, and checks that the objects, both ends of
 * their relationships and the reopened store agree. Undo registration is off by default; the
 * fixture switches it on around one named group at a time, so setup changes stay out of the undo
 * stack. The tests also cover the notification an undo sends and what empties the stack.
 */
#include "StoreTestSupport.h"

#include "platform/UndoManager.h"

namespace {
class StoreUndoTest : public StoreTest {
protected:
    UndoManager& undo() { return *container->undoManager(); }
    // The discipline of an undoable operation.
    void undoable(const QString& name, const std::function<void()>& change)
    {
        // Flushes earlier changes while registration is still off, so they do not end up in this
        // group.
        context().processPendingChanges();
        undo().enableUndoRegistration();
        undo().beginUndoGrouping();
        undo().setActionName(name);
        change();
        // The changes must be processed while the group is open; once registration is off again
        // nothing would be recorded for them.
        context().processPendingChanges();
        undo().endUndoGrouping();
        undo().disableUndoRegistration();
    }
};
} // namespace

TEST_F(StoreUndoTest, TheViewContextHasAnUndoManagerWithRegistrationDisabled)
{
    ASSERT_TRUE(context().undoManager());
    EXPECT_EQ(context().undoManager(), container->undoManager().get());
    EXPECT_FALSE(undo().isUndoRegistrationEnabled());
    makeTask(QStringLiteral("A"))->setName(QStringLiteral("B"));
    EXPECT_FALSE(undo().canUndo()) << "nothing is recorded while registration is disabled";
}

TEST_F(StoreUndoTest, UndoOfADeletedTaskRestoresTheSameObjectsWithTheirRelationships)
{
    auto task = makeTask(QStringLiteral("A"));
    auto r1 = makeRun(task, 10, 20);
    auto r2 = makeRun(task, 30, 40);
    auto tag = TavrinTag::create(context());
    tag->addToTasks(task);
    save();

    // The first pass undoes a deletion that is still pending, the second one that has already been
    // saved. The save at the end of each pass puts the task back in the store for the next.
    for (bool saveBetween : { false, true }) {
        SCOPED_TRACE(saveBetween);
        // Only the task is deleted by hand. Its runs go with it, while the tag stays and merely
        // loses the link.
        undoable(QStringLiteral("Delete Task"), [&] { context().deleteObject(task); });
        EXPECT_TRUE(task->isDeleted());
        EXPECT_TRUE(tag->tasks().empty());
        if (saveBetween)
            save();
        EXPECT_EQ(undo().undoActionName(), QStringLiteral("Delete Task"));
        undo().undo();
        EXPECT_FALSE(task->isDeleted());
        EXPECT_FALSE(r1->isDeleted());
        EXPECT_FALSE(r2->isDeleted());
        EXPECT_EQ(r1->task(), task);
        EXPECT_EQ(r2->task(), task);
        EXPECT_EQ(task->sessions().size(), 2u);
        EXPECT_EQ(tag->tasks(), std::vector<std::shared_ptr<TavrinTask>> { task });
        auto fetched = TavrinTask::fetchAll(context());
        ASSERT_EQ(fetched.size(), 1u);
        // Compares pointers: a fetch after the undo must hand out the object the test already
        // holds, not a second one for the same row.
        EXPECT_EQ(fetched[0], task) << "the very same object";
        save();

        // Redo deletes them again; undo brings them back once more.
        undo().redo();
        EXPECT_TRUE(task->isDeleted());
        EXPECT_TRUE(r1->isDeleted());
        undo().undo();
        EXPECT_FALSE(r1->isDeleted());
        save();
    }
    reopen();
    auto tasks = TavrinTask::fetchAll(context());
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->sessions().size(), 2u);
}

TEST_F(StoreUndoTest, InsertsAttributeAndRelationshipChangesUndo)
{
    auto a = makeTask(QStringLiteral("A"));
    auto b = makeTask(QStringLiteral("B"));
    auto run = makeRun(a, 10, 20);
    save();
    std::shared_ptr<TavrinRun> added;
    // One group mixes an insert, an attribute change, a move between tasks and a rename, so a
    // single undo has to revert all four.
    undoable(QStringLiteral("Changes"), [&] {
        added = makeRun(b, 50, 60);
        run->setEndDate(25);
        run->setTask(b);
        a->setName(QStringLiteral("A2"));
    });
    // The new run and the one moved over from a.
    EXPECT_EQ(b->sessions().size(), 2u);
    undo().undo();
    // Undoing an insert marks the object as deleted but leaves it usable, and the redo below
    // revives the same object.
    EXPECT_TRUE(added->isDeleted());
    EXPECT_EQ(run->endDate(), 20);
    EXPECT_EQ(run->task(), a);
    EXPECT_EQ(a->name(), QStringLiteral("A"));
    EXPECT_TRUE(b->sessions().empty());
    EXPECT_EQ(a->sessions().size(), 1u);
    undo().redo();
    EXPECT_FALSE(added->isDeleted());
    EXPECT_EQ(added->task(), b);
    EXPECT_EQ(run->task(), b);
    EXPECT_EQ(run->endDate(), 25);
    save();
    reopen();
    EXPECT_EQ(TavrinRun::fetchAll(context()).size(), 2u);
}

TEST_F(StoreUndoTest, UndoAnnouncesItsChanges)
{
    auto task = makeTask(QStringLiteral("A"));
    save();
    undoable(QStringLiteral("Delete Task"), [&] { context().deleteObject(task); });
    ObjectContext::ObjectList inserted;
    // Observing starts after the deletion, so the list can only come from the undo.
    auto observation = NotificationCenter::defaultCenter().addObserver(
        ObjectContext::objectsDidChangeNotification, &context(), [&](const Notification& n) {
            if (auto list = n.info<ObjectContext::ObjectList>(ObjectContext::insertedKey))
                inserted = *list;
        });
    undo().undo();
    // An object brought back by undo is announced as inserted.
    EXPECT_EQ(inserted, ObjectContext::ObjectList { task });
}

TEST_F(StoreUndoTest, RollbackAndResetClearTheUndoStack)
{
    auto task = makeTask(QStringLiteral("A"));
    save();
    undoable(QStringLiteral("Rename"), [&] { task->setName(QStringLiteral("B")); });
    ASSERT_TRUE(undo().canUndo());
    // The rename was never saved, so rollback has a change to revert as well as a stack to empty.
    context().rollback();
    EXPECT_FALSE(undo().canUndo());
    EXPECT_EQ(task->name(), QStringLiteral("A"));

    // Rollback left the stack empty, so reset needs a new entry to clear.
    undoable(QStringLiteral("Rename"), [&] { task->setName(QStringLiteral("C")); });
    ASSERT_TRUE(undo().canUndo());
    context().reset();
    EXPECT_FALSE(undo().canUndo());
}
