/*
 * Checks the table of the task list: reordering by drag and drop, the refusal of drops that do not
 * fit, the reuse of cells while scrolling, and rows that are never selected. A drag carries the
 * row numbers as a JSON list under a type of its own; the tests take that data from the table,
 * send the drag events to the viewport themselves, and then compare the names and indexes of the
 * list. The last test checks the encoding alone, without a window.
 */
#include "app/TasksTableView.h"

#include "TaskListTestSupport.h"

#include "kit/KitHelpers.h"
#include "store/TaskFilter.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TaskTableTest : public TaskListTest {
protected:
    // Names run from A to D and the highest index is listed first, so falling indexes give the
    // rows A, B, C, D. The vector must hold four values, as they are read without a check.
    void makeFour(std::vector<int16_t> indexes = { 3, 2, 1, 0 })
    {
        a = makeTask(QStringLiteral("A"), indexes[0]);
        b = makeTask(QStringLiteral("B"), indexes[1]);
        c = makeTask(QStringLiteral("C"), indexes[2]);
        d = makeTask(QStringLiteral("D"), indexes[3]);
    }
    // A point of the viewport where a drop lands above `row` (the end for the row count).
    QPoint dropPoint(int row)
    {
        // Two pixels inside the upper edge counts as above the row. For the end of the list there
        // is no such row, so the point lies two pixels inside the lower edge of the last one; the
        // table must not be empty then.
        if (row < table().numberOfRows())
            return table().rectOfRow(row).topLeft() + QPoint(40, 2);
        return table().rectOfRow(row - 1).bottomLeft() + QPoint(40, -2);
    }
    // Drags `data` over the table and drops it above `row`, as the platform delivers a drop.
    bool drop(const QMimeData* data, int row)
    {
        // Enter, move and drop are sent in the order a real drag produces them. The result is that
        // of the drop event alone, so a refusal at any stage has to show there.
        QWidget* viewport = table().viewport();
        const QPoint at = dropPoint(row);
        QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        QDropEvent dropped(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &dropped);
        return dropped.isAccepted();
    }
    std::vector<QString> names(std::initializer_list<const char*> list)
    {
        std::vector<QString> out;
        for (const char* n : list)
            out.push_back(QString::fromUtf8(n));
        return out;
    }

    std::shared_ptr<TavrinTask> a, b, c, d;
};

TEST_F(TaskTableTest, ConnectingTheTableRegistersTheDragType)
{
    open();
    EXPECT_EQ(table().registeredDraggedTypes(), QStringList { rowIndexesPasteboardType() });
    EXPECT_EQ(table().draggingDestinationFeedbackStyle(),
        TasksTableView::DraggingDestinationFeedbackStyle::Gap);
    EXPECT_EQ(rowIndexesPasteboardType(), QStringLiteral("com.quillon.ombrelis.rowindexes"));
}

