/*
 * Checks what a task works out from its runs (time, descriptions, completions, order), what a
 * fresh task holds, and how tasks are fetched from the store. Most tests build their tasks and
 * runs with makeTask and makeRun, giving start and end as plain seconds, and compare the answers
 * of the task's queries. A run still going is measured against the fixture's clock, which the test
 * moves by hand.
 */
#include "StoreTestSupport.h"

#include "platform/TextCompare.h"

namespace {
class TaskTest : public StoreTest { };
} // namespace

TEST_F(TaskTest, WorkedTimeCountsEveryRunButBreaks)
{
    auto task = makeTask(QStringLiteral("A"));
    EXPECT_EQ(task->workedTime(), 0);
    makeRun(task, 0, 600, QStringLiteral("break"));
    EXPECT_EQ(task->workedTime(), 0) << "only breaks";
    makeRun(task, 1000, 1100.5, QStringLiteral("work"));
    makeRun(task, 2000, 2050, QStringLiteral("Break")); // not exactly "break": work
    auto noKind = makeRun(task, 3000, 3010);
    // A run without a kind counts as work, so its 10 s join 100.5 and 50 to make 160.5, while the
    // 600 s break stays out.
    noKind->setKind(std::nullopt);
    EXPECT_EQ(task->workedTime(), 100.5 + 50 + 10);

    // The stored end equals the start, so the 20 s expected below can come only from the clock.
    // Advancing it by 5 turns 180.5 into 185.5.
    auto running = makeRun(task, now() - 20, now() - 20);
    running->setIsRunning(true);
    const double first = task->workedTime();
    EXPECT_EQ(first, 160.5 + 20);
    clock.loop.advance(5);
    EXPECT_EQ(task->workedTime(), first + 5) << "a running work run grows";
}

TEST_F(TaskTest, RunDescriptionsAreDistinctSortedAndNonEmpty)
{
    auto task = makeTask(QStringLiteral("A"));
    for (const char* d : { "b", "a", "a", "" })
        makeRun(task, 0, 1, QStringLiteral("work"), QString::fromUtf8(d));
    makeRun(task, 0, 1)->setRunDescription(std::nullopt);
    EXPECT_EQ(task->runDescriptions(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));

    // Canonically equivalent texts are one; case matters and sorts by code point.
    auto other = makeTask(QStringLiteral("B"));
    // The first text has é as one code point, the second as e plus a combining accent. A plain
    // string comparison would keep both and list four entries.
    makeRun(other, 0, 1, QStringLiteral("work"), QStringLiteral("Caf\u00e9"));
    makeRun(other, 0, 1, QStringLiteral("work"), QStringLiteral("Cafe\u0301"));
    makeRun(other, 0, 1, QStringLiteral("work"), QStringLiteral("apple"));
    makeRun(other, 0, 1, QStringLiteral("work"), QStringLiteral("Zebra"));
    const QStringList list = other->runDescriptions();
    ASSERT_EQ(list.size(), 3);
    // Which of the two spellings survives is left open, hence the looser check. The order follows
    // from C (U+0043), Z (U+005A) and a (U+0061).
    EXPECT_TRUE(TextCompare::canonicallyEqual(list[0], QStringLiteral("Caf\u00e9")));
    EXPECT_EQ(list[1], QStringLiteral("Zebra"));
    EXPECT_EQ(list[2], QStringLiteral("apple"));
}

