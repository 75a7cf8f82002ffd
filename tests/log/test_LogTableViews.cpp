// The small views of the log's table: the table's delete keys and command, the kind text that
// shows whole or not at all, the text that answers a double click, and the day row.
#include "log/DeleteTableView.h"
#include "log/DeleteTableViewDelegate.h"
#include "log/DoubleClickableText.h"
#include "log/KindTableTextField.h"
#include "log/RunGroupRow.h"

#include "../store/StoreTestSupport.h"

#include "store/RunGroup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sends key and mouse events to the log table's widgets, or calls their command and frame methods,
// and checks what reaches a delegate or a callback and what the widget then shows. The delegate
// here counts delete requests, keeps the sender and can refuse the command; being a QObject as
// well, it can be compared with that sender. The text, double-click and day-row tests each work on
// a widget of their own and need no table.
class RecordingDelegate : public QObject, public DeleteTableViewDelegate {
public:
    void deleteSelectedRuns(QObject* sender) override
    {
        ++deletes;
        lastSender = sender;
    }
    bool canDeleteSelection(DeleteTableView&) override { return allowed; }
    int deletes = 0;
    QObject* lastSender = nullptr;
    bool allowed = true;
};

// The model is declared before the table, so it outlives the view that shows it.
class DeleteTableViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.setRowCount(3);
        model.setColumnCount(2);
        // The selection model is created here, so selectRow works only after this call.
        table.setModel(&model);
        table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.setDeleteDelegate(&delegate);
        table.show();
        table.setFocus();
    }
    void selectRow(int row)
    {
        // Adds the whole row to the selection without clearing earlier rows or moving the current
        // index.
        table.selectionModel()->select(
            model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QStandardItemModel model;
    DeleteTableView table;
    RecordingDelegate delegate;
};

TEST_F(DeleteTableViewTest, TheDeleteKeysAskTheDelegateWhenRowsAreSelected)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool selection;
        int deletes;
    };
    // The keypad's Delete counts as the plain key, but Control with Backspace does not. Without a
    // selection the delete keys ask for nothing.
    const Case cases[] = {
        { Qt::Key_Backspace, Qt::NoModifier, true, 1 },
        { Qt::Key_Delete, Qt::NoModifier, true, 1 },
        { Qt::Key_Delete, Qt::KeypadModifier, true, 1 },
        { Qt::Key_Backspace, Qt::NoModifier, false, 0 },
        { Qt::Key_Backspace, Qt::ControlModifier, true, 0 },
        { Qt::Key_X, Qt::NoModifier, true, 0 },
        { Qt::Key_Return, Qt::NoModifier, true, 0 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(QKeySequence(k.key).toString().toStdString());
        // Rows selected by the previous case would otherwise remain and spoil the case that needs
        // none.
        table.clearSelection();
        if (k.selection)
            selectRow(1);
        delegate.deletes = 0;
        QTest::keyClick(&table, k.key, k.modifiers);
        EXPECT_EQ(delegate.deletes, k.deletes);
        if (k.deletes) {
            EXPECT_EQ(delegate.lastSender, &delegate) << "the delegate itself is the sender";
        }
    }
}

TEST_F(DeleteTableViewTest, WithoutASelectionTheKeysReachTheTable)
{
    table.setCurrentIndex(model.index(0, 0));
    // Making an index current can also select its row, so the selection is cleared afterwards. The
    // current index stays at row 0, which lets Down reach row 1.
    table.clearSelection();
    QTest::keyClick(&table, Qt::Key_Down);
    EXPECT_EQ(table.currentIndex().row(), 1) << "the table's own keys still work";
    EXPECT_EQ(delegate.deletes, 0);
}

TEST_F(DeleteTableViewTest, TheDeleteCommandIsValidatedAsTheSelectionAndTheDelegateSay)
{
    // Handling a command depends on its name alone; whether it is enabled is a separate question,
    // answered from the selection first and then by the delegate.
    EXPECT_TRUE(table.handlesCommand(QStringLiteral("delete:")));
    EXPECT_FALSE(table.handlesCommand(QStringLiteral("copy:")));
    EXPECT_EQ(table.validateCommand(QStringLiteral("delete:"), nullptr), false) << "no selection";
    selectRow(0);
    delegate.allowed = false;
    EXPECT_EQ(table.validateCommand(QStringLiteral("delete:"), nullptr), false);
    delegate.allowed = true;
    EXPECT_EQ(table.validateCommand(QStringLiteral("delete:"), nullptr), true);
    table.performCommand(QStringLiteral("delete:"), &table);
    EXPECT_EQ(delegate.deletes, 1);
    EXPECT_EQ(delegate.lastSender, &delegate) << "the command's sender is not passed on";

    // Without a delegate the command is offered and does nothing.
    table.setDeleteDelegate(nullptr);
    // Row 0 is still selected, and with no delegate to refuse, the selection alone enables the
    // command.
    EXPECT_EQ(table.validateCommand(QStringLiteral("delete:"), nullptr), true);
    table.performCommand(QStringLiteral("delete:"), nullptr);
    EXPECT_EQ(delegate.deletes, 1);
}

