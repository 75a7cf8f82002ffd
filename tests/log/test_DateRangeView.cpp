// The frame of the log's date-range text: its clear button shows while the pointer is over
// the frame, margin included, and goes when it leaves.
#include "log/DateRangeView.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLayout>

#include <gtest/gtest.h>

namespace {
void enter(QWidget& widget, QPoint at)
{
    QEnterEvent event(at, widget.mapToGlobal(at), widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &event);
}

void leave(QWidget& widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

TEST(DateRangeView, ShowsTheClearButtonOnlyWhileThePointerIsNear)
{
    DateRangeView view;
    view.dateRangeField()->setText(QStringLiteral("Thursday, 15 January 2026"));
    view.show();
    ASSERT_TRUE(view.clearDateRangeButton());
    EXPECT_FALSE(view.clearDateRangeButton()->isVisible());
    // The pointer in the margin, not yet over the text.
    const QMargins margins = view.layout()->contentsMargins();
    EXPECT_EQ(margins, QMargins(10, 10, 10, 10));
    enter(view, QPoint(2, 2));
    EXPECT_TRUE(view.clearDateRangeButton()->isVisible());
    leave(view);
    EXPECT_FALSE(view.clearDateRangeButton()->isVisible());
    // The text keeps its place whether the button shows or not.
    const QRect textBefore = view.dateRangeField()->geometry();
    enter(view, QPoint(2, 2));
    EXPECT_EQ(view.dateRangeField()->geometry(), textBefore);
    EXPECT_FALSE(view.clearDateRangeButton()->toolTip().isEmpty());
}
} // namespace