TEST_F(TaskTableTest, DroppingARowReordersAndRenumbersTheList)
{
    struct Case {
        const char* name;
        // The drop row is counted with the dragged row still in place: A dropped above row 3 goes
        // between C and D and ends as row 2, giving B, C, A, D.
        int dragged, dropRow;
        std::vector<QString> order;
    };
    const std::vector<Case> cases = {
        { "A above D", 0, 3, names({ "B", "C", "A", "D" }) },
        { "D above A", 3, 0, names({ "D", "A", "B", "C" }) },
        { "A to the end", 0, 4, names({ "B", "C", "D", "A" }) },
        { "C above B", 2, 1, names({ "A", "C", "B", "D" }) },
    };
    makeFour();
    open();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The cases share four tasks, so the starting order is put back each time. The indexes are
        // set behind the table's back, which is why it reloads before the drag data is made.
        for (auto [task, index] : { std::pair { a, 3 }, { b, 2 }, { c, 1 }, { d, 0 } })
            task->setIndex(int16_t(index));
        table().reloadData();
        // Drops what was recorded so far, so that the check for no events speaks about the drop
        // alone.
        clearEvents();
        std::unique_ptr<QMimeData> data(table().dragDataForRows({ test.dragged }));
        ASSERT_TRUE(data);
        EXPECT_TRUE(drop(data.get(), test.dropRow));
        EXPECT_EQ(listedNames(), test.order);
        // The top row gets the number of rows less one and the last row 0, whichever row was
        // moved.
        EXPECT_EQ(listedIndexes(), (std::vector<int> { 3, 2, 1, 0 }));
        // The table shows the new order at once.
        EXPECT_EQ(cell(0)->textField()->text(), test.order[0]);
        // Written straight on the tasks: no undo step and no event.
        settle();
        EXPECT_FALSE(undo().canUndo());
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(TaskTableTest, DroppingARowNextToItselfKeepsTheOrderButRenumbers)
{
    makeFour({ 9, 7, 4, 1 });
    open();
    // Above row 1 and above row 2 are the two gaps beside the dragged row, and both leave it where
    // it is. The first pass turns 9, 7, 4, 1 into 3, 2, 1, 0, and the second has to keep that.
    for (int dropRow : { 1, 2 }) {
        std::unique_ptr<QMimeData> data(table().dragDataForRows({ 1 }));
        EXPECT_TRUE(drop(data.get(), dropRow));
        EXPECT_EQ(listedNames(), names({ "A", "B", "C", "D" }));
        EXPECT_EQ(listedIndexes(), (std::vector<int> { 3, 2, 1, 0 }));
    }
}

TEST_F(TaskTableTest, RefusedDropsChangeNothing)
{
    makeFour();
    open();
    const std::vector<std::pair<const char*, QByteArray>> contents = {
        { "out of range", "[4]" },
        { "negative", "[-1]" },
        { "repeated", "[1,1]" },
        { "empty", "[]" },
        { "not a whole number", "[1.5]" },
        { "not a number", "[\"1\"]" },
        { "not a list", "{\"rows\":[1]}" },
        { "not JSON", "\x04\x0bstreamtyped" },
        { "nothing", "" },
    };
    for (const auto& [name, bytes] : contents) {
        SCOPED_TRACE(name);
        // From this very table, but with data that is no list of its rows.
        std::unique_ptr<QMimeData> data(table().dragDataForRows({ 0 }));
        // Only the bytes are replaced. The object still comes from this table and the drop point
        // is a valid one, so the refusal can come from the content alone.
        data->setData(rowIndexesPasteboardType(), bytes);
        EXPECT_FALSE(drop(data.get(), 3));
        EXPECT_EQ(listedNames(), names({ "A", "B", "C", "D" }));
    }
    // The same rows from elsewhere (another table, another program).
    QMimeData foreign;
    // The reverse case: the content is a valid list of rows, and only the origin is wrong.
    foreign.setData(rowIndexesPasteboardType(), TaskTableModel::encodeRows({ 0 }));
    EXPECT_FALSE(drop(&foreign, 3));
    EXPECT_EQ(controller->validateDrop(
                  table(), { &foreign, false }, 3, TasksTableViewDelegate::DropOperation::Above),
        TasksTableViewDelegate::DragOperation::None);
    // A drop onto a row.
    std::unique_ptr<QMimeData> own(table().dragDataForRows({ 0 }));
    const TasksTableViewDelegate::DraggingInfo info { own.get(), true };
    EXPECT_EQ(controller->validateDrop(table(), info, 3, TasksTableViewDelegate::DropOperation::On),
        TasksTableViewDelegate::DragOperation::None);
    // The same data and row with the other operation is allowed, which shows that dropping onto a
    // row was the reason for the refusal above.
    EXPECT_EQ(
        controller->validateDrop(table(), info, 3, TasksTableViewDelegate::DropOperation::Above),
        TasksTableViewDelegate::DragOperation::Move);
    // acceptDrop() has to refuse by itself as well, without relying on an earlier validateDrop().
    EXPECT_FALSE(
        controller->acceptDrop(table(), info, 3, TasksTableViewDelegate::DropOperation::On));
    EXPECT_EQ(listedNames(), names({ "A", "B", "C", "D" }));
    EXPECT_EQ(listedIndexes(), (std::vector<int> { 3, 2, 1, 0 }));
}

TEST_F(TaskTableTest, ADropAfterTheListChangedUnderTheDragIsRefused)
{
    makeFour();
    open();
    std::unique_ptr<QMimeData> data(table().dragDataForRows({ 0 }));
    // The list changes without an event reaching the table.
    d->setIndex(8);
    // The list is now D, A, B, C while the table still shows A on top. Row 0 of the drag means A
    // to the user and D to the list, so moving it would take the wrong task.
    EXPECT_FALSE(drop(data.get(), 3));
    EXPECT_EQ(listedNames(), names({ "D", "A", "B", "C" }));
}

TEST_F(TaskTableTest, WithAFilterOnlyTheListedTasksAreRenumbered)
{
    makeFour({ 7, 6, 5, 4 });
    b->setComplete(true);
    UserDefaults::standard().set(TaskFilter::filterTagKey, TaskFilter::InProgress);
    manager->applyFilter();
    open();
    ASSERT_EQ(listedNames(), names({ "A", "C", "D" }));
    // Row 2 is D in the filtered list A, C, D. The three listed tasks are numbered 2, 1, 0, and
    // the hidden B keeps its 6.
    std::unique_ptr<QMimeData> data(table().dragDataForRows({ 2 }));
    EXPECT_TRUE(drop(data.get(), 0));
    EXPECT_EQ(listedNames(), names({ "D", "A", "C" }));
    EXPECT_EQ(listedIndexes(), (std::vector<int> { 2, 1, 0 }));
    EXPECT_EQ(b->index(), 6);
}

TEST_F(TaskTableTest, PressingAndMovingOnARowDragsThatRow)
{
    makeFour();
    open();
    std::vector<QByteArray> dragged;
    // Stands in for the platform's drag loop, which would block the test until a real drop.
    // IgnoreAction ends the drag as if nothing had taken it.
    table().setDragExecutor([&](QDrag& drag) {
        dragged.push_back(drag.mimeData()->data(rowIndexesPasteboardType()));
        EXPECT_EQ(drag.mimeData()->formats(), QStringList { rowIndexesPasteboardType() });
        return Qt::IgnoreAction;
    });
    // The empty margin left of the disclosure button of row 2.
    ExpandedTaskTableCellView* row2 = cell(2);
    const QPoint start(3, row2->height() / 2);
    QTest::mousePress(row2, Qt::LeftButton, {}, start);
    // Thirty pixels is more than Qt's default distance for starting a drag, so the press becomes a
    // drag and not a click.
    QTest::mouseMove(row2, start + QPoint(0, 30));
    QTest::mouseRelease(row2, Qt::LeftButton, {}, start + QPoint(0, 30));
    ASSERT_EQ(dragged.size(), 1u);
    EXPECT_EQ(TaskTableModel::decodeRows(dragged[0], 4), std::vector<int> { 2 });
    // A click on a name edits it rather than dragging.
    QTest::mouseClick(row2->textField(), Qt::LeftButton, {}, middle(row2->textField()));
    EXPECT_TRUE(row2->textField()->hasFocus());
    EXPECT_EQ(dragged.size(), 1u);
}

TEST_F(TaskTableTest, OnlyTheRowsOnScreenAndAMarginHaveCells)
{
    for (int i = 0; i < 200; ++i)
        makeTask(QStringLiteral("Task %1").arg(i), int16_t(i));
    open(QSize(480, 400));
    const auto [first, last] = table().visibleRows();
    const int margin = TasksTableView::cellMargin;
    EXPECT_EQ(first, 0);
    EXPECT_LT(last, 12);
    EXPECT_NE(cell(last), nullptr);
    EXPECT_NE(cell(last + margin), nullptr) << "the margin below the screen";
    EXPECT_EQ(cell(last + margin + 1), nullptr);
    // Row 150 is far from the screen and gets no cell, even when asked for with true.
    EXPECT_EQ(table().viewAtRow(150, true), nullptr);

    // Scrolling through reuses the cells of the rows that left.
    QScrollBar* bar = table().verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += 97)
        bar->setValue(value);
    bar->setValue(bar->maximum());
    const auto shown = table().visibleRows();
    EXPECT_EQ(shown.second, 199);
    ASSERT_NE(cell(199), nullptr);
    EXPECT_EQ(cell(199)->textField()->text(), QStringLiteral("Task 0"));
    const auto cells = table().viewport()->findChildren<TaskTableCellView*>(
        QString(), Qt::FindDirectChildrenOnly);
    // The bound depends on the rows on screen and not on the 200 tasks. With six rows visible and
    // a margin of two it would be 2 * (6 + 4) + 2 = 22, so cells that were made anew while
    // scrolling would soon pass it.
    EXPECT_LE(int(cells.size()), 2 * (last - first + 1 + 2 * margin) + 2);
    EXPECT_EQ(cell(shown.first - margin - 1), nullptr) << "above the margin";
    EXPECT_NE(cell(shown.first - margin), nullptr);
    // Every row has its fixed height: the rows of a large look the same.
    EXPECT_EQ(table().rectOfRow(10).height(), TaskTableModel::defaultLargeRowHeight);
}