TEST_F(TaskTest, DescriptionCompletions)
{
    auto task = makeTask(QStringLiteral("A"));
    makeRun(task, 0, 1, QStringLiteral("work"), QStringLiteral("Meeting with clients"));
    makeRun(task, 0, 1, QStringLiteral("work"), QStringLiteral("Design review"));
    // The numbers are an offset into the description and a length: "Meeting " fills 0 to 7, so the
    // two characters at 8 are "wi", and the completion is the rest from there.
    EXPECT_EQ(task->descriptionCompletions(QStringLiteral("wi"), 8, 2),
        QStringList { QStringLiteral("with clients") });
    EXPECT_EQ(task->descriptionCompletions(QStringLiteral("me"), 0, 2),
        QStringList { QStringLiteral("Meeting with clients") });
    EXPECT_EQ(task->descriptionCompletions(QStringLiteral("MÉ"), 0, 2),
        QStringList { QStringLiteral("Meeting with clients") })
        << "case and diacritics are ignored";
    EXPECT_TRUE(task->descriptionCompletions(QStringLiteral("x"), 0, 1).isEmpty());
    // The descriptions have 20 and 13 characters, so offset 40 lies past the end of both.
    EXPECT_TRUE(task->descriptionCompletions(QStringLiteral("s"), 40, 1).isEmpty())
        << "too short descriptions are skipped";
    // An empty text of length 0 matches every description, while a negative offset matches none.
    EXPECT_EQ(task->descriptionCompletions(QString(), 0, 0).size(), 2);
    EXPECT_TRUE(task->descriptionCompletions(QStringLiteral("a"), -1, 1).isEmpty());

    auto accented = makeTask(QStringLiteral("B"));
    makeRun(accented, 0, 1, QStringLiteral("work"), QStringLiteral("Réunion"));
    EXPECT_EQ(accented->descriptionCompletions(QStringLiteral("reu"), 0, 3),
        QStringList { QStringLiteral("Réunion") });
}

TEST_F(TaskTest, SortedRunsEndWithTheRunningOne)
{
    auto task = makeTask(QStringLiteral("A"));
    EXPECT_TRUE(task->sortedRuns().empty());
    // This run starts before the others, so sorting by start alone would put it first; being the
    // running one must outweigh that.
    auto running = makeRun(task, 50, 60);
    running->setIsRunning(true);
    auto late = makeRun(task, 300, 400);
    auto early = makeRun(task, 100, 200);
    auto sorted = task->sortedRuns();
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0], early);
    EXPECT_EQ(sorted[1], late);
    EXPECT_EQ(sorted[2], running);
    EXPECT_EQ(task->runs().size(), 3u);
}

TEST_F(TaskTest, DefaultsAndStyles)
{
    auto task = TavrinTask::create(context());
    EXPECT_FALSE(task->name());
    EXPECT_FALSE(task->taskDescription());
    EXPECT_FALSE(task->deadline());
    EXPECT_EQ(task->index(), 0);
    EXPECT_FALSE(task->complete());
    EXPECT_EQ(task->target(), 0);
    EXPECT_EQ(sidebarStyleFromRawValue(task->sidebarViewStyle()), SidebarStyle::Large);
    EXPECT_EQ(sidebarStyleFromRawValue(1), SidebarStyle::Compact);
    // Raw values outside the known styles give no style instead of falling back to the default.
    EXPECT_FALSE(sidebarStyleFromRawValue(2));
    EXPECT_FALSE(sidebarStyleFromRawValue(-1));
}

TEST_F(TaskTest, FetchAllOrdersByIndexDescending)
{
    makeTask(QStringLiteral("low"), 1);
    makeTask(QStringLiteral("high"), 9);
    makeTask(QStringLiteral("mid"), 5);
    // Saving and reopening first makes the fetch depend on what was stored, including the index it
    // sorts by.
    save();
    reopen();
    auto tasks = TavrinTask::fetchAll(context());
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0]->name(), QStringLiteral("high"));
    EXPECT_EQ(tasks[2]->name(), QStringLiteral("low"));
    // Both sides are handles to tasks, so the two fetches must yield the same object within one
    // context, not two equal copies.
    EXPECT_EQ(TavrinTask::fetchNamed(context(), QStringLiteral("mid")), tasks[1]);
    EXPECT_FALSE(TavrinTask::fetchNamed(context(), QStringLiteral("Mid")))
        << "names compare exactly";
}
