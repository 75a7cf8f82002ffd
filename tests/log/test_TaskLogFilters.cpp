// The filters of an activity log in its window: the kind pop-up, the search field (live, its
// keystrokes one reload), the date-range button with its popover, the clear button and the
// date-range text, the duration pop-up with its popover, the totals of the footer, and the
// binders dropped at the close.
#include "LogTestSupport.h"

#include "Artefacts.h"
#include "kit/DurationLabel.h"
#include "kit/Popover.h"
#include "kit/RangeSlider.h"
#include "kit/SwitchStackView.h"
#include "log/DateRangePickerViewController.h"
#include "log/DateRangeText.h"
#include "log/DateRangeView.h"
#include "log/DurationRangeController.h"
#include "platform/DistantDateFormatter.h"
#include "platform/DurationFormatter.h"
#include "platform/Localization.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Helpers shared by the tests below. Expected durations and dates are built with the program's own
// formatters, so a comparison checks the number or the day and not one fixed wording.
class LogFiltersTest : public LogTest {
protected:
    static QString abbreviated(double seconds)
    {
        DurationFormatter formatter(DurationFormatter::UnitsStyle::Abbreviated);
        return formatter.stringFromTimeInterval(seconds).value_or(QString());
    }
    QStringList totals()
    {
        return { log().totalField()->text(), log().averageField()->text(),
            log().minField()->text(), log().maxField()->text() };
    }
    RunList listed() { return log().runs(); }
    static QString fullDate(Date date)
    {
        using Style = DistantDateFormatter::Style;
        return DistantDateFormatter::plainStringFromDate(date, Style::Full, Style::None);
    }
    // Picks the item of `popUp` carrying `tag`, as a click in its list does.
    static void choose(QComboBox* popUp, int tag)
    {
        // Items are found by their data because the text can change, as that of the custom
        // duration item does. findData gives -1 for an unknown tag, and the check then ends this
        // helper.
        const int index = popUp->findData(tag);
        ASSERT_GE(index, 0);
        // setCurrentIndex alone does not emit activated, which Qt keeps for a choice by the user.
        // The signal is sent by hand, after the index is set, so a slot reads the new current
        // item.
        popUp->setCurrentIndex(index);
        emit popUp->activated(index);
    }
    void clickPreset(int tag)
    {
        DateRangePickerViewController* picker = log().dateRangePickerController();
        ASSERT_TRUE(picker);
        for (QAbstractButton* button : picker->presetRangeSwitch()->buttons())
            if (SwitchStackView::tag(button) == tag)
                QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    DurationRangeController* durationController()
    {
        // Null both when no popover is open and when its content is a controller of another class,
        // so tests assert on the result before they use its slider or buttons.
        Popover* popover = log().durationRangePopover();
        return popover ? qobject_cast<DurationRangeController*>(popover->contentViewController())
                       : nullptr;
    }
    QString durationTitle() { return log().durationRangeToolbarPopUpButton()->currentText(); }
};

TEST_F(LogFiltersTest, AnEmptyLogShowsFourZeroTotalsAndTodayAlone)
{
    openLog();
    EXPECT_EQ(log().numberOfRows(), 0);
    const QString zero = abbreviated(0);
    EXPECT_EQ(totals(), (QStringList { zero, zero, zero, zero }));
    EXPECT_EQ(log().dateRangeField()->text(), fullDate(at(0)));
    EXPECT_EQ(log().dateRangeToolbarButton()->text(), QStringLiteral("Lifetime"));
    EXPECT_EQ(durationTitle(), QStringLiteral("Any Duration"));
}

TEST_F(LogFiltersTest, TheTotalsCountTheListedFinishedSessionsOnly)
{
    twoDays(); // 60 min work, 10 min break yesterday; 60 min work today
    // The running session starts and ends at 17:00, so its stored length is zero. Were it counted,
    // the average would be 7800 / 4 = 1950 seconds and the minimum 0; the totals below show that
    // it is left out.
    auto running = work(at(17), at(17));
    running->setIsRunning(true);
    openLog();
    EXPECT_EQ(listed().size(), 4u) << "the running session is listed";
    // 60 + 10 + 60 minutes give 7800 seconds. Over three finished sessions the average is 2600,
    // the shortest is the break's 600 and the longest 3600.
    EXPECT_EQ(totals(),
        (QStringList { abbreviated(130 * 60), abbreviated(130 * 60 / 3.0), abbreviated(600),
            abbreviated(3600) }));
    EXPECT_EQ(log().aggregateDuration(LogTotals::Aggregate::sum), 130 * 60);
    // The end is the midnight that closes the last listed day, so sessions of yesterday and today
    // read from yesterday to tomorrow.
    EXPECT_EQ(log().dateRangeField()->text(),
        formatted(QStringLiteral("From %@ to %@"), { fullDate(at(0, 0, -1)), fullDate(at(0, 0, 1)) }))
        << "the listed days";

    // The kind pop-up: breaks only.
    choose(log().modeFilterPopUp(), 2);
    settle();
    EXPECT_EQ(listed(), (RunList { second }));
    EXPECT_EQ(log().filteredMode(), Mode::Break);
    EXPECT_EQ(totals(), (QStringList { abbreviated(600), abbreviated(600), abbreviated(600),
                            abbreviated(600) }));
    choose(log().modeFilterPopUp(), 0);
    settle();
    EXPECT_EQ(listed().size(), 4u);
}

TEST_F(LogFiltersTest, TypingFiltersLiveInOneReload)
{
    twoDays();
    // Three descriptions hold "abc" differently: in capitals after another word, in the middle of
    // a word, and with an accent. The fourth session has no description and must drop out once a
    // filter is set.
    first->setRunDescription(QStringLiteral("Budget ABC"));
    second->setRunDescription(QStringLiteral("xabcx"));
    third->setRunDescription(QString::fromUtf8("ábc"));
    auto none = work(at(11), at(12));
    openLog();
    QLineEdit* field = log().descriptionFilterField();
    QTest::keyClicks(field, QStringLiteral("ab"));
    // The keystrokes just mark a reload as pending. The list keeps its four sessions until
    // settle() runs the loop, so the "c" typed next falls under the same reload.
    EXPECT_TRUE(log().isReloadPending());
    EXPECT_EQ(listed().size(), 4u) << "nothing reloaded on the keystrokes themselves";
    QTest::keyClicks(field, QStringLiteral("c"));
    settle();
    EXPECT_EQ(log().descriptionFilter(), QStringLiteral("abc"));
    EXPECT_EQ(listed(), (RunList { first, second, third })) << "case and accents ignored";
    QTest::keyClicks(field, QStringLiteral("d"));
    settle();
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(log().numberOfRows(), 0);
    field->clear();
    settle();
    EXPECT_EQ(listed().size(), 4u);
}

TEST_F(LogFiltersTest, FindPutsTheCursorInTheSearchField)
{
    openLog();
    // A Qt widget has the focus while its window is the active one, so the window is activated
    // before the command is sent.
    window->activateWindow();
    log().performCommand(QStringLiteral("focusFilter:"), nullptr);
    settle();
    EXPECT_TRUE(log().descriptionFilterField()->hasFocus());
}

TEST_F(LogFiltersTest, ThePickersPresetsFilterWhileItIsOpenAndClearKeepsTheTitle)
{
    twoDays();
    openLog();
    QTest::mouseClick(log().dateRangeToolbarButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(log().dateRangePickerController());
    EXPECT_EQ(log().dateRangeToolbarButton()->text(), QString()) << "no title while open";

    clickPreset(1); // Today
    EXPECT_EQ(log().presetRange(), PresetRange::today());
    EXPECT_EQ(listed(), (RunList { third }));
    EXPECT_EQ(log().dateRangeField()->text(), fullDate(at(0)));
    clickPreset(2); // Last Week: today's session is outside
    EXPECT_EQ(listed(), (RunList { first, second }));
    // The range runs from seven days ago to today's midnight. The text names today as the end
    // although today's session lies past that bound.
    EXPECT_EQ(log().dateRangeField()->text(),
        formatted(QStringLiteral("From %@ to %@"), { fullDate(at(0, 0, -7)), fullDate(at(0)) }));

    QTest::mouseClick(log().dateRangePickerController()->okButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(log().dateRangePopover());
    EXPECT_EQ(log().dateRangeToolbarButton()->text(), QStringLiteral("Last Week"));

    // Clearing lists everything again; the button keeps the preset's title.
    QTest::mouseClick(log().dateRangeView()->clearDateRangeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(log().dateRange(), std::nullopt);
    EXPECT_EQ(listed().size(), 3u);
    EXPECT_EQ(log().dateRangeToolbarButton()->text(), QStringLiteral("Last Week"));
}

TEST_F(LogFiltersTest, WithoutADateRangeTheTextFollowsTheDaysListedAfterTheReload)
{
    twoDays();
    openLog();
    const QString bothDays = formatted(
        QStringLiteral("From %@ to %@"), { fullDate(at(0, 0, -1)), fullDate(at(0, 0, 1)) });
    ASSERT_EQ(log().dateRangeField()->text(), bothDays);
    log().presetRangeBinder()->set(PresetRange::today());
    settle();
    ASSERT_EQ(log().dateRangeField()->text(), fullDate(at(0)));
    // The text is written before the reload that lists yesterday again: it must follow it.
    log().clearDateRangeAction();
    settle();
    // Right after the clear the list still held today's session alone. The full span here shows
    // that the text was worked out again from the reloaded list.
    EXPECT_EQ(log().dateRangeField()->text(), bothDays);
    // A session added on an earlier day widens it.
    work(at(9, 0, -3), at(10, 0, -3));
    log().reloadRuns();
    settle();
    EXPECT_EQ(log().dateRangeField()->text(),
        formatted(
            QStringLiteral("From %@ to %@"), { fullDate(at(0, 0, -3)), fullDate(at(0, 0, 1)) }));
}

TEST_F(LogFiltersTest, ALongDateRangeShowsBothDatesInTheWindowsFirstSize)
{
    twoDays();
    openLog();
    log().presetRangeBinder()->set(PresetRange::lastWeek());
    settle();
    QApplication::processEvents();
    const QLabel* field = log().dateRangeField();
    const QString text = field->text();
    ASSERT_TRUE(text.startsWith(QStringLiteral("From "))) << text.toStdString();
    // What the label can print in its place: one line, or as many lines as it wraps into.
    const QRect room = field->contentsRect();
    const QFontMetrics metrics(field->font());
    // A wrapping label's text is laid out in the real width with 10000 pixels of height, so the
    // height found is what the lines need and not what the label offers. Without wrapping the need
    // is one line: the text's advance by the font's height.
    const QRect needed = field->wordWrap()
        ? metrics.boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, text)
        : QRect(0, 0, metrics.horizontalAdvance(text), metrics.height());
    EXPECT_LE(needed.width(), room.width()) << "the end date is cut off: " << text.toStdString();
    EXPECT_LE(needed.height(), room.height()) << "a line is cut off: " << text.toStdString();
    // The totals beside it keep their place.
    const auto inWindow
        = [this](const QWidget* w) { return QRect(w->mapTo(window.data(), QPoint()), w->size()); };
    // Both rectangles are mapped to window coordinates first, since positions relative to
    // different parents would not compare.
    EXPECT_FALSE(inWindow(field).intersects(inWindow(log().totalField())));
}

TEST_F(LogFiltersTest, CancelOfThePickerPutsBackTheFirstChoice)
{
    twoDays();
    openLog();
    log().presetRangeBinder()->set(PresetRange::lastWeek());
    settle();
    QTest::mouseClick(log().dateRangeToolbarButton(), Qt::LeftButton);
    settle();
    clickPreset(1);
    // Today is already applied to the list here, so Cancel has to undo a live change and not
    // merely discard a pending one.
    EXPECT_EQ(listed(), (RunList { third }));
    QTest::mouseClick(log().dateRangePickerController()->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(log().presetRange(), PresetRange::lastWeek());
    EXPECT_EQ(listed(), (RunList { first, second }));
    EXPECT_EQ(log().dateRangeToolbarButton()->text(), QStringLiteral("Last Week"));
}

TEST_F(LogFiltersTest, AFixedDurationHidesTheRunningSessionAndReloadsAtOnce)
{
    twoDays();
    // Its stored times are equal, so by length alone it would pass "less than half an hour". The
    // list below shows that this duration filter leaves the running session out all the same.
    auto running = work(at(17), at(17));
    running->setIsRunning(true);
    openLog();
    choose(log().durationRangeToolbarPopUpButton(), 3); // less than half an hour
    EXPECT_EQ(log().durationRange(), DurationRange(DurationRange::Case::lessThanHalfAnHour));
    settle();
    EXPECT_EQ(listed(), (RunList { second }));
    EXPECT_EQ(totals().front(), abbreviated(600));
    // Later the icon sits on the chosen item and the custom item reads "Custom…".
    QComboBox* popUp = log().durationRangeToolbarPopUpButton();
    // The clock moves on by 0.02 seconds so that work timed for shortly after the choice falls due
    // in settle().
    setNow(now() + 0.02);
    settle();
    EXPECT_FALSE(popUp->itemIcon(popUp->currentIndex()).isNull());
    EXPECT_TRUE(popUp->itemIcon(0).isNull());
    EXPECT_EQ(popUp->itemText(popUp->findData(6)), QString::fromUtf8("Custom…"));

    choose(popUp, 0);
    settle();
    EXPECT_EQ(listed().size(), 4u) << "any duration lists the running session";
    EXPECT_EQ(log().aggregateDuration(LogTotals::Aggregate::sum), 130 * 60);
}

TEST_F(LogFiltersTest, TheCustomItemOpensThePopoverWhoseCancelRestoresTheTitle)
{
    twoDays();
    openLog();
    choose(log().durationRangeToolbarPopUpButton(), 5); // more than one hour
    settle();
    // Both sessions last exactly 3600 seconds and still pass "more than one hour", so the bound
    // itself counts as inside.
    ASSERT_EQ(listed(), (RunList { first, third }));
    const QString before = durationTitle();

    choose(log().durationRangeToolbarPopUpButton(), 6);
    settle();
    DurationRangeController* controller = durationController();
    ASSERT_TRUE(controller) << "the custom item opens the popover";
    EXPECT_EQ(listed(), (RunList { first, third })) << "the list is as it was";
    // A knob moves: the log follows at once.
    controller->rangeSlider()->setStart(5);
    controller->rangeSlider()->setEnd(30);
    settle();
    // The slider counts in minutes and the range in seconds: 5 and 30 become 300 and 1800, and the
    // 600-second break is the one session between them.
    EXPECT_EQ(log().durationRange(), DurationRange::custom(300, 1800));
    EXPECT_EQ(listed(), (RunList { second }));

    QTest::mouseClick(controller->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(log().durationRangePopover());
    EXPECT_EQ(log().durationRange(), DurationRange(DurationRange::Case::moreThanOneHour));
    EXPECT_EQ(listed(), (RunList { first, third }));
    EXPECT_EQ(durationTitle(), before) << "the pop-up shows the restored range";
}

TEST_F(LogFiltersTest, OkOnTheCustomRangeTitlesThePopUpWithItsBounds)
{
    twoDays();
    openLog();
    choose(log().durationRangeToolbarPopUpButton(), 6);
    settle();
    DurationRangeController* controller = durationController();
    ASSERT_TRUE(controller);
    controller->rangeSlider()->setStart(5);
    controller->rangeSlider()->setEnd(90);
    // OK is clicked without settling after the knobs move, so the range it leaves must carry their
    // latest values: 5 and 90 minutes, or 300 and 5400 seconds.
    QTest::mouseClick(controller->okButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(log().durationRange(), DurationRange::custom(300, 5400));
    EXPECT_EQ(durationTitle(), QStringLiteral("more than 5m and less than 1h 30m"));
    EXPECT_EQ(listed(), (RunList { first, second, third }));
    // A lower bound of 0 has no text: "Custom…".
    log().durationRangeBinder()->update(DurationRange::custom(0, 1800));
    settle();
    EXPECT_EQ(durationTitle(), QString::fromUtf8("Custom…"));
}

TEST_F(LogFiltersTest, ReloadingKeepsTheSelectedSessionThatStillPasses)
{
    twoDays();
    openLog();
    log().selectRows({ *log().row(*first), *log().row(*third) });
    choose(log().modeFilterPopUp(), 1);
    settle();
    EXPECT_EQ(log().selectedSessions(), (RunList { first, third }));
    // Both filters are set before one settle(). The third session, 3600 seconds long, sits on the
    // upper bound and passes; the first fails the date and leaves the selection.
    log().durationRangeBinder()->set(DurationRange::custom(0, 3600));
    log().presetRangeBinder()->set(PresetRange::today());
    settle();
    EXPECT_EQ(log().selectedSessions(), (RunList { third }));
}

TEST_F(LogFiltersTest, ThePickerClosesWhenTheLogStopsBeingTheActiveWindowUnlessTornOff)
{
    openLog();
    for (const bool tornOff : { false, true }) {
        SCOPED_TRACE(tornOff);
        QTest::mouseClick(log().dateRangeToolbarButton(), Qt::LeftButton);
        settle();
        // The QPointer becomes null when the popover is destroyed, so it can be asked later
        // whether the popover is gone.
        const QPointer<Popover> popover = log().dateRangePopover();
        ASSERT_TRUE(popover);
        EXPECT_TRUE(popover->isDetachable());
        if (tornOff)
            popover->detach();
        // The event is sent to the window by hand, so the test needs no second window and does not
        // wait for the window system to move the activation.
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(window, &deactivate);
        settle();
        EXPECT_EQ(bool(popover), tornOff);
        EXPECT_EQ(log().dateRangeToolbarButton()->text(),
            tornOff ? QString() : QStringLiteral("Lifetime"));
        if (popover)
            popover->close();
        settle();
    }
}

TEST_F(LogFiltersTest, TheBindersGoWithTheWindow)
{
    openLog();
    // Checked while the log is open, so that the false result for this binder at the end means it
    // was dropped and not missing from the start.
    ASSERT_TRUE(log().presetRangeBinder());
    QTest::mouseClick(log().dateRangeToolbarButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(log().dateRangePopover());
    const QPointer<Popover> popover = log().dateRangePopover();
    // The close is announced to the log directly while the window object stays, which lets the
    // test go on asking the log for its binders.
    log().windowWillClose();
    settle();
    EXPECT_FALSE(popover) << "the open popover closed with the log";
    EXPECT_FALSE(log().dateRangeBinder());
    EXPECT_FALSE(log().presetRangeBinder());
    EXPECT_FALSE(log().durationRangeBinder());
}

// ---- What a person sees ----

// Pixels near `colour` in `area` of `image`.
int near(const QImage& image, const QRect& area, const QColor& colour)
{
    int found = 0;
    // Clipping lets a caller pass an area that reaches past the picture. One wholly outside gives
    // an empty rectangle, so the loops do not run and the count is 0.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A channel may differ by up to 39, so blended edge pixels count too: against a grey
            // of 90, values from 51 to 129 pass. The bool adds 1 or 0.
            found += std::abs(c.red() - colour.red()) < 40
                && std::abs(c.green() - colour.green()) < 40
                && std::abs(c.blue() - colour.blue()) < 40;
        }
    return found;
}

class LogFiltersScreenshot : public LogFiltersTest,
                             public ::testing::WithParamInterface<const char*> {
protected:
    // The window with the popover drawn where it stands, on a grey ground; `inPicture` is
    // where the popover went in the picture.
    QImage withPopover(Popover* popover, QRect* inPicture)
    {
        const QRect frame(window->pos(), window->size());
        const QRect shown(popover->pos(), popover->size());
        const QRect all = frame.united(shown);
        QImage image(all.size(), QImage::Format_ARGB32);
        image.fill(QColor(90, 90, 90));
        QPainter painter(&image);
        // Screen positions become picture positions by subtracting the corner of the union. With
        // the window at (100, 100) and a popover at (60, 300), the picture starts at (60, 100),
        // the window is drawn at (40, 0) and the popover at (0, 200).
        painter.drawImage(frame.topLeft() - all.topLeft(), window->grab().toImage());
        *inPicture = shown.translated(-all.topLeft());
        painter.drawImage(inPicture->topLeft(), popover->grab().toImage());
        // The painter is still in scope at the return, so painting is ended before the image is
        // handed out.
        painter.end();
        return image;
    }
    void save(const QImage& image, const QString& name)
    {
        EXPECT_TRUE(image.save(artefactPath(name))) << artefactPath(name).toStdString();
    }
};

TEST_P(LogFiltersScreenshot, TheLogWithEachFiltersPopoverOpen)
{
    const QString language = QString::fromLatin1(GetParam());
    Localization::setLanguage(language);
    QLocale::setDefault(QLocale(language));
    // The lengths are 90 and 15 minutes yesterday, 20 minutes two days ago and 105 minutes today.
    // The last week drops today's session, and the custom duration range keeps the other three.
    auto morning = work(at(9, 0, -1), at(10, 30, -1));
    morning->setRunDescription(QStringLiteral("Budget figures"));
    pause(at(10, 35, -1), at(10, 50, -1))->setRunDescription(QStringLiteral("Coffee"));
    work(at(14, 0, -2), at(14, 20, -2))->setRunDescription(QStringLiteral("Call"));
    work(at(8), at(9, 45))->setRunDescription(QStringLiteral("Report draft"));
    openLog(QSize(860, 420));
    const QColor highlight = window->palette().color(QPalette::Highlight);

    // The date range: the last week picked, the calendar showing it as a band.
    QTest::mouseClick(log().dateRangeToolbarButton(), Qt::LeftButton);
    settle();
    clickPreset(2);
    ASSERT_TRUE(log().dateRangePopover());
    QRect place;
    const QImage dates = withPopover(log().dateRangePopover(), &place);
    save(dates, QStringLiteral("task-log-date-range-%1.png").arg(language));
    EXPECT_GT(near(dates, place, highlight), 400) << "the picked week's band";
    EXPECT_EQ(listed().size(), 3u);
    QTest::mouseClick(log().dateRangePickerController()->okButton(), Qt::LeftButton);
    settle();

    // The duration: the custom range of 5 minutes to 1 hour 30 being set.
    choose(log().durationRangeToolbarPopUpButton(), 6);
    settle();
    DurationRangeController* controller = durationController();
    ASSERT_TRUE(controller);
    controller->rangeSlider()->setStart(5);
    controller->rangeSlider()->setEnd(90);
    settle();
    const QImage lengths = withPopover(log().durationRangePopover(), &place);
    save(lengths, QStringLiteral("task-log-duration-%1.png").arg(language));
    // The slider's span, in its own colour.
    RangeSlider& slider = *controller->rangeSlider();
    // The point lies 45/480 of the way along the slider and halfway down: x = 45 for a slider 480
    // pixels wide. It has to fall inside the chosen span, whose colour is read there.
    const QPoint span = slider.mapTo(controller->view(),
        QPoint(slider.width() * 45 / 480, slider.height() / 2));
    const QColor fill = controller->view()->grab().toImage().pixelColor(span);
    // Had the point landed on the background, the counts below would measure background, so the
    // colour has to differ from it first.
    EXPECT_NE(fill, controller->view()->palette().color(QPalette::Window));
    EXPECT_GT(near(lengths, place, fill), 100) << "the slider's chosen span";
    // The area is shifted right by half the popover's width: for a popover 400 wide at x = 100 it
    // starts at 300. A span drawn too far to the right would put pixels there.
    EXPECT_EQ(near(lengths, place.translated(place.width() / 2, 0), fill), 0) << "only there";
    EXPECT_EQ(listed().size(), 3u) << "the morning's 1h 30m is inside";
    QTest::mouseClick(controller->okButton(), Qt::LeftButton);
    settle();

    // The footer after both: the totals of the two listed sessions.
    const QImage after = window->grab().toImage();
    save(after, QStringLiteral("task-log-filtered-%1.png").arg(language));
    // Both filters apply together: 90 + 15 + 20 minutes make 125, with today's 105 left out by the
    // date range.
    EXPECT_EQ(log().totalField()->text(), abbreviated(125 * 60));
    Localization::setLanguage({});
}

INSTANTIATE_TEST_SUITE_P(Languages, LogFiltersScreenshot, ::testing::Values("en", "it"));

} // namespace
