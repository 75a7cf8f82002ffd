// The session-ended panel: its three set-ups, its hints, its buttons and how it is shown.
#include "timerui/SessionEndedViewController.h"

#include "PictureChecks.h"
#include "test_SessionSupport.h"

#include "platform/Localization.h"
#include "store/Settings.h"
#include "store/TavrinManager.h"
#include "timer/TavrinSet.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Makes the parent folders first, because QFile does not create them and opening
// "en/HintsForBreak.txt" in a fresh folder would fail. The file is closed when the helper returns,
// so the bytes are on disk before a test loads them. ASSERT_TRUE leaves this helper alone: the
// failure is recorded, but the calling test goes on.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The panel over the real session control on the virtual loop.
class SessionEndedPanelTest : public SessionTest {
protected:
    // With the suggestions off the informative text is a fixed sentence that a test can compare.
    // Tests that want a hint switch the setting on before they build their panel.
    SessionEndedPanelTest() { Settings::setSuggestBreakActivities(false); }
    ~SessionEndedPanelTest() override
    {
        // Language and hints folder are set through static functions and outlive the fixture. Left
        // behind, they would reach the next test in the same process.
        Localization::setLanguage({});
        SessionEndedViewController::setHintsFolder({});
    }

    // Brings the model to the moment after a work session. Call it before the panel is built,
    // because the panel settles its set-up while it is constructed. With RestFrequency::Four, a
    // count of 3 leads to the break and a count of 4 to the rest.
    void endWork(RestFrequency frequency, int completed)
    {
        session().mode = Mode::Work;
        session().restFrequency = frequency;
        set->sessionsCompleted = completed;
    }
    // The test owns this panel, so it can still be asked for its visibility after a button has
    // closed it. That differs from present(), whose panel deletes itself when closed.
    std::unique_ptr<SessionEndedViewController> makeShownPanel()
    {
        auto panel = std::make_unique<SessionEndedViewController>();
        panel->show();
        return panel;
    }
    // Session events only, after whatever the buttons started has had its half second.
    Texts sessionEvents()
    {
        // Reading the events moves the virtual clock, so a second call sees a later state. The
        // result is everything logged since the last clear, which is why tests with two halves
        // clear the log in between.
        loop().advance(0.5);
        Texts out;
        // rfind with position 0 is a prefix test: "stateChanged..." gives 0 and is left out, while
        // "started(Report,60)" gives npos and is kept.
        for (const std::string& e : log->session())
            if (e.rfind("stateChanged", 0) != 0)
                out.push_back(e);
        return out;
    }
};

// The members are filled by position in textsOf(). As they share one type, a changed order here
// would still compile and put texts under the wrong names.
struct PanelTexts {
    QString setUp, title, subtitle, informative, primary, secondary;
};

PanelTexts textsOf(const SessionEndedViewController& panel)
{
    // Copies the texts out, so the comparisons work on one reading of the panel rather than on its
    // live labels.
    return { panel.setUpName(), panel.titleTextField()->text(), panel.subTitleTextField()->text(),
        panel.informativeTextField()->text(), panel.primaryActionButton()->text(),
        panel.secondaryActionButton()->text() };
}

TEST_F(SessionEndedPanelTest, BreakOverWhateverTheSuggestionsSay)
{
    // The second pass turns the suggestions on. In break mode that must make no difference: the
    // informative text stays the fixed sentence and no hint takes its place.
    for (bool suggestions : { false, true }) {
        Settings::setSuggestBreakActivities(suggestions);
        session().mode = Mode::Break;
        SessionEndedViewController panel;
        const PanelTexts t = textsOf(panel);
        EXPECT_EQ(t.setUp, QStringLiteral("breakOver"));
        EXPECT_EQ(t.title, QStringLiteral("The break is over"));
        // This set-up shows the same sentence as title and as subtitle, so the two expectations
        // share their string.
        EXPECT_EQ(t.subtitle, QStringLiteral("The break is over"));
        EXPECT_EQ(t.informative,
            QStringLiteral("Use the buttons to start the work or to continue the break."));
        EXPECT_EQ(t.primary, QStringLiteral("Start Work"));
        EXPECT_EQ(t.secondary, QStringLiteral("Start Break"));
        EXPECT_FALSE(panel.messageIconView()->pixmap().isNull());
    }
}

