// The Session menu, the session settings window and the toolbar of the real main window: the
// commands' keys, titles and enabled states as the session goes, the same commands from
// another window and from the tray, one settings window at a time that writes the settings
// when it goes, and the toolbar's and the empty list's ways to add a task.
#include "test_ApplicationLaunchSupport.h"

#include "app/ControlToolbarItem.h"
#include "app/MainMenu.h"
#include "app/MainViewController.h"
#include "app/MainWindow.h"
#include "app/StatusItemTray.h"
#include "app/TaskSearchField.h"
#include "app/WindowController.h"
#include "app/WorkBreakCircles.h"
#include "desktop/ActionRouter.h"
#include "desktop/MenuBarModel.h"
#include "kit/PopUpButton.h"
#include "platform/Localization.h"
#include "store/Settings.h"
#include "store/TavrinRun.h"
#include "timer/TavrinSession.h"
#include "timer/TavrinSet.h"
#include "timerui/SessionSettingsViewController.h"
#include "timerui/TavrinButton.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using namespace MainMenu;

// A command of the session and the key it is expected to have.
struct SessionCommand {
    QString selector;
    QKeySequence shortcut;
};

// Built at the first call, so it does not depend on the order in which the globals of different
// source files are initialized. The command that opens the settings is left out, since it belongs
// to another menu.
const std::vector<SessionCommand>& sessionCommands()
{
    static const std::vector<SessionCommand> commands {
        { Command::startOrPauseSession, Shortcut::startOrPauseSession },
        { Command::pauseSession, Shortcut::pauseSession },
        { Command::stopSession, Shortcut::stopSession },
        { Command::modeButtonPressed, Shortcut::modeButtonPressed },
        { Command::resetSessions, Shortcut::resetSessions },
    };
    return commands;
}

// Runs the commands against the real main window, shown, active and with the focus in the task
// list. The engine moves on only as the test's clock is advanced, so the states between two steps
// can be checked exactly.
class SessionMenuTest : public AppTest {
protected:
    void SetUp() override
    {
        // The tests compare English titles, so the language is fixed before launch() builds the
        // menus.
        Localization::setLanguage(QStringLiteral("en"));
        launch();
        list = openMainList();
        window()->show();
        window()->activateWindow();
        // The window system activates a window in its own time, and focus and key events depend on
        // it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window()));
        list->tasksTableView()->setFocus();
        QApplication::processEvents();
    }
    // The language is shared by the whole process and would otherwise reach the tests that follow.
    void TearDown() override { Localization::setLanguage(QString()); }

    MainWindow* window() { return app->windowController()->window(); }
    QAction* action(const QString& selector) { return app->router().action(selector); }
    // Validates on each call, so the answer belongs to the session's present state and not to the
    // last time a menu was opened.
    bool enabled(const QString& selector) { return app->router().validate(action(selector)); }
    QString title(const QString& selector)
    {
        // Validation also renames the item, for instance from "Start Work" to "Pause Work", so it
        // has to come before the text is read.
        app->router().validate(action(selector));
        return action(selector)->text();
    }
    TavrinSession& session() { return *TavrinManager::shared().tavrinSet()->session; }
    TavrinWork::State state() { return TavrinManager::shared().state(); }
    std::shared_ptr<TavrinTask> activeTask(const QString& name)
    {
        auto task = makeTask(name, 0);
        TavrinManager::shared().activate(task);
        // Lets the work queued by the activation finish before the test looks at the commands.
        clock.loop.drain();
        return task;
    }
    // A command as its menu item sends it, then the session's next steps.
    void trigger(const QString& selector, double seconds = 1)
    {
        action(selector)->trigger();
        // The time passes after the command, so `seconds` is how long the session stays in the
        // state the command led to. Zero suits commands that only open a window.
        clock.loop.advance(seconds);
        clock.loop.drain();
    }
    // Null when no settings window is open.
    SessionSettingsViewController* settingsWindow()
    {
        return qobject_cast<SessionSettingsViewController*>(app->sessionSettingsWindow());
    }
    int shownSettingsWindows()
    {
        int shown = 0;
        // Hidden windows are in this list too, so visibility is checked as well; each match adds
        // 1.
        for (QWidget* w : QApplication::topLevelWidgets())
            shown += qobject_cast<SessionSettingsViewController*>(w) && w->isVisible();
        return shown;
    }

    MainViewController* list = nullptr;
};

