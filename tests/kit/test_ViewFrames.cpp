/*
 * Checks three helpers for building views: a widget wrapper that runs an action on a double click,
 * a root widget with a header above its content, and a loader that creates a view on first use.
 * Mouse input is made by hand and sent straight to the widget, so nothing has to be shown.
 * sendEvent returns after the event is handled, so the counters can be read at once.
 */
#include "kit/DoubleClickable.h"
#include "kit/HeaderedView.h"
#include "kit/LoadedView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sends a burst of `count` clicks of `button` as the window system does: press, release, then
// a double click instead of the second press, and plain presses after it.
void clicks(QWidget& widget, int count, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    const QPoint at(5, 5);
    for (int i = 0; i < count; ++i) {
        // Only the second press is a double click. A count of 2 therefore sends press, release,
        // double click, release.
        const QEvent::Type press = i == 1 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress;
        QMouseEvent down(press, at, widget.mapToGlobal(at), button, button, modifiers);
        QApplication::sendEvent(&widget, &down);
        // The button is named as the cause of the event but is no longer among those held down,
        // hence Qt::NoButton.
        QMouseEvent up(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), button, Qt::NoButton,
            modifiers);
        QApplication::sendEvent(&widget, &up);
    }
}

TEST(DoubleClickable, OnlyTheChosenButtonsDoubleClickCounts)
{
    struct Case {
        Qt::MouseButtons buttons;
        Qt::MouseButton pressed;
        int runs;
    };
    const Case cases[] = {
        { Qt::AllButtons, Qt::LeftButton, 1 },
        { Qt::AllButtons, Qt::RightButton, 1 },
        { Qt::LeftButton, Qt::LeftButton, 1 },
        { Qt::LeftButton, Qt::RightButton, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pressed));
        DoubleClickable<QWidget> widget(nullptr, c.buttons);
        widget.resize(20, 20);
        int runs = 0;
        widget.setDoubleClickAction([&runs] { ++runs; });
        clicks(widget, 2, c.pressed, Qt::NoModifier);
        EXPECT_EQ(runs, c.runs);
    }
}

TEST(DoubleClickable, AnActionThatReplacesItselfRunsToItsEnd)
{
    DoubleClickable<QLabel> label;
    label.resize(20, 20);
    // Shared with the closure, so the count can still be read once the closure that raised it is
    // gone.
    auto witness = std::make_shared<int>(0);
    // Clearing the action from inside destroys the stored closure and its captures. Running the
    // stored one directly would leave the rest of the body with a dead witness.
    label.setDoubleClickAction([&label, witness] {
        label.setDoubleClickAction({});
        // Still alive: the widget ran a copy.
        ++*witness;
    });
    clicks(label, 2, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(*witness, 1);
    EXPECT_FALSE(label.doubleClickAction());
}

TEST(HeaderedView, TheRootStacksWithoutMarginsAndTheHeaderWaitsToBeAdded)
{
    // Four different margins, so that swapped sides or margins given to the root instead of the
    // header would show.
    const HeaderedView view = HeaderedView::make(QStringLiteral("someView"), QMargins(1, 2, 3, 4));
    // The root has no parent to delete it; deleting it takes the header and layouts along.
    std::unique_ptr<QWidget> owner(view.root);
    EXPECT_EQ(view.root->objectName(), QStringLiteral("someView"));
    EXPECT_EQ(view.root->layout(), view.layout);
    EXPECT_EQ(view.layout->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(view.layout->spacing(), 0);
    EXPECT_EQ(view.header->parentWidget(), view.root);
    EXPECT_EQ(view.header->objectName(), QStringLiteral("header"));
    EXPECT_EQ(view.header->layout(), view.headerLayout);
    EXPECT_EQ(view.headerLayout->contentsMargins(), QMargins(1, 2, 3, 4));
    EXPECT_EQ(view.headerLayout->spacing(), 12);
    // The header is already a child of the root but not yet in its layout, so the caller decides
    // when and where to add it.
    EXPECT_EQ(view.layout->count(), 0);
}

TEST(HeaderedView, ATitleIsBoldAndScaled)
{
    QLabel label;
    QFont font = label.font();
    // A known start size gives an exact result: 10 times 1.5 is 15 points.
    font.setPointSizeF(10);
    label.setFont(font);
    setTitleFont(&label, 1.5);
    EXPECT_TRUE(label.font().bold());
    EXPECT_DOUBLE_EQ(label.font().pointSizeF(), 15);
}

TEST(LoadedView, TheViewIsMadeOnceAndHeldBeforeItIsFinished)
{
    QPointer<QWidget> view;
    int loads = 0;
    QWidget* seenWhileFinishing = nullptr;
    auto load = [&] {
        ++loads;
        return new QWidget;
    };
    // Reads the pointer in the middle of loading. It equals the new widget only if loadViewOnce
    // stores it before calling didLoad, which lets finishing code use the view without loading it
    // again.
    auto didLoad = [&] { seenWhileFinishing = view; };
    QWidget* first = loadViewOnce(view, load, didLoad);
    std::unique_ptr<QWidget> owner(first);
    EXPECT_EQ(seenWhileFinishing, first);
    // The pointer is set now, so this call returns the same widget and leaves loads at 1.
    EXPECT_EQ(loadViewOnce(view, load, didLoad), first);
    EXPECT_EQ(loads, 1);
}

} // namespace