TEST_F(SessionEndedPanelTest, SetUpFollowsTheCountAndTheRestFrequency)
{
    struct Case {
        RestFrequency frequency;
        int completed;
        const char* setUp;
        const char* title;
        const char* primary;
        const char* secondary;
    };
    // The rest is due once the count has reached the frequency, not just when it equals it. With
    // Four, 3 is too early, 4 is due and 5 is still due; a test by remainder would miss the last
    // one, as 5 % 4 is 1. None is not due even after 40 sessions, and One is due after a single
    // session.
    const Case cases[] = {
        { RestFrequency::Four, 4, "allSessionsOver", "All work sessions are over", "Start Rest",
            "Start Work" },
        { RestFrequency::Four, 5, "allSessionsOver", "All work sessions are over", "Start Rest",
            "Start Work" },
        { RestFrequency::Four, 3, "workEnded", "Work session ended", "Start Break", "Start Work" },
        { RestFrequency::None, 40, "workEnded", "Work session ended", "Start Break", "Start Work" },
        { RestFrequency::One, 1, "allSessionsOver", "All work sessions are over", "Start Rest",
            "Start Work" },
    };
    for (const Case& c : cases) {
        endWork(c.frequency, c.completed);
        SessionEndedViewController panel;
        const PanelTexts t = textsOf(panel);
        // The count is printed because the line of a failure in this loop does not tell which row
        // was running.
        EXPECT_EQ(t.setUp, QLatin1String(c.setUp)) << c.completed;
        EXPECT_EQ(t.title, QLatin1String(c.title));
        EXPECT_EQ(t.primary, QLatin1String(c.primary));
        EXPECT_EQ(t.secondary, QLatin1String(c.secondary));
    }
}

TEST_F(SessionEndedPanelTest, WithoutSuggestionsThePanelInvitesAndExplains)
{
    // The two halves sit on either side of the limit: 3 of 4 sessions invites to a break, 4 of 4
    // to the rest. The wording of both labels changes with it.
    endWork(RestFrequency::Four, 3);
    SessionEndedViewController worked;
    EXPECT_EQ(worked.subTitleTextField()->text(), QStringLiteral("Take a break!"));
    EXPECT_EQ(worked.informativeTextField()->text(),
        QStringLiteral("Use the buttons to start the break or to continue working."));

    endWork(RestFrequency::Four, 4);
    SessionEndedViewController rest;
    EXPECT_EQ(rest.subTitleTextField()->text(), QStringLiteral("Time to rest"));
    EXPECT_EQ(rest.informativeTextField()->text(),
        QStringLiteral("Use the buttons to start the rest or to continue working."));
}

TEST_F(SessionEndedPanelTest, WithoutSuggestionsNoHintFileIsRead)
{
    // A missing hint file ends the program, as the death test further down shows. The proof here
    // is therefore that both constructors return at all; the expectation at the end just confirms
    // that the second panel had reached the rest set-up.
    SessionEndedViewController::setHintsFolder(QStringLiteral("/nonexistent"));
    endWork(RestFrequency::Four, 3);
    SessionEndedViewController worked;
    endWork(RestFrequency::Four, 4);
    SessionEndedViewController rest;
    EXPECT_EQ(rest.setUpName(), QStringLiteral("allSessionsOver"));
}

TEST_F(SessionEndedPanelTest, WithSuggestionsThePanelShowsAHint)
{
    Settings::setSuggestBreakActivities(true);
    // The argument picks the file: false loads the break hints, true the rest hints. The panel's
    // choice is random, so the checks below ask whether its text is in the right list instead of
    // expecting one particular hint.
    const QStringList breakHints = SessionEndedViewController::loadHints(false);
    const QStringList restHints = SessionEndedViewController::loadHints(true);

    endWork(RestFrequency::Four, 3);
    SessionEndedViewController worked;
    EXPECT_EQ(worked.subTitleTextField()->text(), QStringLiteral("Small hint for the break:"));
    EXPECT_TRUE(breakHints.contains(worked.informativeTextField()->text()))
        << worked.informativeTextField()->text().toStdString();

    endWork(RestFrequency::Four, 4);
    SessionEndedViewController rest;
    EXPECT_EQ(rest.subTitleTextField()->text(), QStringLiteral("Enjoy your rest!"));
    EXPECT_TRUE(restHints.contains(rest.informativeTextField()->text()));
}