TEST_F(SessionMenuTest, TheSessionMenuHoldsTheSessionCommandsWithKeysOfTheirOwn)
{
    const MenuEntry* menu = nullptr;
    for (const MenuEntry& e : app->menus().menus()) {
        if (e.title == localized("&Session"))
            menu = &e;
    }
    ASSERT_NE(menu, nullptr);
    QStringList selectors;
    for (const MenuEntry& e : menu->children) {
        // Entries of other kinds, such as separators, are left out of the comparison.
        if (e.kind == MenuEntry::Kind::Command)
            selectors << e.selector;
    }
    EXPECT_EQ(selectors,
        (QStringList { Command::startOrPauseSession, Command::pauseSession, Command::stopSession,
            Command::modeButtonPressed, Command::resetSessions }));
    // The session settings sit in the program's menu, beside the preferences.
    QStringList first;
    // Here the entries are taken whatever their kind, so index 1 is the true second place in the
    // menu.
    for (const MenuEntry& e : app->menus().menus().front().children)
        first << e.selector;
    EXPECT_EQ(first.indexOf(Command::showSessionSettings), 1);

    // Every key acts in every window and belongs to one command only.
    std::vector<SessionCommand> keyed = sessionCommands();
    keyed.push_back({ Command::showSessionSettings, Shortcut::showSessionSettings });
    for (const SessionCommand& c : keyed) {
        QAction* item = action(c.selector);
        ASSERT_NE(item, nullptr) << qPrintable(c.selector);
        EXPECT_EQ(item->shortcut(), c.shortcut) << qPrintable(c.selector);
        // With this context the key works whichever window of the program is active.
        EXPECT_EQ(item->shortcutContext(), Qt::ApplicationShortcut);
        // Qt triggers neither action when two of them claim the same key. The search covers all
        // the shortcuts of an action, not just its first.
        for (QAction* other : app->router().actions()) {
            if (other == item)
                continue;
            EXPECT_FALSE(other->shortcuts().contains(c.shortcut))
                << qPrintable(c.selector) << " shares its key with "
                << qPrintable(ActionRouter::selectorOf(other));
        }
    }
}

TEST_F(SessionMenuTest, NoTextFieldTakesTheSessionKeys)
{
    QLineEdit line(window());
    QComboBox combo(window());
    // Without this the combo box has no line edit to test.
    combo.setEditable(true);
    for (QWidget* field :
        { static_cast<QWidget*>(&line), static_cast<QWidget*>(combo.lineEdit()) }) {
        for (const SessionCommand& c : sessionCommands()) {
            const QKeyCombination key = c.shortcut[0];
            // Qt sends this event to the focused widget before it looks for a shortcut. A widget
            // that accepts it gets the key as ordinary typing and the shortcut does not fire, so
            // each field has to leave it unaccepted.
            QKeyEvent override(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers());
            QApplication::sendEvent(field, &override);
            EXPECT_FALSE(override.isAccepted()) << qPrintable(c.shortcut.toString());
        }
    }
    // In the real search field the key starts the session.
    activeTask(QStringLiteral("Typing"));
    QWidget* search = list->searchField();
    search->setFocus();
    // Sent as a key press and not through the action, so the shortcut itself has to start the
    // session.
    QTest::keyClick(search, Qt::Key_Return, Qt::ControlModifier);
    clock.loop.advance(1);
    clock.loop.drain();
    EXPECT_EQ(state(), TavrinWork::State::running);
    // The session starts without taking the user out of the field being typed in.
    EXPECT_TRUE(search->hasFocus());
}

