// The session editor as a widget: the window it lays out for a session, the knobs, the zoom,
// the labels and the date line, the flow of changes to an embedding delegate, and the write
// back of a log's popover (only what the user changed).
#include "RunEditorTestSupport.h"

#include "app/TaskDescriptionComboBox.h"
#include "kit/Popover.h"
#include "kit/SliceColors.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

// Readable failures of the date line.
void PrintTo(const TavrinRunEditor::ColoredText& part, std::ostream* os)
{
    *os << '"' << part.text.toStdString() << "\" "
        << part.color.name(QColor::HexArgb).toStdString();
}

namespace {

// The year of each date built by at(). The date line test spells it out in texts such as "1
// January 2024", so the two must change together.
constexpr int y = 2024;

// Fixture for the tests below. Each test starts with one task, makes its sessions with makeRun()
// and shows one either through alone(), as in a log's popover, or through embed(), with a delegate
// that records what it is told. Sessions of the same task limit each other's window, so a session
// added to a test can move the limits that the test expects.
class SessionEditor : public RunEditorTest {
protected:
    void SetUp() override
    {
        RunEditorTest::SetUp();
        task = makeTask(QStringLiteral("Writing"), 1);
    }
    // 2024-01-01 in Rome unless another day is given.
    static Date at(int h, int m = 0, double s = 0, int d = 1) { return rome(y, 1, d, h, m, s); }

    // Neighbours that leave exactly 09:00 to 14:10 around a session at 11:00.
    void neighbours()
    {
        // Each neighbour keeps half a second of distance from the window. The earlier one ends at
        // 08:59:59.5 for a window from 09:00:00, and the later one starts at 14:10:00.5 for a
        // window up to 14:10:00.
        earlier = makeRun(task, at(8), at(8, 59, 59.5));
        later = makeRun(task, at(14, 10, 0.5), at(15));
    }
    // Reads the palette's text colour. A colour written into the label's text as rich text would
    // not show up here.
    static QColor colorOf(const QLabel* label)
    {
        return label->palette().color(QPalette::WindowText);
    }
    // The runModified events posted for `run`, and whether each named the editor as sender.
    int runModifiedPosted(const std::shared_ptr<TavrinRun>& run) const
    {
        int n = 0;
        // An event adds one only when both the run and the sender match. An event for the right
        // run from another sender is therefore missing from the count and does not fail by itself.
        for (const Event& e : events)
            if (const auto* changed = e.as<Event::RunModified>())
                n += changed->run == run && changed->sender == editor.get();
        return n;
    }
    // Counts the events of any task, so a test that cares about the task checks it on the event
    // itself.
    int runsEditedPosted() const
    {
        int n = 0;
        for (const TaskEvent& e : taskEvents())
            n += e.as<TaskEvent::RunsEdited>() != nullptr;
        return n;
    }

    std::shared_ptr<TavrinTask> task;
    // Both neighbours are null until a test calls neighbours() or assigns them itself.
    std::shared_ptr<TavrinRun> earlier;
    std::shared_ptr<TavrinRun> later;
};

// The numbers hang together: 09:00 to 14:10 is 18600 s, which at 60 s per slider unit makes 310
// units. The session starts 7200 s into the window, at unit 120, and its ten minutes end at unit
// 130.
TEST_F(SessionEditor, PlainWindowBetweenNeighbours)
{
    neighbours();
    auto run = makeRun(task, at(11), at(11, 10));
    setNow(at(20));
    for (const bool embedded : { false, true }) {
        SCOPED_TRACE(embedded ? "under the dial" : "alone");
        // The editor of the first pass goes before the next one is made, so that the second pass
        // does not inherit its window or knobs.
        editor.reset();
        delegate.held = { earlier, run, later };
        TavrinRunEditor& e = embedded ? embed(run) : alone(run);
        EXPECT_EQ(e.availableRange(), DateInterval(at(9), at(14, 10)));
        EXPECT_EQ(e.maxDuration(), 18600);
        EXPECT_EQ(e.referenceTimeOffset(), at(9)) << "a lead-in of 2 h";
        EXPECT_EQ(slider().maxValue(), 310);
        EXPECT_NEAR(slider().start(), 120, 1e-9);
        EXPECT_NEAR(slider().end(), 130, 1e-9);
        EXPECT_EQ(e.timeBefore(), 7200);
        EXPECT_TRUE(slider().isEnabled());
        EXPECT_EQ(e.range(), DateInterval(at(11), at(11, 10)));
    }
}

// With nothing after the session, now is the limit: from the session's end at 11:10 to 12:10
// leaves 3600 s.
TEST_F(SessionEditor, WithoutALaterNeighbourTheWindowStopsAtNow)
{
    earlier = makeRun(task, at(8), at(8, 59, 59.5));
    auto run = makeRun(task, at(11), at(11, 10));
    setNow(at(12, 10));
    alone(run);
    EXPECT_EQ(editor->availableRange().end, now());
    EXPECT_EQ(editor->timeAfter(), 3600);
}

// One slider unit lasts as long as the minimum run time, but not less than a second. The ten
// minute session is 600 units long for 0 and for 0.5, 600 / 60 = 10 units for a minute and 600 /
// 120 = 5 units for two.
TEST_F(SessionEditor, TheUnitFollowsTheMinimumRunTime)
{
    auto run = makeRun(task, at(11), at(11, 10));
    setNow(at(20));
    const struct {
        double minimumRunTime;
        double knobDistance;
    } cases[] = { { 0, 600 }, { 0.5, 600 }, { 60, 10 }, { 120, 5 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minimumRunTime);
        // The setting changes before the editor is made anew. Whether an editor that is already
        // open follows the setting is not tested here.
        Settings::setMinimumRunTime(c.minimumRunTime);
        editor.reset();
        alone(run);
        EXPECT_NEAR(slider().end() - slider().start(), c.knobDistance, 1e-9);
    }
}

// The kind is compared exactly: "Break" with a capital and a missing kind both give blue. One
// editor shows all four sessions in turn, so the change back from magenta to blue is covered too.
TEST_F(SessionEditor, BreakSessionsTakeTheBreakColours)
{
    setNow(at(20));
    const struct {
        std::optional<QString> kind;
        RangeSliderColorStyle style;
    } cases[] = { { QStringLiteral("break"), RangeSliderColorStyle::magenta },
        { QStringLiteral("work"), RangeSliderColorStyle::blue },
        { std::nullopt, RangeSliderColorStyle::blue },
        { QStringLiteral("Break"), RangeSliderColorStyle::blue } };
    makeEditor();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.value_or(QStringLiteral("(none)")).toStdString());
        auto run = makeRun(task, at(11), at(11, 10));
        run->setKind(c.kind);
        editor->setRepresentedObject(run);
        EXPECT_EQ(slider().colorStyle(), c.style);
    }
}