TEST(KindTableTextField, TheTextShowsWholeOrNotAtAll)
{
    QWidget parent;
    KindTableTextField field(&parent);
    field.setObjectValue(QStringLiteral("Break"));
    // Measured instead of written as a number, since the width depends on the font in use.
    const double needed = field.textWidth();
    ASSERT_GT(needed, 0);
    EXPECT_EQ(field.text(), QStringLiteral("Break"));
    struct Case {
        int width;
        bool hidden;
    };
    // Frames have whole widths, so the text's width is rounded up: a text of 31.4 would need 32,
    // and 31 would hide it.
    const int enough = int(std::ceil(needed));
    // The widths alternate between too narrow and wide enough, so the field has to hide and come
    // back more than once.
    for (const Case k : { Case { enough - 1, true }, Case { enough, false }, Case { 1, true },
             Case { enough + 40, false } }) {
        field.setFrame(QRect(0, 0, k.width, 20));
        // isHidden tells whether the field itself was hidden. isVisible would be false throughout,
        // because the parent is never shown.
        EXPECT_EQ(field.isHidden(), k.hidden) << k.width;
        EXPECT_EQ(field.frame().width(), k.width);
    }
    // A longer text does not hide it until the next frame.
    field.setObjectValue(QStringLiteral("A much longer kind of session"));
    EXPECT_FALSE(field.isHidden());
    // Setting the same frame again is enough to have the new text measured.
    field.setFrame(field.frame());
    EXPECT_TRUE(field.isHidden());
    field.setObjectValue(QVariant());
    EXPECT_EQ(field.text(), QString());
    EXPECT_EQ(field.textWidth(), 0);
}

class DoubleClickableTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        text.setText(QStringLiteral("Session running"));
        text.resize(120, 20);
        text.show();
        text.setDoubleClickAction([this] { ++runs; });
    }
    void clicks(int count, Qt::KeyboardModifiers modifiers)
    {
        const QPoint at(10, 10);
        for (int i = 0; i < count; ++i) {
            // Qt delivers the second press of a double click as its own event type in place of a
            // normal press. Three clicks are therefore press, double click, press, and count as
            // one double click.
            const QEvent::Type press
                = i == 1 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress;
            QMouseEvent down(
                press, at, text.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, modifiers);
            QApplication::sendEvent(&text, &down);
            // On release the button is named as the cause but is no longer among those held down.
            QMouseEvent up(QEvent::MouseButtonRelease, at, text.mapToGlobal(at), Qt::LeftButton,
                Qt::NoButton, modifiers);
            QApplication::sendEvent(&text, &up);
        }
    }
    DoubleClickableText text;
    int runs = 0;
};

TEST_F(DoubleClickableTextTest, ADoubleClickWithTheModifiersHeldRunsTheAction)
{
    struct Case {
        Qt::KeyboardModifiers required;
        Qt::KeyboardModifiers held;
        int clicks;
        int runs;
    };
    // The required modifiers must be held, but others may be held too: Control with Shift
    // satisfies Control, and Alt does no harm when nothing is required.
    const Case cases[] = {
        { Qt::NoModifier, Qt::AltModifier, 2, 1 },
        { Qt::AltModifier, Qt::AltModifier, 2, 1 },
        { Qt::ControlModifier, Qt::AltModifier, 2, 0 },
        { Qt::ControlModifier, Qt::ControlModifier | Qt::ShiftModifier, 2, 1 },
        { Qt::NoModifier, Qt::NoModifier, 1, 0 },
        { Qt::NoModifier, Qt::NoModifier, 3, 1 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.clicks);
        runs = 0;
        text.setModifierFlags(k.required);
        clicks(k.clicks, k.held);
        EXPECT_EQ(runs, k.runs);
    }
    // Calling an empty std::function throws, so the double click below must leave it alone. The
    // check is simply that the test gets through.
    text.setDoubleClickAction({});
    clicks(2, Qt::NoModifier);
}

class RunGroupRowTest : public StoreTest { };

TEST_F(RunGroupRowTest, TheRowShowsItsDayAndDurationAndOpensTheDay)
{
    // The default locale belongs to the whole process, so it is set for this test and put to C at
    // its end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const Date day = Calendar::current().startOfDay(now());
    auto run = makeRun(nullptr, day + 3600, day + 3600 + 5400);
    RunGroupRow row;
    EXPECT_EQ(row.numberOfColumns(), 1);
    // The group holds the same run object, so the new end date set below is visible through it.
    row.setGroup(std::make_shared<RunGroup>(day, RunList { run }));
    EXPECT_FALSE(row.groupDateField()->text().isEmpty());
    EXPECT_EQ(row.groupDurationField()->text(), QStringLiteral("1h 30m"));
    run->setEndDate(day + 3600 + 600);
    // Works out the text again from the changed run: 600 seconds give 10m, without setting the
    // group anew.
    row.updateDuration();
    EXPECT_EQ(row.groupDurationField()->text(), QStringLiteral("10m"));

    int opened = 0;
    // No callback is set yet, so this must do nothing. The count of 1 below comes from the button
    // alone.
    row.openDayActivityAction();
    row.setOpenDayActivity([&opened] { ++opened; });
    row.openDayButton()->click();
    EXPECT_EQ(opened, 1);

    // A row without a group empties both texts, so nothing of the former day stays behind.
    row.setGroup(nullptr);
    EXPECT_EQ(row.groupDateField()->text(), QString());
    EXPECT_EQ(row.groupDurationField()->text(), QString());
    QLocale::setDefault(QLocale::c());
}

} // namespace