TEST_F(SessionMenuTest, TheCommandsFollowTheSessionAsTheCirclesDo)
{
    using State = TavrinWork::State;
    // No task: nothing to start, pause or stop; the mode switches all the same.
    EXPECT_FALSE(enabled(Command::startOrPauseSession));
    EXPECT_FALSE(enabled(Command::pauseSession));
    EXPECT_FALSE(enabled(Command::stopSession));
    EXPECT_FALSE(enabled(Command::resetSessions));
    EXPECT_TRUE(enabled(Command::modeButtonPressed));
    EXPECT_EQ(title(Command::modeButtonPressed), QStringLiteral("Switch to Break"));

    auto task = activeTask(QStringLiteral("Report"));
    // An active task is what makes the start available.
    EXPECT_TRUE(enabled(Command::startOrPauseSession));
    EXPECT_EQ(title(Command::startOrPauseSession), QStringLiteral("Start Work"));

    // A command with the state and the start command's title expected after it.
    struct Step {
        QString command;
        State state;
        QString startOrPauseTitle;
    };
    // The same command starts, pauses and resumes in turn. The separate pause command leads to the
    // same paused state, from which the start command resumes. The stop is chosen while running
    // and brings back the first title.
    const Step steps[] = {
        { Command::startOrPauseSession, State::running, QStringLiteral("Pause Work") },
        { Command::startOrPauseSession, State::paused, QStringLiteral("Resume Work") },
        { Command::startOrPauseSession, State::running, QStringLiteral("Pause Work") },
        { Command::pauseSession, State::paused, QStringLiteral("Resume Work") },
        { Command::startOrPauseSession, State::running, QStringLiteral("Pause Work") },
        { Command::stopSession, State::idle, QStringLiteral("Start Work") },
    };
    for (const Step& step : steps) {
        // Triggering a disabled action does nothing, so without this check a wrong enabled state
        // would show up as a wrong session state.
        ASSERT_TRUE(enabled(step.command)) << qPrintable(step.command);
        // Long enough for the run to count when it ends.
        trigger(step.command, 70);
        EXPECT_EQ(state(), step.state) << qPrintable(step.command);
        EXPECT_EQ(title(Command::startOrPauseSession), step.startOrPauseTitle);
        // Pausing needs a running session, while stopping is possible from running and from
        // paused.
        EXPECT_EQ(enabled(Command::pauseSession), step.state == State::running);
        EXPECT_EQ(enabled(Command::stopSession), step.state != State::idle);
    }
    // One run, recorded on the active task and closed by the stop.
    ASSERT_EQ(task->sessions().size(), 1u);
    // Pauses do not split the run: three running stretches of 70 seconds still leave one entry on
    // the task.
    EXPECT_FALSE(task->sessions().front()->isRunning());

    // The mode switch names the other kind, and the start follows it.
    trigger(Command::modeButtonPressed);
    // Switching the mode leaves the engine idle; the break begins only with the next start
    // command.
    EXPECT_EQ(session().mode, Mode::Break);
    EXPECT_EQ(title(Command::modeButtonPressed), QStringLiteral("Switch to Work"));
    EXPECT_EQ(title(Command::startOrPauseSession), QStringLiteral("Start Break"));
    trigger(Command::startOrPauseSession);
    EXPECT_EQ(state(), State::running);
    EXPECT_EQ(title(Command::startOrPauseSession), QStringLiteral("Pause Break"));

    // The reset of the completed sessions is there while the engine has started.
    TavrinManager::shared().tavrinSet()->sessionsCompleted = 3;
    // At the top of this test, with the engine idle, the same command was disabled. The count was
    // set to 3 by hand so that the reset has something to clear.
    ASSERT_TRUE(enabled(Command::resetSessions));
    trigger(Command::resetSessions);
    EXPECT_EQ(TavrinManager::shared().tavrinSet()->sessionsCompleted, 0);
}

TEST_F(SessionMenuTest, FromAnotherWindowAndFromTheTrayTheCommandsStillReachTheSession)
{
    activeTask(QStringLiteral("Elsewhere"));
    action(Command::showSessionSettings)->trigger();
    QWidget* settings = settingsWindow();
    ASSERT_NE(settings, nullptr);
    QApplication::setActiveWindow(settings);
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    // Makes sure that the command starts its way from the settings window; otherwise the test
    // would only repeat the main window's case.
    ASSERT_EQ(app->router().chainStart()->window(), settings);
    ASSERT_TRUE(enabled(Command::startOrPauseSession));
    trigger(Command::startOrPauseSession);
    EXPECT_EQ(state(), TavrinWork::State::running);

    // The tray's menu: the time line, then start or pause and stop, then the rest.
    StatusItemTray* tray = app->statusItemTray();
    ASSERT_NE(tray, nullptr);
    QList<QAction*> items = tray->menu()->actions();
    // Looks for the very action that the router holds, not for an item with the same title. If it
    // is missing the index is -1, which the next check rejects too.
    const int at = int(items.indexOf(action(Command::startOrPauseSession)));
    ASSERT_GT(at, items.indexOf(tray->titleAction()));
    // value() gives null past the end of the list, so a missing item fails the check instead of
    // reading out of range.
    EXPECT_EQ(items.value(at + 1), action(Command::stopSession));
    EXPECT_LT(at, items.indexOf(tray->showTasksAction()));
    EXPECT_EQ(tray->sessionActions().size(), 2);

    // With every window closed the tray's items still act.
    settings->close();
    // Now no window is left from which a command could start its way, and the tray has to reach
    // the session without one.
    window()->close();
    QApplication::processEvents();
    // Emitted by hand because the menu is not really opened; the signal is the cue to bring its
    // items up to date.
    emit tray->menu()->aboutToShow();
    // Read straight from the action. The title() helper would validate it first and hide a tray
    // menu that had not been refreshed.
    EXPECT_EQ(action(Command::startOrPauseSession)->text(), QStringLiteral("Pause Work"));
    ASSERT_TRUE(action(Command::stopSession)->isEnabled());
    trigger(Command::stopSession);
    EXPECT_EQ(state(), TavrinWork::State::idle);
}

