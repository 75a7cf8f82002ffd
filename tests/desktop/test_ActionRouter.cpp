/*
 * Sends commands, named by selector strings, along a chain of responders and checks who performs
 * them. The chain starts at a widget, climbs through its parents and their attached controllers,
 * and ends with the application's responders; the nearest link that knows the command decides.
 * Most tests register handlers on CommandHandlers objects, send a selector or press a key, and
 * read a log or counter. Validators set the enabled and checked state of the shared actions, and
 * the tests cover when that state is refreshed: on request, before a menu shows, on a focus change
 * and at a key press. Tests with real focus first wait until the window is active.
 */
#include "desktop/ActionRouter.h"
#include "desktop/CommandHandlers.h"
#include "desktop/MenuBarModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {
// A widget that is itself a link of the chain.
class ResponderWidget : public QWidget, public CommandHandlers {
public:
    using QWidget::QWidget;
};

// Records which link performed what.
struct Log {
    // In the order of performing. Comparing the whole list also catches a second link that
    // performed the same command.
    std::vector<QString> entries;
    CommandHandlers::Perform note(const QString& who)
    {
        // The handler has its own copy of the name but points back to this log, so the log must
        // stay where it is for as long as the handler can be called.
        return [this, who](QObject*) { entries.push_back(who); };
    }
};

// Builds a window holding a panel, which holds a field and a button. The panel is a link itself
// and has a controller attached, the plain window has only a controller, and two more links stand
// at the application level. That gives five places where a command can be handled.
class ActionRouterTest : public ::testing::Test {
protected:
    ActionRouterTest()
    {
        window.resize(300, 200);
        auto* layout = new QVBoxLayout(&window);
        panel = new ResponderWidget(&window);
        auto* panelLayout = new QVBoxLayout(panel);
        field = new QLineEdit(panel);
        button = new QPushButton(QStringLiteral("B"), panel);
        panelLayout->addWidget(field);
        panelLayout->addWidget(button);
        layout->addWidget(panel);
        CommandResponder::attach(&window, &windowController);
        CommandResponder::attach(panel, &panelController);
        // The order of the list is the order of the search, so application is asked before
        // delegate.
        router.setApplicationResponders({ &application, &delegate });
    }

    ActionRouter router;
    QWidget window;
    ResponderWidget* panel = nullptr;
    QLineEdit* field = nullptr;
    QPushButton* button = nullptr;
    CommandHandlers windowController;
    CommandHandlers panelController;
    CommandHandlers application;
    CommandHandlers delegate;
    Log log;
};

TEST_F(ActionRouterTest, ChainRunsFromTheWidgetUpThroughControllersToTheApplication)
{
    // The button and the window are plain widgets and add no link of their own. A widget that is a
    // link comes before the controller attached to it.
    const std::vector<CommandResponder*> expected
        = { panel, &panelController, &windowController, &application, &delegate };
    EXPECT_EQ(router.responderChain(button), expected);
}