TEST_F(SessionEndedPanelTest, HintsArePickedAtRandom)
{
    Settings::setSuggestBreakActivities(true);
    // RestFrequency::None keeps the panel in the work-ended set-up, so all forty panels draw from
    // the break hints.
    endWork(RestFrequency::None, 1);
    QSet<QString> seen;
    for (int i = 0; i < 40; ++i) {
        SessionEndedViewController panel;
        seen.insert(panel.informativeTextField()->text());
    }
    // The test of the program's own hints asks for at least ten lines in a file. With ten
    // different, equally likely hints, 40 picks would show three or fewer of them with a chance
    // below one in 10^17, so a failure points to the picking and not to bad luck.
    EXPECT_GT(seen.size(), 3);
}

TEST_F(SessionEndedPanelTest, ItalianTexts)
{
    // The language has to be set before the panel is built, as the labels get their texts then.
    Localization::setLanguage(QStringLiteral("it"));
    Settings::setSuggestBreakActivities(true);
    endWork(RestFrequency::Four, 3);
    SessionEndedViewController panel;
    EXPECT_EQ(panel.titleTextField()->text(), QStringLiteral("Sessione di lavoro terminata"));
    EXPECT_EQ(panel.primaryActionButton()->text(), QStringLiteral("Inizia la pausa"));
    EXPECT_TRUE(SessionEndedViewController::loadHints(false).contains(
        panel.informativeTextField()->text()));
    // The check above reads its list through the same loadHints() as the panel, so it would also
    // pass if both had fallen back to English. Comparing the Italian list with the English one
    // rules that out.
    const QStringList italian = SessionEndedViewController::loadHints(false);
    Localization::setLanguage(QStringLiteral("en"));
    EXPECT_TRUE(italian != SessionEndedViewController::loadHints(false));
}

// --- Buttons ------------------------------------------------------------------------------------