TEST_F(SessionEditor, ZoomModeFromTheSpanRows)
{
    auto run = makeRun(task, at(11), at(11, 20));
    setNow(at(23, 30));
    alone(run);
    EXPECT_EQ(editor->maxDuration(), 28800) << "plain: the longest session";
    EXPECT_FALSE(editor->zoomSpanView()->isVisibleTo(editor.get()));
    EXPECT_TRUE(editor->availableSpanView()->isVisibleTo(editor.get()));

    SpanStackView& rows = *editor->spanStackView();
    const QPointF inside(5, 5);
    // Qt delivers a double click as press, release, double click, release. The whole sequence is
    // sent, so that the rows also meet the single click that comes before a double one.
    auto click = [&](bool twice, Qt::KeyboardModifiers modifiers) {
        send(rows, QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton, modifiers);
        send(rows, QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton, modifiers);
        if (!twice)
            return;
        send(rows, QEvent::MouseButtonDblClick, inside, Qt::LeftButton, Qt::LeftButton, modifiers);
        send(rows, QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton, modifiers);
    };
    // The zoom column is the state after the gesture, not whether the gesture toggles, and the
    // state carries over from case to case. Alt+double-click turns zoom on, Control+double-click
    // leaves it on, and Alt+Shift+double-click turns it off again. Reordering the cases changes
    // the expected values.
    const struct {
        const char* name;
        bool twice;
        Qt::KeyboardModifiers modifiers;
        bool zoom;
    } cases[] = {
        { "a plain double click", true, Qt::NoModifier, false },
        { "an Alt+click", false, Qt::AltModifier, false },
        { "an Alt+double-click", true, Qt::AltModifier, true },
        { "a Control+double-click", true, Qt::ControlModifier, true },
        { "an Alt+Shift+double-click", true, Qt::AltModifier | Qt::ShiftModifier, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        click(c.twice, c.modifiers);
        EXPECT_EQ(editor->useZoom(), c.zoom);
    }
    // Zoom mode: three times the session.
    ASSERT_FALSE(editor->useZoom());
    // The session lasts 1200 s, so the zoomed window is 3 * 1200 = 3600 s, and the zoom row takes
    // the place of the available span row.
    click(true, Qt::AltModifier);
    EXPECT_TRUE(editor->useZoom());
    EXPECT_EQ(editor->maxDuration(), 3600);
    EXPECT_TRUE(editor->zoomSpanView()->isVisibleTo(editor.get()));
    EXPECT_FALSE(editor->availableSpanView()->isVisibleTo(editor.get()));
    EXPECT_EQ(editor->zoomLabel()->text(), QStringLiteral("Allowed time span: 1h"));

    // The same toggle from the context menu, its item checked in zoom mode.
    std::unique_ptr<QMenu> menu(rows.makeContextMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* item = menu->actions().front();
    EXPECT_EQ(item->text(), QStringLiteral("Zoom mode"));
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_FALSE(editor->useZoom());
    EXPECT_EQ(editor->maxDuration(), 28800);
    // The check mark is read from a newly made menu, after the toggle. The reset also frees the
    // first menu, which was made without a parent.
    menu.reset(rows.makeContextMenu(nullptr));
    EXPECT_FALSE(menu->actions().front()->isChecked());
}

// The zoom slider counts in seconds. It runs from the session's own length, 1200 s, to 30000 s,
// while the knobs' slider counts in units of 60 s: a window of 7200 s gives it a maximum of 120.
TEST_F(SessionEditor, ZoomSliderSetsTheWindowAndReachesTheDelegate)
{
    auto run = makeRun(task, at(11), at(11, 20));
    setNow(at(23, 30));
    delegate.held = { run };
    embed(run);
    editor->toggleZoom();
    ASSERT_EQ(editor->maxDuration(), 3600);
    EXPECT_EQ(editor->zoomSlider()->minValue(), 1200);
    EXPECT_EQ(editor->zoomSlider()->maxValue(), 28800 + 1200) << "the whole available span";
    EXPECT_TRUE(editor->zoomSlider()->isEnabled());
    // Forgets what toggleZoom() may have told the delegate, so that the single "changed" expected
    // below belongs to the zoom slider.
    delegate.calls.clear();
    editor->zoomSlider()->setValue(7200);
    EXPECT_EQ(editor->maxDuration(), 7200);
    EXPECT_EQ(editor->zoomLabel()->text(), QStringLiteral("Allowed time span: 2h"));
    EXPECT_EQ(slider().maxValue(), 120);
    EXPECT_EQ(delegate.calls, (std::vector<std::string> { "changed" }));
    EXPECT_EQ(editor->range(), DateInterval(at(11), at(11, 20))) << "the session stays";

    editor->autoZoomButton()->setChecked(true);
    EXPECT_TRUE(editor->autoZoom());
    EXPECT_FALSE(editor->zoomSlider()->isEnabled()) << "the zoom follows the drags";
}

// A drag must reach the delegate as "begin", one or more "changed", then "end". The other reports
// in this suite, such as a move of the zoom slider, come without this bracket.
TEST_F(SessionEditor, ADragReachesTheDelegateBetweenBeginAndEnd)
{
    neighbours();
    auto run = makeRun(task, at(11), at(11, 10));
    setNow(at(20));
    delegate.held = { earlier, run, later };
    embed(run);
    EXPECT_TRUE(delegate.calls.empty()) << "showing a session tells the delegate nothing";
    editor->refresh(false, false);
    EXPECT_TRUE(delegate.calls.empty()) << "nor does a refresh";

    // The end knob goes from unit 130 to 140. The window starts at 09:00, so unit 140 is 11:20 and
    // the session grows to 20 minutes.
    dragKnobTo(false, 140);
    // Stops the test here when calls are missing, because front(), back() and the loop below need
    // a filled list.
    ASSERT_GE(delegate.calls.size(), 3u);
    EXPECT_EQ(delegate.calls.front(), "begin");
    EXPECT_EQ(delegate.calls.back(), "end");
    for (std::size_t i = 1; i + 1 < delegate.calls.size(); ++i)
        EXPECT_EQ(delegate.calls[i], "changed");
    EXPECT_EQ(delegate.ranges.back(), DateInterval(at(11), at(11, 20)));
    EXPECT_TRUE(editor->rangeEdited());
    EXPECT_EQ(editor->durationLabel()->text(), QStringLiteral("20m"));
}

TEST_F(SessionEditor, AutoZoomReZoomsAfterADragNearTheEdge)
{
    // Old window 1 h, a 30-minute session with room on both sides.
    auto run = makeRun(task, at(11), at(11, 30));
    setNow(at(23));
    delegate.held = { run };
    makeEditor(QSize(460, 190), true); // shown: the re-zoom animates and ends in place
    embed(run);
    editor->toggleZoom();
    editor->zoomSlider()->setValue(3600);
    ASSERT_EQ(editor->maxDuration(), 3600);
    editor->autoZoomButton()->setChecked(true);
    ASSERT_EQ(editor->maxDuration(), 3600) << "the knobs stand in the middle";
    delegate.calls.clear();
    // The window of 3600 s is 60 units wide and the session takes 30 of them, which leaves 15 on
    // either side. The window thus starts at 10:45, and unit 5 is 10:50.
    const double start = slider().start();
    ASSERT_EQ(start, 15);
    // The start knob to 5 min from the window's start: the session now runs from 10:50.
    dragKnobTo(true, 5);
    EXPECT_EQ(editor->range(), DateInterval(at(10, 50), at(11, 30)));
    EXPECT_EQ(editor->maxDuration(), 7200) << "re-zoomed to three times the 40-min session";
    EXPECT_EQ(delegate.calls.back(), "end");
    EXPECT_EQ(delegate.calls.at(delegate.calls.size() - 2), "changed")
        << "the re-zoom's placement reaches the delegate before the end";
}

// A label centred on its knob starts at ps - ws / 2, and stepping aside takes off another ws / 2.
// A label 40 wide over a knob at 200 starts at 180, or at 160 when it steps aside, which puts its
// right edge at the knob's centre.
TEST_F(SessionEditor, KnobLabelsRideOnTheKnobsAndStepAside)
{
    setNow(at(20));
    auto far = makeRun(task, at(11), at(13));
    auto close = makeRun(task, at(15), at(15, 1));
    makeEditor(QSize(460, 190));
    const struct {
        const char* name;
        std::shared_ptr<TavrinRun> run;
        bool startSteps;
    } cases[] = { { "far apart", far, false }, { "close together", close, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setRepresentedObject(c.run);
        // The layout has to settle first, since the knob positions and label widths below are read
        // from it.
        QApplication::processEvents();
        // The knob rectangles are in the slider's coordinates and the constraints in the editor's,
        // hence the mapping.
        const double ps = slider().mapTo(editor.get(), slider().startKnobRect().center()).x();
        const double pe = slider().mapTo(editor.get(), slider().endKnobRect().center()).x();
        const double ws = editor->startStackView()->width();
        const double we = editor->endStackView()->width();
        EXPECT_DOUBLE_EQ(
            editor->startLeadingConstraint(), ps - ws / 2 - (c.startSteps ? ws / 2 : 0));
        EXPECT_DOUBLE_EQ(editor->endLeadingConstraint(), pe - we / 2)
            << "the end label moves only when it would start left of the start label";
    }
}

TEST_F(SessionEditor, KnobLabelsNeverPrintOneTimeOverTheOther)
{
    setNow(at(20));
    earlier = makeRun(task, at(9), at(10));
    // These sessions and the earlier one belong to the same task, so they are also neighbours of
    // each other. The minute before now, for example, has the session that ends at 19:57 in front
    // of it.
    const struct {
        const char* name;
        std::shared_ptr<TavrinRun> run;
    } cases[] = {
        { "a minute", makeRun(task, at(15), at(15, 1)) },
        { "seven minutes ending just before now", makeRun(task, at(19, 50), at(19, 57)) },
        { "a minute ending at now", makeRun(task, at(19, 59), at(20)) },
        { "a minute starting right after the neighbour", makeRun(task, at(10, 0, 1), at(10, 1)) },
    };
    for (const QSize size : { QSize(320, 126), QSize(460, 190) }) {
        makeEditor(size);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << size.width() << " wide");
            alone(c.run);
            QApplication::processEvents();
            // Measures the labels where they really stand, where the test before this one compares
            // the constraints.
            const QRect start = editor->startStackView()->geometry();
            const QRect end = editor->endStackView()->geometry();
            // Empty labels could pass the checks below without showing anything, so the text must
            // be there first.
            ASSERT_FALSE(editor->startDateLabel()->text().isEmpty());
            // QRect::right() is the last column inside the rectangle. A strict comparison
            // therefore means that no column is shared, and width() - 1 is the last column within
            // the editor.
            EXPECT_LT(start.right(), end.left()) << "the start label runs into the end label";
            EXPECT_GE(start.left(), 0);
            EXPECT_LE(end.right(), editor->width() - 1) << "the end label is cut at the edge";
        }
    }
}

// The off-day colour marks a date other than the dial's day, so the same night colours its first
// or its second date depending on the dial. Without a dial there is no off day and both dates are
// plain. A session within the dial's own day gets no date line, while alone it shows its date.
TEST_F(SessionEditor, DateLineAndOffDayColours)
{
    // 23:30 to 00:30 over the night from the 1st to the 2nd.
    auto night = makeRun(task, at(23, 30), at(0, 30, 0, 2));
    auto day = makeRun(task, at(11), at(11, 10));
    // Now lies after the end of the night session at 00:30 on the 2nd, so that both sessions are
    // in the past.
    setNow(at(10, 0, 0, 2));
    const QColor off = TavrinRunEditor::offDayColor();
    const QColor plain = SliceColors::labelColor();
    const QString first = QStringLiteral("1 January 2024");
    const QString second = QStringLiteral("2 January 2024");
    using Line = TavrinRunEditor::DateLine;
    const struct {
        const char* name;
        std::shared_ptr<TavrinRun> run;
        bool embedded;
        std::optional<Date> dial;
        Line line;
        QColor startLabel;
        QColor endLabel;
    } cases[] = {
        { "night on the later day's dial", night, true, at(0, 0, 0, 2),
            { { first, off }, { QStringLiteral(" | "), plain }, { second, plain } }, off, plain },
        { "night on the earlier day's dial", night, true, at(0),
            { { first, plain }, { QStringLiteral(" | "), plain }, { second, off } }, plain, off },
        { "night alone", night, false, std::nullopt,
            { { first, plain }, { QStringLiteral(" | "), plain }, { second, plain } }, plain,
            plain },
        { "one day on the dial", day, true, at(0), {}, plain, plain },
        { "one day alone", day, false, std::nullopt, { { first, plain } }, plain, plain },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.reset();
        if (c.embedded)
            embed(c.run, c.dial);
        else
            alone(c.run);
        EXPECT_EQ(editor->dateFieldValue(), c.line);
        EXPECT_EQ(colorOf(editor->startDateLabel()), c.startLabel);
        EXPECT_EQ(colorOf(editor->endDateLabel()), c.endLabel);
        EXPECT_EQ(editor->runDateField()->text().isEmpty(), c.line.empty());
    }
    // The date line shows both dates in their colours.
    embed(night, at(0, 0, 0, 2));
    // The colour is looked for in the field's text, written in the #AARRGGBB form that
    // QColor::HexArgb gives.
    EXPECT_TRUE(editor->runDateField()->text().contains(off.name(QColor::HexArgb)));
}

TEST_F(SessionEditor, AvailableSpanRowShowsTheWindow)
{
    neighbours();
    auto run = makeRun(task, at(11), at(11, 10));
    setNow(at(20));
    alone(run);
    EXPECT_EQ(
        editor->availableTimeSpanLabel()->text(), QStringLiteral("Available time span: 5h 10m"));
    EXPECT_EQ(editor->minimumStartDateLabel()->text(), QStringLiteral("09:00"));
    EXPECT_EQ(editor->maximumEndDateLabel()->text(), QStringLiteral("14:10"));
    EXPECT_EQ(editor->startDateLabel()->text(), QStringLiteral("11:00"));
    EXPECT_EQ(editor->endDateLabel()->text(), QStringLiteral("11:10"));
    EXPECT_EQ(editor->durationLabel()->text(), QStringLiteral("10m"));
}

TEST_F(SessionEditor, NoSessionShowsNothing)
{
    // No represented object is set at first, so this checks the editor as it comes from its
    // construction.
    makeEditor();
    EXPECT_FALSE(slider().isEnabled());
    EXPECT_EQ(editor->maxDuration(), 0);
    EXPECT_EQ(slider().start(), 0);
    EXPECT_EQ(slider().end(), 0);
    EXPECT_TRUE(editor->runDateField()->text().isEmpty());
    EXPECT_TRUE(editor->availableTimeSpanLabel()->text().isEmpty());
    EXPECT_TRUE(editor->startDateLabel()->text().isEmpty());
    EXPECT_FALSE(editor->runDescriptionField()->isEnabled());

    // A session, then none again.
    setNow(at(20));
    editor->setRepresentedObject(makeRun(task, at(11), at(11, 10)));
    ASSERT_TRUE(slider().isEnabled());
    // An empty pointer of the right type means no session and clears the editor. A value of
    // another type is fatal instead, as the death test below shows.
    editor->setRepresentedObject(std::shared_ptr<TavrinRun>());
    EXPECT_FALSE(slider().isEnabled());
    EXPECT_FALSE(editor->range());
    EXPECT_TRUE(editor->availableTimeSpanLabel()->text().isEmpty());
}

TEST_F(SessionEditor, SelectingAnotherSessionMovesWindowAndKnobs)
{
    setNow(at(20));
    auto first = makeRun(task, at(9), at(9, 10));
    auto second = makeRun(task, at(16), at(16, 10));
    delegate.held = { first, second };
    embed(first);
    const double length = editor->maxDuration();
    // Puts the second session into the same editor. The window must move along with the knobs, or
    // the new session would be measured against the old reference time.
    embed(second);
    EXPECT_EQ(editor->maxDuration(), length);
    EXPECT_EQ(editor->range(), DateInterval(at(16), at(16, 10)));
    // A knob's time is the window's start plus its units times 60 s. The sum has to give 16:00
    // wherever the window happens to start.
    EXPECT_NEAR(editor->referenceTimeOffset() + slider().start() * 60, at(16), 1e-6);
    // Placing the knobs for a newly shown session is no change by the user, so the delegate must
    // not hear of it.
    EXPECT_TRUE(delegate.calls.empty());
}

using SessionEditorDeathTest = SessionEditor;

// GoogleTest runs suites whose names end in DeathTest before the others, which is why the fixture
// has an alias. The argument here is a QString, so it is the type that is refused.
TEST_F(SessionEditorDeathTest, ARepresentedObjectThatIsNoRunStops)
{
    makeEditor();
    EXPECT_DEATH(editor->setRepresentedObject(QStringLiteral("a run")),
        "TavrinRunEditor represented object is expected to be a TavrinRun object");
}

TEST_F(SessionEditorDeathTest, ALogWithoutATaskStopsAtTheClose)
{
    setNow(at(20));
    alone(makeRun(task, at(11), at(11, 10)));
    // The task goes away only after the session is shown. Nothing was edited either, so the stop
    // at the close does not depend on there being something to write.
    log.setTask(nullptr);
    EXPECT_DEATH(editor->popoverWillClose(), "The activity log of the session editor has no task");
}

// ---- Sessions that cannot be edited ----

TEST_F(SessionEditor, ASessionBeingRecordedShowsDisabled)
{
    setNow(at(20));
    // The stored end equals the start while the session is being recorded. The editor must show
    // 19:00 to 20:00, taking now as the end.
    auto run = makeRun(task, at(19), at(19));
    run->setIsRunning(true);
    delegate.held = { run };
    for (const bool embedded : { false, true }) {
        SCOPED_TRACE(embedded ? "under the dial" : "alone");
        editor.reset();
        embedded ? embed(run) : alone(run);
        EXPECT_FALSE(slider().isEnabled());
        EXPECT_FALSE(editor->runDescriptionField()->isEnabled());
        EXPECT_EQ(editor->range(), DateInterval(at(19), at(20))) << "up to now";
        delegate.calls.clear();
        // Toggling twice goes through both window layouts and ends in the mode it started from.
        editor->toggleZoom();
        editor->toggleZoom();
        EXPECT_TRUE(delegate.calls.empty()) << "no path hands its times to the dial";
    }
}

TEST_F(SessionEditor, ASessionTheDialRefusesShowsDisabled)
{
    setNow(at(20));
    auto run = makeRun(task, at(11), at(11, 10));
    delegate.held = { run };
    delegate.editable = false;
    embed(run);
    EXPECT_FALSE(slider().isEnabled());
    EXPECT_FALSE(editor->runDescriptionField()->isEnabled());
    editor->toggleZoom();
    // The same move of the zoom slider reports "changed" for an editable session. Here the list
    // must stay empty, and it is not cleared after embed(), so showing the session has to be
    // silent as well.
    editor->zoomSlider()->setValue(7200);
    EXPECT_TRUE(delegate.calls.empty());
}

TEST_F(SessionEditor, AnAvailableRangeThatCannotBeFormedShowsTheSessionDisabled)
{
    setNow(at(20));
    // A session shorter than a second whose neighbours come within 0.5 s of both its ends.
    auto before = makeRun(task, at(10), at(10, 59, 59.8));
    // With half a second kept from each neighbour, the window would start at 11:00:00.3 and end at
    // 11:00:00.1, before its own start. The editor then falls back to the session's own range and
    // locks the knobs.
    auto run = makeRun(task, at(11), at(11, 0, 0.4));
    auto after = makeRun(task, at(11, 0, 0.6), at(12));
    alone(run);
    EXPECT_FALSE(slider().isEnabled());
    EXPECT_EQ(editor->availableRange(), DateInterval(at(11), at(11, 0, 0.4)));
    EXPECT_TRUE(editor->runDescriptionField()->isEnabled()) << "its description still edits";

    // A session without a later neighbour whose start limit lies after now.
    auto future = makeRun(task, at(21), at(21, 10));
    auto futureBefore = makeRun(task, at(20, 30), at(20, 50));
    // The end limit would be now, 20:00, which lies before the start limit just after 20:50.
    alone(future);
    EXPECT_FALSE(slider().isEnabled());
}

// ---- The description ----

TEST_F(SessionEditor, CommittingADescription)
{
    setNow(at(20));
    auto described = makeRun(task, at(11), at(11, 10));
    described->setRunDescription(QStringLiteral("Meeting"));
    auto bare = makeRun(task, at(12), at(12, 10));
    bare->setRunDescription(std::nullopt);
    delegate.held = { described, bare };
    // A missing description is not the same as an empty one: committing an empty text to the run
    // without a description still goes to the delegate, while repeating "Meeting" does not.
    const struct {
        const char* name;
        std::shared_ptr<TavrinRun> run;
        QString text;
        bool goesThrough;
    } cases[] = {
        { "the same text", described, QStringLiteral("Meeting"), false },
        { "another text", described, QStringLiteral("Review"), true },
        { "a run without a description, empty text", bare, QString(), true },
        { "a run without a description", bare, QStringLiteral("Email"), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the shared list so that a text committed in one case is not carried along in the
        // object that the next case looks at.
        RecentTaskDescriptions::dropShared();
        const QStringList recentBefore = RecentTaskDescriptions::shared().descriptions();
        // Cleared before embed(), so a call made while the session is being shown would fail the
        // comparison below.
        delegate.calls.clear();
        embed(c.run);
        editor->runDescriptionField()->setText(c.text);
        editor->runDescriptionAction(editor->runDescriptionField());
        if (c.goesThrough) {
            EXPECT_EQ(delegate.calls,
                (std::vector<std::string> { "description:" + c.text.toStdString() }));
        } else {
            EXPECT_TRUE(delegate.calls.empty());
            EXPECT_EQ(RecentTaskDescriptions::shared().descriptions(), recentBefore);
        }
        // For the empty text only the call to the delegate is checked, not the recent
        // descriptions.
        if (c.goesThrough && !c.text.isEmpty()) {
            EXPECT_EQ(RecentTaskDescriptions::shared().descriptions().front(), c.text);
        }
    }
}

TEST_F(SessionEditor, ReturnInTheDescriptionCommitsIt)
{
    setNow(at(20));
    auto run = makeRun(task, at(11), at(11, 10));
    delegate.held = { run };
    embed(run);
    QLineEdit* edit = editor->runDescriptionField()->lineEdit();
    edit->setFocus();
    // Typing replaces the selection, so the result does not depend on what the field held before.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Planning the week"));
    QTest::keyClick(edit, Qt::Key_Return);
    // The list must hold exactly one call: the single key strokes report nothing, and Return
    // commits once.
    EXPECT_EQ(delegate.calls, (std::vector<std::string> { "description:Planning the week" }));
    EXPECT_EQ(RecentTaskDescriptions::shared().descriptions().front(),
        QStringLiteral("Planning the week"));
}

TEST_F(SessionEditor, CompletionsComeFromTheSessionsTask)
{
    setNow(at(20));
    auto other = makeRun(task, at(9), at(9, 10));
    other->setRunDescription(QStringLiteral("Design review"));
    auto run = makeRun(task, at(11), at(11, 10));
    auto orphan = makeRun(nullptr, at(13), at(13, 10));
    // A marker that shows which way was taken. It comes back unchanged when the range lies outside
    // the text or the session has no task, and gives way to the description of the task's other
    // session when that matches.
    const QStringList proposed { QStringLiteral("proposed") };
    alone(run);
    EXPECT_EQ(editor->completions(QStringLiteral("Des"), 0, 3, proposed),
        QStringList { QStringLiteral("Design review") });
    EXPECT_EQ(editor->completions(QStringLiteral("Des"), 2, 5, proposed), proposed)
        << "a range outside the text";
    editor->setRepresentedObject(orphan);
    EXPECT_EQ(editor->completions(QStringLiteral("Des"), 0, 3, proposed), proposed);
}

// ---- Alone in a log's popover ----

TEST_F(SessionEditor, APopoverOpenedAndClosedUntouchedChangesNothing)
{
    // 90 s off the minute grid: on the slider's grid it would be 60 s from 11:00:00.
    auto run = makeRun(task, at(11, 0, 17.25), at(11, 1, 47.25));
    run->setRunDescription(QStringLiteral("General Activity"));
    setNow(at(20));
    // Saving first gives a clean state, so that hasChanges() below can speak for the close alone.
    ASSERT_TRUE(context().save());
    clearEvents();
    alone(run);
    editor->toggleZoom(); // zooming moves no session
    editor->popoverWillClose();
    // RunsEdited is posted on the next turn of the event loop. Without this call its count would
    // be 0 even if the close had caused one.
    drain();
    EXPECT_EQ(run->startDate(), at(11, 0, 17.25));
    EXPECT_EQ(run->endDate(), at(11, 1, 47.25));
    EXPECT_FALSE(context().hasChanges()) << "the session is not rewritten";
    EXPECT_EQ(runsEditedPosted(), 0);
    EXPECT_EQ(runModifiedPosted(run), 0);
}

TEST_F(SessionEditor, APopoverWritesWhatTheUserChangedAtClose)
{
    neighbours();
    auto run = makeRun(task, at(11), at(11, 10));
    run->setRunDescription(QStringLiteral("General Activity"));
    setNow(at(20));
    clearEvents();
    alone(run);
    QLineEdit* edit = editor->runDescriptionField()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Budget"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(RecentTaskDescriptions::shared().descriptions().front(), QStringLiteral("Budget"))
        << "the recent descriptions at once";
    EXPECT_EQ(run->runDescription(), QStringLiteral("General Activity")) << "the run at close";
    // Unit 145 of a window that starts at 09:00 is 11:25. The run keeps its old end until the
    // popover closes, as the next check shows.
    dragKnobTo(false, 145);
    EXPECT_EQ(run->endDate(), at(11, 10));

    editor->popoverWillClose();
    EXPECT_EQ(run->runDescription(), QStringLiteral("Budget"));
    EXPECT_EQ(run->startDate(), at(11)) << "the start knob was not touched";
    EXPECT_EQ(run->endDate(), at(11, 25));
    EXPECT_EQ(runModifiedPosted(run), 1) << "at once, for the log that opened it";
    EXPECT_EQ(runsEditedPosted(), 0) << "on the next turn";
    drain();
    EXPECT_EQ(runsEditedPosted(), 1);
    ASSERT_TRUE(taskEvents().back().as<TaskEvent::RunsEdited>());
    EXPECT_EQ(taskEvents().back().task(), task);
    EXPECT_FALSE(taskEvents().back().index());

    // Closing again writes and posts nothing more.
    editor->popoverWillClose();
    drain();
    EXPECT_EQ(runsEditedPosted(), 1);
    EXPECT_EQ(runModifiedPosted(run), 1);
}

TEST_F(SessionEditor, ASessionDeletedWhileThePopoverIsOpenIsNotWritten)
{
    auto run = makeRun(task, at(11), at(11, 10));
    run->setRunDescription(QStringLiteral("General Activity"));
    setNow(at(20));
    alone(run);
    editor->runDescriptionField()->setText(QStringLiteral("Changed"));
    dragKnobTo(false, slider().end() + 5);
    // The deletion happens while a new text and a moved end knob are pending, so the close has
    // something it must drop.
    manager->deleteRuns({ run });
    drain();
    // Clears the events of the deletion itself, so that the zero below concerns the close.
    clearEvents();
    editor->popoverWillClose();
    drain();
    EXPECT_TRUE(run->isDeleted());
    EXPECT_EQ(run->runDescription(), QStringLiteral("General Activity"));
    EXPECT_EQ(run->endDate(), at(11, 10));
    EXPECT_EQ(runsEditedPosted(), 0);
}

TEST_F(SessionEditor, ASessionThatStartedRecordingKeepsItsTimes)
{
    auto run = makeRun(task, at(11), at(11, 10));
    setNow(at(20));
    alone(run);
    dragKnobTo(false, slider().end() + 5);
    // The change of state comes after the drag, so it has to be noticed at the close. The five
    // minutes added by the drag are dropped and the stored times stay.
    run->setIsRunning(true); // the timer resumed it meanwhile
    editor->popoverWillClose();
    EXPECT_EQ(run->startDate(), at(11));
    EXPECT_EQ(run->endDate(), at(11, 10));
}

TEST_F(SessionEditor, OpenPopoversAreWrittenBackBeforeTheFinalSave)
{
    auto run = makeRun(task, at(11), at(11, 10));
    auto other = makeRun(task, at(13), at(13, 10));
    setNow(at(20));
    alone(run);
    // The text is only set, not committed with Return, and must be written all the same.
    editor->runDescriptionField()->setText(QStringLiteral("Quitting"));
    TavrinRunEditor embedded;
    embedded.setDelegate(&delegate);
    embedded.setRepresentedObject(other);
    // The call is static and is not told which editors are open. It writes the run at once, while
    // RunsEdited follows a turn later, so the run is checked before drain() and the event after
    // it.
    TavrinRunEditor::commitStandaloneEdits();
    EXPECT_EQ(run->runDescription(), QStringLiteral("Quitting"));
    EXPECT_NE(other->runDescription(), QStringLiteral("Quitting"));
    drain();
    EXPECT_EQ(runsEditedPosted(), 1);
    // A later close of the same popover finds nothing left to write.
    clearEvents();
    editor->popoverWillClose();
    drain();
    EXPECT_EQ(runsEditedPosted(), 0);
}

// After teardown() neither the double click on the span rows nor a move of the knobs may call back
// into the editor: the range stays as it was and the delegate hears no "changed".
TEST_F(SessionEditor, TeardownReleasesTheClosures)
{
    setNow(at(20));
    auto run = makeRun(task, at(11), at(11, 10));
    delegate.held = { run };
    embed(run);
    editor->teardown();
    EXPECT_FALSE(editor->spanStackView()->optionDoubleClickAction());
    const std::optional<DateInterval> before = editor->range();
    delegate.calls.clear();
    slider().setStartAndEnd(false, 1, 2);
    EXPECT_EQ(editor->range(), before);
    EXPECT_TRUE(
        std::find(delegate.calls.begin(), delegate.calls.end(), "changed") == delegate.calls.end());
}

TEST_F(SessionEditor, TheLogsPopoverWritesBackAsItClosesAndGoes)
{
    auto run = makeRun(task, at(11), at(11, 10));
    run->setRunDescription(QStringLiteral("General Activity"));
    setNow(at(20));
    clearEvents();
    // The log needs its task before the popover closes, because a close without one is fatal.
    log.setTask(task);
    // A QPointer turns null when its object is destroyed, which lets the last line of the test see
    // that the popover is gone.
    QPointer<Popover> popover
        = TavrinRunEditor::presentInPopover(run, log, QRect(100, 100, 40, 20));
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isShown());
    // The editor is a descendant of the popover and is destroyed with it, so this pointer must not
    // be used after the deferred deletion below.
    auto* shown = popover->findChild<TavrinRunEditor*>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->run(), run);
    EXPECT_EQ(shown->presentingLog(), &log);
    EXPECT_FALSE(shown->delegate());
    EXPECT_EQ(shown->maxDuration(), 28800);

    shown->runDescriptionField()->setText(QStringLiteral("Typed, not committed"));
    popover->close();
    EXPECT_EQ(run->runDescription(), QStringLiteral("Typed, not committed"));
    EXPECT_EQ(run->startDate(), at(11));
    EXPECT_EQ(run->endDate(), at(11, 10));
    drain();
    EXPECT_EQ(runsEditedPosted(), 1);
    // Qt holds back deleteLater() until control returns to the event loop. A test body does not
    // return there, so the deferred deletions are sent by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popover) << "made for one showing";
}

// ---- The zoom slider ----

TEST(ZoomSliderCell, KnobAtTheRightEndWhenTheWindowCannotGrow)
{
    // The minimum is set first because the maximum is held against it. With both at 600 there is
    // no span to place the knob in, and it goes to the right end.
    ZoomSliderCell slider;
    slider.resize(200, 22);
    slider.setMinValue(600);
    slider.setMaxValue(600);
    // QRect::right() is one less than left plus width, hence the + 1.
    EXPECT_EQ(slider.drawnKnobRect().right() + 1, slider.width());
    slider.setMaxValue(7200);
    // The value equals the minimum, so once there is a span the knob belongs at the left end.
    slider.setDoubleValue(600);
    EXPECT_LT(slider.drawnKnobRect().left(), 20) << "at its value otherwise";
    slider.setMaxValue(300);
    EXPECT_EQ(slider.maxValue(), 600) << "a maximum below the minimum is the minimum";
    // The bound is rounded up, not to the nearest second: 599.2 becomes 600, where rounding to the
    // nearest would give 599.
    slider.setMinValue(599.2);
    EXPECT_EQ(slider.minValue(), 600) << "rounded up to whole seconds";
}

} // namespace