TEST_F(ActionRouterTest, FirstHandlerAlongTheChainPerformsTheCommand)
{
    // handlers lists the links that get the command, and performer is the name that the nearest of
    // them writes to the log.
    struct Case {
        const char* name;
        std::vector<CommandHandlers*> handlers;
        QString performer;
    };
    // Each case registers the command on some links; the nearest to the focus must win.
    const std::vector<Case> cases = {
        { "widget", { panel, &windowController, &delegate }, QStringLiteral("widget") },
        { "view controller", { &panelController, &windowController },
            QStringLiteral("view controller") },
        { "window controller", { &windowController, &delegate },
            QStringLiteral("window controller") },
        { "application", { &application, &delegate }, QStringLiteral("application") },
        { "delegate", { &delegate }, QStringLiteral("delegate") },
    };
    // Gives the name each link logs under, and also serves as the list of links to clear between
    // cases.
    const std::map<CommandHandlers*, QString> names = {
        { panel, QStringLiteral("widget") },
        { &panelController, QStringLiteral("view controller") },
        { &windowController, QStringLiteral("window controller") },
        { &application, QStringLiteral("application") },
        { &delegate, QStringLiteral("delegate") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.entries.clear();
        // Links keep their handlers from one case to the next. Without the removal the panel from
        // the first case would still win in the second, being nearer to the button.
        for (auto& [h, _] : names)
            h->remove(QStringLiteral("pauseSession:"));
        for (CommandHandlers* h : c.handlers)
            h->on(QStringLiteral("pauseSession:"), log.note(names.at(h)));
        EXPECT_TRUE(router.send(QStringLiteral("pauseSession:"), nullptr, button));
        EXPECT_EQ(log.entries, std::vector<QString> { c.performer });
    }
}

TEST_F(ActionRouterTest, CommandNobodyHandlesIsGreyedAndDoesNothing)
{
    window.show();
    QAction* action = router.addCommand({ QStringLiteral("export:"), QStringLiteral("Export…") });
    // The action is already greyed when it is added, with no handler on the chain.
    EXPECT_FALSE(action->isEnabled());
    EXPECT_FALSE(router.send(QStringLiteral("export:"), action, button));

    delegate.on(QStringLiteral("export:"), log.note(QStringLiteral("delegate")));
    // The handler came after the action, and validate() looks along the chain again. It returns
    // the same answer that it puts on the action.
    EXPECT_TRUE(router.validate(action));
    EXPECT_TRUE(action->isEnabled());
}

TEST_F(ActionRouterTest, ValidatorDisablesChecksAndBlocksThePerform)
{
    bool running = false;
    bool shown = true;
    // The validator reads running by reference, so changing the local variable changes its next
    // answer without registering the command again.
    windowController.on(QStringLiteral("pauseSession:"), log.note(QStringLiteral("pause")),
        [&](QAction*) { return std::optional<bool>(running); });
    windowController.on(
        QStringLiteral("toggleStatusItem:"), log.note(QStringLiteral("toggle")), [&](QAction* a) {
            // A validator can be asked with no action, since a command can be sent with none, so
            // the check mark is set only when there is one to set it on.
            if (a)
                a->setChecked(shown);
            // An empty answer leaves the enabled state to the router, which enables the action
            // because a handler was found. This validator is there for the check mark alone.
            return std::optional<bool>();
        });
    QAction* pause
        = router.addCommand({ QStringLiteral("pauseSession:"), QStringLiteral("Pause") });
    MenuCommand toggleSpec { QStringLiteral("toggleStatusItem:"), QStringLiteral("Status Item") };
    toggleSpec.checkable = true;
    QAction* toggle = router.addCommand(toggleSpec);

    // The start of the chain is what has the focus; here nothing has, so send explicitly.
    EXPECT_FALSE(router.send(QStringLiteral("pauseSession:"), pause, button));
    // The false from send() is not just a report: the handler was not called while its validator
    // said no.
    EXPECT_TRUE(log.entries.empty());
    running = true;
    EXPECT_TRUE(router.send(QStringLiteral("pauseSession:"), pause, button));
    EXPECT_EQ(log.entries, std::vector<QString> { QStringLiteral("pause") });

    // Validation from the focus: attach the window controller to the application level too.
    router.setApplicationResponders({ &windowController });
    running = false;
    router.validateAll();
    EXPECT_FALSE(pause->isEnabled());
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_TRUE(toggle->isChecked());
    shown = false;
    router.validate(toggle);
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(ActionRouterTest, TagsAreTheActionDataAndTellCommandsOfOneSelectorApart)
{
    // Starts at -1, so a handler that was not called cannot be mistaken for one that received tag
    // 0.
    int shownPane = -1;
    delegate.on(QStringLiteral("showPreferences:"),
        [&](QObject* sender) { shownPane = ActionRouter::tagOf(qobject_cast<QAction*>(sender)); });
    MenuCommand general { QStringLiteral("showPreferences:"), QStringLiteral("General") };
    MenuCommand timer { QStringLiteral("showPreferences:"), QStringLiteral("Timer") };
    timer.tag = 2;
    QAction* a0 = router.addCommand(general);
    QAction* a2 = router.addCommand(timer);
    EXPECT_NE(a0, a2);
    // Selector and tag together find an action, so two menu items can share one selector and one
    // handler.
    EXPECT_EQ(router.action(QStringLiteral("showPreferences:"), 2), a2);
    EXPECT_EQ(ActionRouter::tagOf(a2), 2);
    // Triggering passes the action itself as the sender, and that is how the shared handler learns
    // the tag: here it must read 2.
    a2->trigger();
    EXPECT_EQ(shownPane, 2);
}

TEST_F(ActionRouterTest, StandardCommandsGetThePlatformShortcuts)
{
    // Each selector is paired with Qt's standard key. The key sequence Qt builds from it is empty
    // on a platform that has no binding for it.
    const std::pair<QString, QKeySequence::StandardKey> table[] = {
        { ActionRouter::saveCommand(), QKeySequence::Save },
        { ActionRouter::quitCommand(), QKeySequence::Quit },
        { ActionRouter::undoCommand(), QKeySequence::Undo },
        { ActionRouter::redoCommand(), QKeySequence::Redo },
    };
    for (const auto& [selector, key] : table) {
        SCOPED_TRACE(selector.toStdString());
        QAction* action = router.addCommand({ selector, selector });
        // Required even where the platform has no binding, so these four commands can be reached
        // from the keyboard in either case.
        EXPECT_FALSE(action->shortcut().isEmpty());
        // The platform's own binding wherever it has one.
        if (!QKeySequence(key).isEmpty()) {
            // Looks through all the shortcuts and not just the first, because a platform may bind
            // several keys to one standard command.
            EXPECT_TRUE(action->shortcuts().contains(QKeySequence(key)));
        }
    }
    // Quit has no binding on some platforms (this one among them): Ctrl+Q stands in.
    EXPECT_TRUE(router.action(ActionRouter::quitCommand())
                    ->shortcuts()
                    .contains(QKeySequence(QStringLiteral("Ctrl+Q"))));
    EXPECT_EQ(router.action(ActionRouter::saveCommand())->shortcut(),
        QKeySequence(QStringLiteral("Ctrl+S")));
    MenuCommand own { QStringLiteral("addTask:"), QStringLiteral("Add"), 0,
        QKeySequence(QStringLiteral("Ctrl+N")) };
    // A shortcut given in the command is used as it is. A command with neither its own shortcut
    // nor a standard selector stays without one, as the next check shows.
    EXPECT_EQ(router.addCommand(own)->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_TRUE(router.addCommand({ QStringLiteral("other:"), QStringLiteral("Other") })
                    ->shortcut()
                    .isEmpty());
}

TEST_F(ActionRouterTest, OneActionServesTheMenuBarsOfEveryWindow)
{
    QAction* save = router.addCommand({ ActionRouter::saveCommand(), QStringLiteral("Save") });
    QMenuBar first;
    QMenuBar second;
    first.addMenu(QStringLiteral("File"))->addAction(save);
    second.addMenu(QStringLiteral("File"))->addAction(save);
    // Compares pointers: both bars hold the same action object, so enabling or checking it once
    // shows in every menu that contains it.
    EXPECT_EQ(first.actions().first()->menu()->actions().first(),
        second.actions().first()->menu()->actions().first());
}

TEST_F(ActionRouterTest, TargetedCommandSkipsTheChain)
{
    // The panel's controller knows the command and is near the focus, yet it must not be asked,
    // because the command names its own target.
    panelController.on(QStringLiteral("resetTaskDescriptions"), log.note(QStringLiteral("panel")));
    MenuCommand spec { QStringLiteral("resetTaskDescriptions"), QStringLiteral("Reset") };
    spec.target = &delegate;
    QAction* action = router.addCommand(spec);
    // Greyed although the panel could perform it: only the target counts, and the target has no
    // handler yet.
    EXPECT_FALSE(action->isEnabled());
    delegate.on(QStringLiteral("resetTaskDescriptions"), log.note(QStringLiteral("delegate")));
    router.validate(action);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    EXPECT_EQ(log.entries, std::vector<QString> { QStringLiteral("delegate") });
}

TEST_F(ActionRouterTest, DestroyedRespondersLeaveTheChain)
{
    // Held by pointers so that they can be destroyed in the middle of the test, while the window
    // and the router live on.
    auto controller = std::make_unique<CommandHandlers>();
    auto appLevel = std::make_unique<CommandHandlers>();
    controller->on(QStringLiteral("a:"), [](QObject*) {});
    appLevel->on(QStringLiteral("b:"), [](QObject*) {});
    // Takes the place of the controller attached in the fixture. That is why the chain has only
    // two links left once this one is gone.
    CommandResponder::attach(&window, controller.get());
    router.setApplicationResponders({ appLevel.get() });
    EXPECT_TRUE(router.canHandle(QStringLiteral("a:"), button));
    EXPECT_TRUE(router.canHandle(QStringLiteral("b:"), button));
    // Nothing is detached by hand. Destroying a responder has to be enough to take it off its
    // widget and out of the application's list.
    controller.reset();
    appLevel.reset();
    EXPECT_FALSE(router.canHandle(QStringLiteral("a:"), button));
    EXPECT_FALSE(router.canHandle(QStringLiteral("b:"), button));
    EXPECT_TRUE(router.responderChain(button).size() == 2); // the panel and its controller

    // A widget that goes takes its attachment along.
    auto* extra = new QWidget(&window);
    CommandHandlers extraController;
    CommandResponder::attach(extra, &extraController);
    delete extra;
    EXPECT_EQ(CommandResponder::attached(extra), nullptr);
}

TEST_F(ActionRouterTest, SheetDoesNotPassCommandsToTheWindowUnderIt)
{
    QDialog sheet(&window);
    QPushButton inside(&sheet);
    CommandHandlers sheetController;
    CommandResponder::attach(&sheet, &sheetController);
    // The sheet is a child of the window, but the chain stops at the dialog and goes straight to
    // the application level. The window's controller is missing from the list, so a command cannot
    // act on the window behind an open sheet.
    const std::vector<CommandResponder*> expected = { &sheetController, &application, &delegate };
    EXPECT_EQ(router.responderChain(&inside), expected);
}

TEST_F(ActionRouterTest, TextFieldAnswersEditCommandsAndLeavesUndoWithoutHistoryToTheWindow)
{
    // The window offers both undo and copy, so the log shows which of the two the field lets
    // through to it.
    windowController.on(ActionRouter::undoCommand(), log.note(QStringLiteral("window undo")));
    windowController.on(QStringLiteral("copy:"), log.note(QStringLiteral("window copy")));

    // No history in the field: undo goes on to the window's undo.
    EXPECT_TRUE(router.send(ActionRouter::undoCommand(), nullptr, field));
    EXPECT_EQ(log.entries, std::vector<QString> { QStringLiteral("window undo") });

    // Copy without a selection is the field's, and disabled.
    field->setText(QStringLiteral("hello"));
    // A link that knows the command but refuses it ends the search. The window's copy handler is
    // therefore not called, although it would have been willing.
    EXPECT_FALSE(router.send(QStringLiteral("copy:"), nullptr, field));
    field->selectAll();
    EXPECT_TRUE(router.send(QStringLiteral("copy:"), nullptr, field));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello"));

    // Typed text is the field's own history.
    field->clear();
    field->setFocus();
    // The text is typed key by key because typing fills the undo history, whereas setText() clears
    // it.
    QTest::keyClicks(field, QStringLiteral("abc"));
    ASSERT_TRUE(field->isUndoAvailable());
    EXPECT_TRUE(router.send(ActionRouter::undoCommand(), nullptr, field));
    EXPECT_EQ(field->text(), QString());
    // Still the single entry from the first undo: neither the copies nor the second undo reached
    // the window.
    EXPECT_EQ(log.entries.size(), 1u);
}

TEST_F(ActionRouterTest, MenuValidatesItsCommandsBeforeItShows)
{
    bool available = false;
    delegate.on(QStringLiteral("export:"), log.note(QStringLiteral("export")),
        [&](QAction*) { return std::optional<bool>(available); });
    QAction* action = router.addCommand({ QStringLiteral("export:"), QStringLiteral("Export") });
    QMenu menu;
    QMenu* sub = menu.addMenu(QStringLiteral("More"));
    sub->addAction(action);
    // Only the top menu is handed over. Its submenu is picked up when the top menu is about to
    // show, so the two signals below must come in that order.
    router.watchMenu(&menu);
    EXPECT_FALSE(action->isEnabled());
    available = true;
    // The signals are sent by hand, so the test needs no popup on the screen.
    emit menu.aboutToShow(); // watches the submenu
    emit sub->aboutToShow();
    EXPECT_TRUE(action->isEnabled());
}

TEST_F(ActionRouterTest, ShortcutActsOnTheStateOfTheMomentNotOfTheLastFocusChange)
{
    bool canSave = false;
    int saves = 0;
    delegate.on(
        ActionRouter::saveCommand(), [&](QObject*) { ++saves; },
        [&](QAction*) { return std::optional<bool>(canSave); });
    QAction* save = router.addCommand({ ActionRouter::saveCommand(), QStringLiteral("Save") });
    // The action has to sit in a menu of this window for its shortcut to work there. A router
    // action that belongs to no widget gets no key presses.
    QMenuBar* bar = new QMenuBar(&window);
    bar->addMenu(QStringLiteral("File"))->addAction(save);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    // With the button focused the chain starts there, and the save command is found only at its
    // far end, on the delegate.
    ASSERT_EQ(router.chainStart(), button);
    EXPECT_FALSE(save->isEnabled());

    // The state changes with no focus change: the key press itself brings the action up to date.
    canSave = true;
    QTest::keyClick(button, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
    canSave = false;
    // The action is still enabled from the press before. The count stays at 1 only because this
    // press asks the validator again first.
    QTest::keyClick(button, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
}

TEST_F(ActionRouterTest, FocusChangeRevalidates)
{
    // Only the panel's controller can edit, so the command is available when the focus is in the
    // fixture's window and not when it is in the other one.
    panelController.on(QStringLiteral("editTask:"), log.note(QStringLiteral("edit")));
    QAction* edit = router.addCommand({ QStringLiteral("editTask:"), QStringLiteral("Edit") });
    // A second top-level window with no controllers. From its field the chain has just the
    // application level, where nobody knows the command.
    QWidget other;
    auto* otherField = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    otherField->setFocus();
    EXPECT_FALSE(edit->isEnabled());

    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // No validate call follows: the move of the focus alone must enable the action.
    button->setFocus();
    EXPECT_TRUE(edit->isEnabled());
    edit->trigger();
    EXPECT_EQ(log.entries, std::vector<QString> { QStringLiteral("edit") });
}

TEST(ActionRouterDeathTest, SecondCommandWithTheSameSelectorAndTagStops)
{
    // The statement runs in a child process that has to end with this message, so the test program
    // itself carries on. Both commands have the same selector and the same default tag, which
    // makes them one key.
    EXPECT_DEATH(
        {
            ActionRouter router;
            router.addCommand({ QStringLiteral("saveAction:"), QStringLiteral("Save") });
            router.addCommand({ QStringLiteral("saveAction:"), QStringLiteral("Save again") });
        },
        "Duplicate command saveAction:");
}
} // namespace

namespace {
// Turns a menu into a list of selectors, with a dash for each separator, so its whole order can be
// compared in one step.
QStringList describe(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("—") : ActionRouter::selectorOf(a));
    return out;
}

TEST(MenuBarModel, EveryWindowsBarShowsTheSameActionsAndFollowsInsertions)
{
    ActionRouter router;
    // The commands are registered before the menus name them, because a menu item without a
    // command stops the program.
    for (const char* s : { "terminate:", "A", "B", "C", "D", "E", "resetTaskDescriptions" })
        router.addCommand({ QString::fromLatin1(s), QString::fromLatin1(s) });
    MenuBarModel model(router);
    model.setMenus({
        MenuEntry::submenu(
            QStringLiteral("Velmora"), { MenuEntry::command(QStringLiteral("terminate:")) }),
        MenuEntry::submenu(QStringLiteral("Edit"),
            { MenuEntry::command(QStringLiteral("A")), MenuEntry::command(QStringLiteral("B")),
                MenuEntry::command(QStringLiteral("C")), MenuEntry::command(QStringLiteral("D")),
                MenuEntry::command(QStringLiteral("E")) }),
    });
    QWidget main;
    QWidget log;
    // Both bars are built before the insertions, so the test shows that bars already in use are
    // changed too.
    QMenuBar* mainBar = model.makeMenuBar(&main);
    QMenuBar* logBar = model.makeMenuBar(&log);

    // The start-up insertions, each position taken after the ones before.
    ASSERT_TRUE(model.insert(1, 2, MenuEntry::separator()));
    // Positions count separators. After the insertion at 2 the menu is A, B, —, C, D, E with six
    // entries, so 6 is its end, and after this one the end is 7.
    ASSERT_TRUE(model.insert(1, 6, MenuEntry::command(QStringLiteral("resetTaskDescriptions"))));
    ASSERT_TRUE(model.insert(1, 7, MenuEntry::separator()));
    // There are only the menus 0 and 1. An unknown menu index is refused with false, and the bars
    // still have two menus afterwards.
    EXPECT_FALSE(model.insert(2, 0, MenuEntry::separator()));

    const QStringList expected = { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("—"),
        QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E"),
        QStringLiteral("resetTaskDescriptions"), QStringLiteral("—") };
    for (QMenuBar* bar : { mainBar, logBar }) {
        ASSERT_EQ(bar->actions().size(), 2);
        EXPECT_EQ(describe(bar->actions()[1]->menu()), expected);
    }
    // Entry 6 is the command inserted above, and both bars must show the same action for it, not a
    // copy each.
    EXPECT_EQ(
        mainBar->actions()[1]->menu()->actions()[6], logBar->actions()[1]->menu()->actions()[6]);
}

TEST(MenuBarModelDeathTest, MenuNamingAnUnknownCommandStops)
{
    // The menu names a selector that was never added to the router. The message carries that
    // selector, which tells the maintainer which item to correct.
    EXPECT_DEATH(
        {
            ActionRouter router;
            MenuBarModel model(router);
            model.setMenus({ MenuEntry::submenu(
                QStringLiteral("File"), { MenuEntry::command(QStringLiteral("nothing:")) }) });
            QWidget w;
            model.makeMenuBar(&w);
        },
        "No command for menu item nothing:");
}
} // namespace

namespace {

// A main window whose content answers "addTask:", with a menu bar holding that command.
class MainWindowChain : public ::testing::Test {
protected:
    MainWindowChain()
    {
        content = new ResponderWidget;
        // Gives the content a child that can take the focus. The content owns it, and the window
        // owns the content as its central widget.
        new QLineEdit(content);
        window.setCentralWidget(content);
        contentController.on(QStringLiteral("addTask:"), log.note(QStringLiteral("add")));
        CommandResponder::attach(content, &contentController);
        // The command is added after its handler is attached, and the later menu is put under
        // watch, so its state is brought up to date before it opens.
        addTask = router.addCommand({ QStringLiteral("addTask:"), QStringLiteral("New Task"), 0,
            QKeySequence(QStringLiteral("Ctrl+N")) });
        // The ampersand makes Alt+F open this menu, which the Escape test relies on.
        window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(addTask);
        router.watchMenu(window.menuBar()->actions().front()->menu());
        window.resize(300, 200);
        window.show();
        // Activation is only requested here and arrives later, so each test begins by waiting for
        // it.
        window.activateWindow();
    }

    ActionRouter router;
    QMainWindow window;
    ResponderWidget* content = nullptr;
    CommandHandlers contentController;
    QAction* addTask = nullptr;
    Log log;
};

} // namespace

TEST_F(MainWindowChain, WithTheFocusOnTheMenuBarOrNowhereTheChainStartsAtTheContent)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The content is not a parent of the menu bar. A chain begun at the bar would miss the
    // content's controller, and the command would be greyed just when the user reaches for the
    // menu.
    window.menuBar()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window.menuBar());
    EXPECT_EQ(router.chainStart(), content);
    EXPECT_TRUE(addTask->isEnabled());

    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    // Refreshes the actions with nothing focused, so the checks below are about that state and not
    // about what the menu bar's focus left behind.
    router.validateAll();
    EXPECT_EQ(router.chainStart(), content);
    EXPECT_TRUE(addTask->isEnabled());
    // Sent to the window because no widget has the focus.
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(log.entries, std::vector<QString> { QStringLiteral("add") });
}

TEST_F(MainWindowChain, AMenuClosedWithEscapeLeavesItsCommandsWorking)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr) << "Alt+F opens the File menu";
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    // Closing the menu may leave the focus on a widget or nowhere, so the window receives the key
    // in the second case. The shortcut has to work either way.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_N,
        Qt::ControlModifier);
    EXPECT_EQ(log.entries, std::vector<QString> { QStringLiteral("add") });
    EXPECT_TRUE(addTask->isEnabled());
}