TEST_F(SessionMenuTest, TheSessionSettingsOpenInOneWindowThatWritesThemWhenItCloses)
{
    trigger(Command::showSessionSettings, 0);
    SessionSettingsViewController* panel = settingsWindow();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isWindow());
    // Not modal, so the main window can still be used while the settings are open.
    EXPECT_FALSE(panel->isModal());
    EXPECT_EQ(panel->windowTitle(), localized("options_title"));
    // A second command brings the same window forward.
    trigger(Command::showSessionSettings, 0);
    // The same pointer together with a count of one shows that no second panel was made, not even
    // behind the first.
    EXPECT_EQ(settingsWindow(), panel);
    EXPECT_EQ(shownSettingsWindows(), 1);

    // One minute of work, taken at once by the circle.
    PopUpButton* work = panel->workDurationPopup();
    // Asserted, because the line below chooses by position and index 0 has to be the one-minute
    // entry.
    ASSERT_EQ(work->findText(QStringLiteral("1 min")), 0);
    work->choose(0);
    EXPECT_EQ(session().workDuration, 60);
    EXPECT_EQ(list->circles()->workButton()->duration(), 60);
    // The manager's live session already has 60 seconds, while Settings::tavrinSet() still gives
    // the stored value.
    EXPECT_NE(Settings::tavrinSet()->session->workDuration, 60) << "written only when it goes";

    QTest::mouseClick(panel->okButton(), Qt::LeftButton);
    QApplication::processEvents();
    // processEvents() does not by itself carry out a deleteLater() here, since no outer event loop
    // is running. The deletion is sent explicitly so that the panel is gone before
    // settingsWindow() is asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(settingsWindow(), nullptr);
    EXPECT_EQ(shownSettingsWindows(), 0);
    // Closing the panel is what wrote the 60 seconds.
    EXPECT_EQ(Settings::tavrinSet()->session->workDuration, 60);

    // Each showing is a new panel.
    trigger(Command::showSessionSettings, 0);
    ASSERT_NE(settingsWindow(), nullptr);
    // The new panel shows the chosen value. It is not compared with `panel`, whose object is
    // deleted and whose address may be used again.
    EXPECT_EQ(settingsWindow()->workDurationPopup()->currentText(), QStringLiteral("1 min"));
}

TEST_F(SessionMenuTest, TheToolbarAndTheEmptyListAddTasksAndOpenTheSettings)
{
    WindowController& controller = *app->windowController();
    // No task exists yet, so the message for the empty list is showing.
    EXPECT_TRUE(list->welcomeMessageView()->isVisible());
    // The empty list's "Add a task" is a link that adds one.
    auto* text
        = list->welcomeMessageView()->findChild<QLabel*>(QStringLiteral("welcomeMessageText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains(QStringLiteral("<a href")));
    // The link has to be reachable with the keyboard and not with the mouse alone.
    EXPECT_TRUE(text->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
    // Emits the label's signal directly, which spares the test from finding the link's place on
    // the screen.
    emit text->linkActivated(QStringLiteral("addTask"));
    clock.loop.drain();
    EXPECT_EQ(TavrinManager::shared().tasks().size(), 1u);
    // The first task takes the message away.
    EXPECT_FALSE(list->welcomeMessageView()->isVisible());

    // The toolbar's "+" adds the next one.
    ControlToolbarItem* add = controller.toolbarItem(WindowController::newTaskItemIdentifier());
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->action(), Command::addTask);
    EXPECT_EQ(add->label(), QStringLiteral("New Task"));
    auto* plus = qobject_cast<QToolButton*>(add->view());
    ASSERT_NE(plus, nullptr);
    // A click on a disabled button would do nothing, and the task count below would then fail for
    // a less obvious reason.
    EXPECT_TRUE(plus->isEnabled());
    // Compared in the platform's own spelling of the key, since that is the form the tooltip uses.
    EXPECT_TRUE(plus->toolTip().contains(
        QKeySequence(Shortcut::addTask).toString(QKeySequence::NativeText)));
    QTest::mouseClick(plus, Qt::LeftButton);
    clock.loop.drain();
    // Together with the task from the link this makes two, so one click added exactly one.
    EXPECT_EQ(TavrinManager::shared().tasks().size(), 2u);

    // Its Session Settings button opens the window.
    ControlToolbarItem* settings
        = controller.toolbarItem(WindowController::sessionSettingsItemIdentifier());
    ASSERT_NE(settings, nullptr);
    // The item also has a menu form, whose text has to name the command in words.
    ASSERT_NE(settings->menuFormRepresentation(), nullptr);
    EXPECT_EQ(settings->menuFormRepresentation()->text(), QStringLiteral("Session Settings"));
    QTest::mouseClick(qobject_cast<QToolButton*>(settings->view()), Qt::LeftButton);
    EXPECT_NE(settingsWindow(), nullptr);
    // One click opens one window, as the menu command does.
    EXPECT_EQ(shownSettingsWindows(), 1);
}

} // namespace
