// The calendar that picks a span of days: what a value from outside shows, the two clicks of a
// pick (by mouse and by keys), the days of 23 and 25 hours, and the band it draws.
#include "Artefacts.h"
#include "kit/DateRangePicker.h"

#include "TestSupport.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {
// Seconds in an ordinary day. The Rome cases show why it cannot be used to count days wherever
// clocks change.
constexpr double day = 86400;
constexpr Date jan15 = 1768435200; // 2026-01-15 00:00 UTC
constexpr Date romeOctober25 = 1792879200; // 00:00 in Rome; 25 hours long

QDate date(int y, int m, int d)
{
    return QDate(y, m, d);
}

// One row of the table: a range given in a time zone, and the first and last calendar days it
// should mark, both inclusive.
struct ShownCase {
    const char* label;
    const char* zone;
    Date start;
    double interval;
    QDate first;
    QDate last;
};

class DateRangePickerShows : public ::testing::TestWithParam<ShownCase> { };

TEST_P(DateRangePickerShows, TheDaysTheValueTouches)
{
    const ShownCase& c = GetParam();
    ScopedTimeZone zone(c.zone);
    // Fixes the present at noon on 15 January, before the picker is built, so that its starting
    // day does not depend on the real date.
    ScopedVirtualLoop clock(jan15 + 12 * 3600);
    DateRangePicker picker;
    picker.setRange(c.start, c.interval);
    EXPECT_EQ(picker.firstDay(), c.first);
    EXPECT_EQ(picker.lastDay(), c.last);
    // The marks are whole days, but the value is not rounded to them: the hour from 10:00 keeps
    // its start and its 3600 seconds.
    EXPECT_EQ(picker.dateValue(), c.start) << "kept exactly";
    EXPECT_EQ(picker.timeInterval(), c.interval);
    EXPECT_EQ(picker.monthShown(), c.first.month());
    EXPECT_EQ(picker.yearShown(), c.first.year());
    EXPECT_FALSE(picker.isPickingEnd());
}

// The end of a range is exclusive. Seven days from 8 January end at midnight on the 15th, so the
// last day is the 14th; one day plus one second from the 15th reaches into the 16th. An empty
// range still marks its starting day. In Rome 25 hours fill a single day, where division by 86400
// would spill into the next.
INSTANTIATE_TEST_SUITE_P(Table, DateRangePickerShows,
    ::testing::Values(
        ShownCase { "OneDay", "UTC", jan15, day, date(2026, 1, 15), date(2026, 1, 15) },
        ShownCase { "AWeekEndingAtMidnight", "UTC", jan15 - 7 * day, 7 * day, date(2026, 1, 8),
            date(2026, 1, 14) },
        ShownCase { "AnHour", "UTC", jan15 + 36000, 3600, date(2026, 1, 15), date(2026, 1, 15) },
        ShownCase { "Nothing", "UTC", jan15, 0, date(2026, 1, 15), date(2026, 1, 15) },
        ShownCase { "PastMidnight", "UTC", jan15, day + 1, date(2026, 1, 15), date(2026, 1, 16) },
        ShownCase { "ADayOfTwentyFiveHours", "Europe/Rome", romeOctober25, 25 * 3600,
            date(2026, 10, 25), date(2026, 10, 25) }),
    [](const auto& info) { return std::string(info.param.label); });

class DateRangePickerTest : public ::testing::Test {
protected:
    // Declared before the picker so that the virtual time is in place when the picker is built and
    // outlasts it.
    ScopedVirtualLoop clock { jan15 + 12 * 3600 };
    DateRangePicker picker;
};

TEST_F(DateRangePickerTest, StartsOnToday)
{
    // The clock says noon, yet the starting range begins at midnight.
    EXPECT_EQ(picker.dateValue(), jan15);
    EXPECT_EQ(picker.timeInterval(), day);
}

TEST_F(DateRangePickerTest, TheFirstPickIsOneDayAndTheSecondEndsTheSpan)
{
    QSignalSpy picked(&picker, &DateRangePicker::rangePicked);
    picker.pickDay(date(2026, 1, 12));
    EXPECT_TRUE(picker.isPickingEnd());
    EXPECT_EQ(picker.dateValue(), jan15 - 3 * day);
    EXPECT_EQ(picker.timeInterval(), day) << "a single day runs to the next midnight";
    // The 10th comes before the 12th, so it becomes the start. The span covers the 10th, 11th and
    // 12th, hence three days from 15 minus 5.
    picker.pickDay(date(2026, 1, 10)); // before the first: the span turns round
    EXPECT_FALSE(picker.isPickingEnd());
    EXPECT_EQ(picker.firstDay(), date(2026, 1, 10));
    EXPECT_EQ(picker.lastDay(), date(2026, 1, 12));
    EXPECT_EQ(picker.dateValue(), jan15 - 5 * day);
    EXPECT_EQ(picker.timeInterval(), 3 * day) << "the last day is inside";
    picker.pickDay(date(2026, 1, 20)); // a new span
    EXPECT_TRUE(picker.isPickingEnd());
    EXPECT_EQ(picker.dateValue(), jan15 + 5 * day);
    EXPECT_EQ(picker.timeInterval(), day);
    EXPECT_EQ(picked.count(), 3);
}