namespace {
// A line edit that claims Ctrl+E for itself, as the X11 key bindings make every line edit do
// (the end of the line).
class EmacsLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent* e) override
    {
        // Qt sends this event before it tries the shortcuts. Accepting it claims the key for the
        // widget, so the press would arrive as ordinary input and the action would not fire.
        if (e->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(e);
            if (key->key() == Qt::Key_E && key->modifiers() == Qt::ControlModifier) {
                e->accept();
                return true;
            }
        }
        return QLineEdit::event(e);
    }
};
} // namespace

TEST_F(ActionRouterTest, ACommandsShortcutWinsOverATextFieldsOwnBindingButNotItsEditCommands)
{
    int exports = 0;
    panelController.on(QStringLiteral("exportTasks:"), [&](QObject*) { ++exports; });
    // Adding the action to the window makes its shortcut work there without a menu.
    window.addAction(router.addCommand({ QStringLiteral("exportTasks:"), QStringLiteral("Export"),
        0, QKeySequence(QStringLiteral("Ctrl+E")) }));
    int windowCopies = 0;
    windowController.on(QStringLiteral("copy:"), [&](QObject*) { ++windowCopies; });
    window.addAction(router.addCommand({ QStringLiteral("copy:"), QStringLiteral("Copy") }));
    auto* emacs = new EmacsLineEdit(panel);
    emacs->setText(QStringLiteral("abc"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    emacs->setFocus();
    // The selection makes the field's own copy available. Without one, copy is refused in the
    // field.
    emacs->selectAll();

    QTest::keyClick(emacs, Qt::Key_E, Qt::ControlModifier);
    // The command runs even though the field has claimed the key for itself.
    EXPECT_EQ(exports, 1);
    // The field's own copy, not the window's.
    QApplication::clipboard()->clear();
    // The clipboard was emptied just before, so the text found below can only come from this key
    // press.
    QTest::keyClick(emacs, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(windowCopies, 0);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc"));
}

TEST_F(ActionRouterTest, TheDeleteKeyInATextFieldIsTheFieldsNotTheWindowsDeleteCommand)
{
    int windowDeletes = 0;
    windowController.on(QStringLiteral("delete:"), [&](QObject*) { ++windowDeletes; });
    window.addAction(router.addCommand({ QStringLiteral("delete:"), QStringLiteral("Delete"), 0,
        QKeySequence(QKeySequence::Delete) }));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Away from the field the command is the window's.
    button->setFocus();
    // The button has no use for the key, so it goes to the window's command.
    QTest::keyClick(button, Qt::Key_Delete);
    EXPECT_EQ(windowDeletes, 1);

    // In the field the key and the command delete text, with or without a selection.
    field->setText(QStringLiteral("abcd"));
    field->setFocus();
    field->setCursorPosition(1);
    // The cursor stands after the a, so the key removes the b: abcd becomes acd.
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), QStringLiteral("acd"));
    // Selects two characters from position 1, the c and the d, so the command leaves just the a.
    field->setSelection(1, 2);
    EXPECT_TRUE(router.send(QStringLiteral("delete:"), nullptr, field));
    EXPECT_EQ(field->text(), QStringLiteral("a"));
    EXPECT_FALSE(router.send(QStringLiteral("delete:"), nullptr, field)) << "nothing selected";
    // Still the one deletion from the button. Even the refused command with nothing selected was
    // not passed on to the window, where it might have deleted something else.
    EXPECT_EQ(windowDeletes, 1);
}