TEST_F(TaskTableTest, RowsAreNeverSelected)
{
    makeFour();
    open();
    for (int row = 0; row < 4; ++row)
        EXPECT_FALSE(controller->shouldSelectRow(table(), row));
    // A click on the empty part of a row ends an edit and selects nothing.
    QLineEdit* name = cell(0)->textField();
    QTest::mouseClick(name, Qt::LeftButton, {}, middle(name));
    ASSERT_TRUE(name->hasFocus());
    // Three pixels from the left edge lies in the row's empty margin, so the click meets no field
    // or button that could take the focus for itself.
    QTest::mouseClick(cell(1), Qt::LeftButton, {}, QPoint(3, cell(1)->height() / 2));
    EXPECT_FALSE(name->hasFocus());
}

TEST(TaskTableModelRows, DecodingRefusesAnythingButDistinctRowsInRange)
{
    // The rows go in as 2, 0 and come back as 0, 2, in rising order.
    EXPECT_EQ(TaskTableModel::decodeRows(TaskTableModel::encodeRows({ 2, 0 }), 3),
        (std::vector<int> { 0, 2 }));
    EXPECT_EQ(TaskTableModel::encodeRows({ 1, 3 }), QByteArray("[1,3]"));
    // With three rows the valid numbers are 0 to 2, so 3 is the first one out of range. 1e400 is
    // too large for a double, and the last three are JSON of the wrong shape.
    for (const char* bad : { "[3]", "[0,0]", "[]", "[1e400]", "[true]", "null", "[[1]]", "1" })
        EXPECT_EQ(TaskTableModel::decodeRows(QByteArray(bad), 3), std::nullopt) << bad;
    // Far longer than any list of three rows.
    EXPECT_EQ(
        TaskTableModel::decodeRows(QByteArray("[0") + QByteArray(100, ' ') + "]", 3), std::nullopt);
}

} // namespace