TEST_F(DateRangePickerTest, APickedDayLastsAsLongAsTheCalendarSays)
{
    // The zone changes after the fixture has built the picker, so day boundaries must be worked
    // out when a day is picked, not kept from construction.
    ScopedTimeZone rome("Europe/Rome");
    picker.pickDay(date(2026, 10, 25));
    EXPECT_EQ(picker.dateValue(), romeOctober25);
    EXPECT_EQ(picker.timeInterval(), 25 * 3600);
    picker.pickDay(date(2026, 10, 26));
    // The first day has 25 hours and the next 24, which makes 49.
    EXPECT_EQ(picker.timeInterval(), 49 * 3600);
}

TEST_F(DateRangePickerTest, ASetValueEndsAPickHalfMade)
{
    picker.pickDay(date(2026, 1, 12));
    picker.setRange(jan15, day);
    EXPECT_FALSE(picker.isPickingEnd());
    // Were the first pick still open, this would close a span. After setRange it has to start a
    // new one, so both ends are the 3rd.
    picker.pickDay(date(2026, 1, 3));
    EXPECT_EQ(picker.firstDay(), date(2026, 1, 3));
    EXPECT_EQ(picker.lastDay(), date(2026, 1, 3));
}

// The grid cell of `day` of the shown month.
QModelIndex cellOf(QTableView& grid, int day)
{
    QAbstractItemModel* model = grid.model();
    // The grid can start with the last days of the month before, so a search for 30 must not stop
    // at December's. Matching begins once a 1 has been seen, and the first match after that wins.
    // Cells without a number are skipped, and an invalid index means the day was not found.
    bool inMonth = false;
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            bool number = false;
            const int shown = index.data().toInt(&number);
            if (!number)
                continue;
            if (shown == 1)
                inMonth = true;
            if (inMonth && shown == day)
                return index;
        }
    return {};
}

TEST_F(DateRangePickerTest, TwoClicksAndTheKeysPickASpan)
{
    picker.resize(320, 240);
    picker.show();
    // This is the name Qt gives the calendar's inner table, not part of its public interface, so
    // the test stops if it cannot be found.
    auto* grid = picker.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_TRUE(grid);
    QSignalSpy picked(&picker, &DateRangePicker::rangePicked);
    const QModelIndex fifth = cellOf(*grid, 5);
    const QModelIndex ninth = cellOf(*grid, 9);
    ASSERT_TRUE(fifth.isValid() && ninth.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(fifth).center());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(ninth).center());
    EXPECT_EQ(picked.count(), 2);
    EXPECT_EQ(picker.firstDay(), date(2026, 1, 5));
    EXPECT_EQ(picker.lastDay(), date(2026, 1, 9));

    // Return picks the day under the cursor, Space the other end.
    grid->setFocus();
    // Moves the cursor without picking, as the total of 4 signals shows: two from the mouse, two
    // from the keys. Two steps right then lead from the 20th to the 22nd.
    picker.setSelectedDate(date(2026, 1, 20));
    QTest::keyClick(grid, Qt::Key_Return);
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(picker.firstDay(), date(2026, 1, 20));
    EXPECT_EQ(picker.lastDay(), date(2026, 1, 22));
    EXPECT_EQ(picked.count(), 4);
}

TEST_F(DateRangePickerTest, DrawsTheSpanAsOneBand)
{
    picker.resize(360, 260);
    picker.setRange(jan15 - 2 * day, 4 * day); // 13 to 16 January
    picker.show();
    auto* grid = picker.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_TRUE(grid);
    const QImage image = picker.grab().toImage();
    const QColor highlight = picker.palette().color(QPalette::Highlight);
    const auto colourAt = [&](int dayOfMonth, QPoint offset) {
        const QRect cell = grid->visualRect(cellOf(*grid, dayOfMonth));
        // The cell's rectangle is in viewport coordinates but the image shows the whole picker, so
        // the point is mapped before the pixel is read.
        const QPoint at = grid->viewport()->mapTo(&picker, cell.topLeft() + offset);
        return image.pixelColor(at);
    };
    // Between the digits and the cell's edge: the band inside the span, nothing outside.
    const QRect cell = grid->visualRect(cellOf(*grid, 14));
    const QPoint nearEdge(2, cell.height() / 2);
    EXPECT_EQ(colourAt(14, nearEdge), highlight);
    EXPECT_EQ(colourAt(15, nearEdge), highlight);
    EXPECT_NE(colourAt(17, nearEdge), highlight);
    EXPECT_NE(colourAt(12, nearEdge), highlight);

    EXPECT_TRUE(image.save(artefactPath(QStringLiteral("kit_date_range_picker.png"))));
}
} // namespace