TEST_F(SessionEndedPanelTest, BreakOverButtonsStartWorkOrABreakOnTheActiveTask)
{
    auto task = makeTask(QStringLiteral("Report"));
    manager->setActiveTask(task);
    session().mode = Mode::Break;

    auto panel = makeShownPanel();
    QTest::mouseClick(panel->primaryActionButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    // The number in a started event is the length in seconds: 60 for work and 600 for a break in
    // this fixture. Starting work from break mode also switches the mode, and that is logged
    // before the start.
    EXPECT_EQ(sessionEvents(), (Texts { "modeSwitched(work)", "started(Report,60)" }));

    // The first click left a session behind. It is stopped and given a second to wind down before
    // the mode is set by hand, and the log is cleared after that, so the events of the stop do not
    // count for the second button.
    work().stop();
    loop().advance(1);
    session().mode = Mode::Break;
    log->clear();
    panel = makeShownPanel();
    QTest::mouseClick(panel->secondaryActionButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    // The session is in break mode already, so another break starts without a modeSwitched event.
    EXPECT_EQ(sessionEvents(), Texts { "started(Report,600)" });
}

TEST_F(SessionEndedPanelTest, WorkEndedButtonsStartABreakOrWork)
{
    manager->setActiveTask(makeTask(QStringLiteral("Report")));
    endWork(RestFrequency::Four, 3);
    auto panel = makeShownPanel();
    QTest::mouseClick(panel->primaryActionButton(), Qt::LeftButton);
    EXPECT_EQ(sessionEvents(), (Texts { "modeSwitched(break)", "started(Report,600)" }));

    work().stop();
    loop().advance(1);
    // The first click switched the session to break mode. endWork() puts back both the mode and
    // the count before the second panel is built.
    endWork(RestFrequency::Four, 3);
    log->clear();
    panel = makeShownPanel();
    QTest::mouseClick(panel->secondaryActionButton(), Qt::LeftButton);
    EXPECT_EQ(sessionEvents(), Texts { "started(Report,60)" });
    // The same button resets the count when 4 of 4 sessions are done, as the next test shows. At 3
    // of 4 the progress towards the rest has to survive.
    EXPECT_EQ(set->sessionsCompleted, 3) << "the rest is not due";
}

TEST_F(SessionEndedPanelTest, StartRestResetsTheCountAndStartsNothing)
{
    manager->setActiveTask(makeTask(QStringLiteral("Report")));
    endWork(RestFrequency::Four, 4);
    auto panel = makeShownPanel();
    QTest::mouseClick(panel->primaryActionButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(set->sessionsCompleted, 0);
    EXPECT_EQ(sessionEvents(), Texts { "resetCompleted" });
    // Two more virtual seconds, on top of the half second in sessionEvents(), give a delayed start
    // time to show up. The rest has no countdown, so the session must still be idle.
    loop().advance(2);
    EXPECT_EQ(work().state(), State::idle);

    // The first half left the count at 0, so it has to be raised to 4 again to make the rest due.
    endWork(RestFrequency::Four, 4);
    log->clear();
    panel = makeShownPanel();
    QTest::mouseClick(panel->secondaryActionButton(), Qt::LeftButton);
    // Starting work when the rest was due sets the count back itself.
    EXPECT_EQ(sessionEvents(), (Texts { "resetCompleted", "started(Report,60)" }));
    EXPECT_EQ(set->sessionsCompleted, 0);
}

TEST_F(SessionEndedPanelTest, WithoutAnActiveTaskTheButtonsOnlyClose)
{
    // No task is made active here. The event list must be empty, so the button may not even switch
    // the mode to break before it finds that there is nothing to start.
    endWork(RestFrequency::Four, 3);
    auto panel = makeShownPanel();
    QTest::mouseClick(panel->primaryActionButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(sessionEvents().empty());
}

TEST_F(SessionEndedPanelTest, PauseAndCloseRunNoAction)
{
    manager->setActiveTask(makeTask(QStringLiteral("Report")));
    int runs = 0;
    for (int way = 0; way < 3; ++way) {
        auto panel = makeShownPanel();
        // The actions are swapped for counters after the panel was set up, so a way of closing
        // that runs either of them is counted. The counter lives outside the loop and adds up over
        // the pause button, closeAction() and Escape.
        panel->primaryAction = [&runs] { ++runs; };
        panel->secondaryAction = [&runs] { ++runs; };
        if (way == 0)
            QTest::mouseClick(panel->pauseButton(), Qt::LeftButton);
        else if (way == 1)
            panel->closeAction();
        else
            QTest::keyClick(panel.get(), Qt::Key_Escape);
        EXPECT_FALSE(panel->isVisible()) << way;
    }
    EXPECT_EQ(runs, 0);
    // An empty log also catches a way of closing that starts something without going through the
    // two replaced actions.
    EXPECT_TRUE(sessionEvents().empty());
}

TEST_F(SessionEndedPanelTest, ThePanelDoesNotFollowLaterSettingChanges)
{
    manager->setActiveTask(makeTask(QStringLiteral("Report")));
    endWork(RestFrequency::Four, 4);
    auto panel = makeShownPanel();
    // With None the rest would no longer be due, and a panel that looked again would offer a
    // break. Title and button must keep what was settled at construction, so the click resets the
    // count and logs no start.
    endWork(RestFrequency::None, 4);
    EXPECT_EQ(panel->titleTextField()->text(), QStringLiteral("All work sessions are over"));
    QTest::mouseClick(panel->primaryActionButton(), Qt::LeftButton);
    EXPECT_EQ(sessionEvents(), Texts { "resetCompleted" }) << "still the rest";
}

// The panel at the end of a real session, shown without a main window: the session's save
// does not wait for the answer.
TEST_F(SessionEndedPanelTest, AtTheEndOfASessionTheSaveDoesNotWaitForThePanel)
{
    // A panel from present() deletes itself, so it is watched through a QPointer, which turns null
    // when the panel goes.
    QPointer<SessionEndedViewController> shown;
    app.onPresentSessionEnded = [&shown] { shown = SessionEndedViewController::present(nullptr); };
    auto task = makeTask(QStringLiteral("Report"));
    manager->startWork(task);
    // The session starts half a second after startWork() and lasts 60 seconds, so 62 seconds carry
    // it past its end.
    run(62);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->setUpName(), QStringLiteral("workEnded"));
    // The panel is still open and unanswered at this point. No unsaved changes and one run in the
    // store show that the save did not wait for a button.
    EXPECT_FALSE(context().hasChanges()) << "saved while the panel waits";
    EXPECT_EQ(storedRuns(storePath()).size(), 1u);
    QTest::mouseClick(shown->primaryActionButton(), Qt::LeftButton);
    // The click just schedules the break: nothing has started before the virtual clock moves, and
    // exactly one break has started half a second later.
    EXPECT_EQ(log->count("started(Report,600)"), 0);
    loop().advance(0.5);
    EXPECT_EQ(log->count("started(Report,600)"), 1);
}

// --- Showing ------------------------------------------------------------------------------------

TEST_F(SessionEndedPanelTest, WithoutAMainWindowThePanelIsAWindowOfItsOwnThatBlocksNothing)
{
    QPointer<SessionEndedViewController> panel = SessionEndedViewController::present(nullptr);
    // Here already: the caller goes on (and saves) while the panel waits.
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowModality(), Qt::NonModal);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Session Ended"));
    EXPECT_EQ(panel->parentWidget(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QTest::mouseClick(panel->pauseButton(), Qt::LeftButton);
    // deleteLater() takes effect when control returns to an event loop, which does not happen
    // inside this test. The deferred deletions are delivered by hand; without this the pointer
    // would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull()) << "gone once closed";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SessionEndedPanelTest, WithAMainWindowThePanelStaysAboveItWithoutBlockingIt)
{
    QMainWindow mainWindow;
    mainWindow.show();
    QPointer<SessionEndedViewController> panel = SessionEndedViewController::present(&mainWindow);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isWindow());
    EXPECT_EQ(panel->windowModality(), Qt::NonModal);
    // Having a parent would normally make a widget part of that parent's surface. Together with
    // isWindow() this shows a separate window that belongs to the main window, which is what keeps
    // it above.
    EXPECT_EQ(panel->parentWidget(), &mainWindow);
    panel->closeAction();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
}

// --- Hints --------------------------------------------------------------------------------------

TEST(SessionEndedHints, LinesWithoutTheEmptyOnes)
{
    using P = SessionEndedViewController;
    // The text is split at "\n" and nothing but lines of length zero are dropped, so "a\n\nb\n"
    // gives two hints.
    EXPECT_EQ(P::hintLines(QStringLiteral("a\n\nb\n")),
        (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    // Lines are not trimmed: a line of two spaces counts as a hint, and a carriage return stays at
    // the end of its line.
    EXPECT_EQ(P::hintLines(QStringLiteral("  \nx\r\n")),
        (QStringList { QStringLiteral("  "), QStringLiteral("x\r") }));
    EXPECT_TRUE(P::hintLines(QStringLiteral("\n\n")).isEmpty());
    EXPECT_TRUE(P::hintLines(QString()).isEmpty());
}

TEST(SessionEndedHints, FilesByLanguageWithEnglishBehind)
{
    QTemporaryDir dir;
    // English gets both files and Italian just the one for the rest, so the break hints have to
    // fall back to English.
    writeFile(dir.filePath(QStringLiteral("en/HintsForBreak.txt")), "a\n\nb\n");
    writeFile(dir.filePath(QStringLiteral("en/HintsForRest.txt")), "rest\n");
    writeFile(dir.filePath(QStringLiteral("it/HintsForRest.txt")), "riposo\n");
    using P = SessionEndedViewController;
    Localization::setLanguage(QStringLiteral("en"));
    EXPECT_EQ(P::loadHints(false, dir.path()),
        (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(P::loadHints(true, dir.path()), QStringList { QStringLiteral("rest") });
    Localization::setLanguage(QStringLiteral("it"));
    EXPECT_EQ(P::loadHints(true, dir.path()), QStringList { QStringLiteral("riposo") });
    // There is no Italian break file, so the two lines "a" and "b" come from the English one.
    EXPECT_EQ(P::loadHints(false, dir.path()).size(), 2);
    // These tests have no fixture whose destructor would put the language back.
    Localization::setLanguage({});
}

TEST(SessionEndedHints, OurOwnHintsInBothLanguages)
{
    for (const char* language : { "en", "it" }) {
        Localization::setLanguage(QString::fromLatin1(language));
        for (bool rest : { false, true }) {
            const QStringList hints = SessionEndedViewController::loadHints(rest);
            // The lower limit also keeps the test of the random picks meaningful, as that one
            // needs a fair number of hints to choose from.
            EXPECT_GE(hints.size(), 10) << language << rest;
            for (const QString& hint : hints)
                EXPECT_FALSE(hint.trimmed().isEmpty());
        }
    }
    Localization::setLanguage({});
}

TEST(SessionEndedHintsDeathTest, MissingOrUnreadableHintsStopTheProgram)
{
    QTemporaryDir dir;
    // EXPECT_DEATH runs its statement in a child process, so the test itself goes on afterwards.
    // The folder is still empty here, which is the case of the missing file.
    EXPECT_DEATH(
        SessionEndedViewController::loadHints(false, dir.path()), "No hints in the bundle");
    // The byte e9 followed by a line break is not valid UTF-8. The file exists and can be opened,
    // yet it has to end the program with the same message as a missing one.
    writeFile(dir.filePath(QStringLiteral("en/HintsForBreak.txt")), "caf\xe9\n");
    EXPECT_DEATH(
        SessionEndedViewController::loadHints(false, dir.path()), "No hints in the bundle");
}

TEST_F(SessionEndedPanelTest, AHintFileWithoutLinesStopsThePanel)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("en/HintsForBreak.txt")), "\n\n");
    SessionEndedViewController::setHintsFolder(dir.path());
    Settings::setSuggestBreakActivities(true);
    endWork(RestFrequency::None, 1);
    // Loading a file of empty lines is no error and gives an empty list. It is the panel that
    // stops, because it has nothing to pick from.
    EXPECT_TRUE(SessionEndedViewController::loadHints(false).isEmpty());
    EXPECT_DEATH(SessionEndedViewController panel, "No hints in the bundle");
}

} // namespace

// --- Screenshots --------------------------------------------------------------------------------

namespace {

// Keeps the picture and checks that it shows every text of the panel where its label sits.
void saveArtefact(QWidget& widget, const QString& name)
{
    const QString path = artefactPath(name);
    // One grab serves for both the file and the check, so the saved picture is the one that was
    // judged.
    const QImage picture = widget.grab().toImage();
    ASSERT_TRUE(picture.save(path)) << path.toStdString();
    EXPECT_EQ(blankLabels(widget, picture), QStringList()) << name.toStdString();
}

} // namespace

TEST_F(SessionEndedPanelTest, ScreenshotsOfTheThreeSetUps)
{
    session().mode = Mode::Break;
    {
        auto panel = makeShownPanel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        saveArtefact(*panel, QStringLiteral("session_ended_break_over.png"));
    }
    // With the suggestions on this picture shows a hint. As the hint is random, the picture may
    // differ from run to run.
    Settings::setSuggestBreakActivities(true);
    endWork(RestFrequency::Four, 3);
    {
        auto panel = makeShownPanel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        saveArtefact(*panel, QStringLiteral("session_ended_work_ended.png"));
    }
    Settings::setSuggestBreakActivities(false);
    endWork(RestFrequency::Four, 4);
    {
        auto panel = makeShownPanel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        saveArtefact(*panel, QStringLiteral("session_ended_all_over.png"));
    }
}
