/*
 * Writes the chosen filter and the search text to the user defaults, has the manager apply them,
 * and brings the controls back in line with what is stored. The selecting and typing paths do not
 * touch the other menus; updateSearchField and updateFilterMenus do that from the stored values,
 * so the defaults are the one state the controls share. The toolbar pop-up and the main menu are
 * looked up afresh on each update, and a list without them still works with its own search menu.
 */
#include "app/TaskFilterMenus.h"

#include "app/ApplicationDelegate.h"
#include "app/MainMenu.h"
#include "app/TaskSearchField.h"
#include "app/TotalAndSearchBar.h"
#include "app/TotalWorkedTimeStackView.h"
#include "app/MainWindow.h"
#include "app/WindowController.h"
#include "kit/SelectionTagProvider.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/TaskFilter.h"
#include "store/TasksController.h"
#include "store/TavrinManager.h"
#include "store/TavrinTask.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

namespace {

TavrinManager& manager()
{
    return TavrinManager::shared();
}

// The tag every filter menu checks: 3 and 2 as stored, 1 for anything else.
int chosenTag()
{
    return TaskFilter::current().tag();
}

// QAbstractButton has no menu(), so both button classes are tried. A null button gives null, which
// updateFilterMenus relies on when there is no toolbar pop-up.
QMenu* menuOfButton(QWidget* button)
{
    if (auto* tool = qobject_cast<QToolButton*>(button))
        return tool->menu();
    if (auto* push = qobject_cast<QPushButton*>(button))
        return push->menu();
    return nullptr;
}

// The button must not be null. It is resized because titles differ in width.
void setButtonTitle(QWidget* button, const QString& title)
{
    if (auto* abstract = qobject_cast<QAbstractButton*>(button))
        abstract->setText(title);
    button->adjustSize();
}

// The menu a filter item sits in, other than the menus of the main menu bar.
QMenu* menuOfItem(const QAction* item)
{
    for (QObject* owner : item->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(owner))
            return menu;
    }
    return nullptr;
}

void checkItems(const QList<QAction*>& items, int tag, QWidget* popUp)
{
    for (QAction* item : items) {
        if (item->isSeparator() || item->menu())
            continue;
        // An item without data reads as 0, which matches no filter tag, so it is left unchecked.
        const bool on = item->data().toInt() == tag;
        item->setCheckable(true);
        item->setChecked(on);
        if (on && popUp)
            setButtonTitle(popUp, item->text());
    }
}

} // namespace

QStringList TaskFilterMenus::commands()
{
    return { MainMenu::Command::filterMenuAction, MainMenu::Command::focusFilter };
}

TaskFilterMenus::TaskFilterMenus(TotalAndSearchBar& bar, QObject* parent)
    : QObject(parent)
    , m_bar(&bar)
{
    on(MainMenu::Command::filterMenuAction, [this](QObject* sender) { selectFilter(sender); });
    on(MainMenu::Command::focusFilter, [this](QObject*) { focusFilter(); });
    makeSearchMenu();
    TaskSearchField* field = bar.searchField();
    // Each keystroke searches, as does clearing the field.
    connect(field, &QLineEdit::textEdited, this, [this] { filterAction(); });
    connect(field, &QLineEdit::returnPressed, this, [this] { filterAction(); });
}

TaskFilterMenus::~TaskFilterMenus() = default;

void TaskFilterMenus::installIn(CommandHandlers& handlers)
{
    // The command is captured by value because the closures outlive this loop. Validation is
    // forwarded along with the action, so the other controller enables items by this object's
    // rules.
    for (const QString& command : commands()) {
        handlers.on(
            command, [this, command](QObject* sender) { performCommand(command, sender); },
            [this, command](QAction* action) { return validateCommand(command, action); });
    }
}

void TaskFilterMenus::makeSearchMenu()
{
    TaskSearchField* field = m_bar->searchField();
    // The field owns the menu; m_searchMenu turns null by itself if the field is destroyed.
    m_searchMenu = new QMenu(field);
    m_searchMenu->setObjectName(QStringLiteral("searchMenu"));
    for (const TaskFilter filter : TaskFilter::allCases()) {
        QAction* item = m_searchMenu->addAction(filter.title());
        item->setData(filter.tag());
        item->setCheckable(true);
        // Qt flips a checkable item before it emits triggered, so choosing the filter already in
        // force removes its check mark until updateFilterMenus restores it.
        connect(item, &QAction::triggered, this, [this, item] { selectFilter(item); });
    }
    field->setSearchMenu(m_searchMenu);
    // The field opens this very menu, not a copy of it: it needs no taking from a choice.
    m_searchFieldMenuInited = true;
}

void TaskFilterMenus::selectFilter(QObject* sender)
{
    std::optional<qint64> tag;
    if (auto* item = qobject_cast<QAction*>(sender)) {
        if (!m_searchFieldMenuInited) {
            QMenu* menu = menuOfItem(item);
            if (menu && menu != menuOfButton(toolbarFilterPopUp())) {
                m_searchMenu = menu;
                m_searchFieldMenuInited = true;
            }
        }
        tag = item->data().toLongLong();
    } else if (auto* popUp = dynamic_cast<SelectionTagProvider*>(sender)) {
        tag = popUp->selectedTag();
    }
    // Checked before anything is stored, so an unknown tag cannot reach the defaults from here. A
    // sender of neither kind leaves the tag unset and stops here too, as does an action without
    // data, whose tag reads as 0.
    if (!tag || !TaskFilter::fromTag(*tag))
        fatal("wrong tag in filter menu item");
    // applyFilter takes no argument: the choice reaches it through the defaults, so it has to be
    // stored first.
    UserDefaults::standard().setInteger(TaskFilter::filterTagKey, *tag);
    manager().applyFilter();
}

void TaskFilterMenus::filterAction()
{
    if (!m_bar || !m_bar->searchField())
        fatal("The task list has no search field");
    // The text is stored exactly as typed, without trimming; a cleared field stores an empty text.
    UserDefaults::standard().setString(TaskFilter::filterStringKey, m_bar->searchField()->text());
    manager().applyFilter();
}

void TaskFilterMenus::focusFilter()
{
    if (!m_bar || !m_bar->searchField())
        fatal("The task list has no search field");
    TaskSearchField* field = m_bar->searchField();
    // The field can take keystrokes only in the active window, so the window is activated before
    // the focus moves. Selecting the old text lets the next key replace it.
    if (QWidget* window = field->window())
        window->activateWindow();
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
}

void TaskFilterMenus::updateSearchField()
{
    if (!m_bar || !m_bar->searchField())
        fatal("The task list has no search field");
    TaskSearchField* field = m_bar->searchField();
    // Writing the text into the field raises textChanged, not textEdited, so it does not start
    // another search through filterAction.
    const QString text = UserDefaults::standard().stringForKey(TaskFilter::filterStringKey);
    // Setting the same text again would move the caret of the user typing it.
    if (field->text() != text)
        field->setText(text);
    const TaskFilter filter = TaskFilter::current();
    field->setPlaceholderText(
        filter == TaskFilter::All ? localized("Filter", "Filter") : filter.title());
    // The button's state follows whether the tasks controller has a predicate, not which tag is
    // chosen.
    field->setFilterState(bool(manager().tasksController().predicate()));
}

void TaskFilterMenus::updateFilterMenus()
{
    if (!m_searchMenu)
        fatal("The task list has no search menu");
    const int tag = chosenTag();
    checkItems(m_searchMenu->actions(), tag, nullptr);
    QWidget* popUp = toolbarFilterPopUp();
    // A pop-up that provides tags selects its own item and needs only resizing. A plain button
    // with a menu has its items checked one by one and takes the checked item's text as its title.
    if (auto* tags = dynamic_cast<SelectionTagProvider*>(popUp)) {
        tags->selectItemWithTag(tag);
        popUp->adjustSize();
    } else if (QMenu* menu = menuOfButton(popUp)) {
        checkItems(menu->actions(), tag, popUp);
    }
    // The main menu follows also when the window has no toolbar pop-up.
    const std::vector<QAction*> items = mainMenuFilterItems();
    // The pop-up is passed on only when it has a menu of its own. As this pass runs last, the main
    // menu's wording is the title that stays on the button.
    checkItems(QList<QAction*>(items.begin(), items.end()), tag,
        menuOfButton(popUp) ? popUp : nullptr);
}

double TaskFilterMenus::computeTotalWorkedTime()
{
    const auto tasks = manager().tasks();
    if (tasks.empty())
        return 0;
    double total = 0;
    for (const auto& task : tasks)
        total += task->workedTime();
    // One task with a NaN or infinite time spoils the whole sum: 60 plus NaN is NaN, and the total
    // is then given as 0.
    return std::isfinite(total) ? total : 0;
}

const RequiredBinder<double>& TaskFilterMenus::totalWorkedTimeBinder()
{
    // Built on first use and then kept. Setting and updating share one function, which does
    // nothing once the bar or its total view is gone.
    if (!m_totalWorkedTimeBinder) {
        auto show = [this](const double& seconds) {
            if (m_bar && m_bar->totalWorkedTimeStackView())
                m_bar->totalWorkedTimeStackView()->setObjectValue(seconds);
        };
        m_totalWorkedTimeBinder.emplace([] { return computeTotalWorkedTime(); }, show, show);
    }
    return *m_totalWorkedTimeBinder;
}

void TaskFilterMenus::updateTotalWorkedTime()
{
    totalWorkedTimeBinder().update(computeTotalWorkedTime());
}

void TaskFilterMenus::setTotalVisible(bool show)
{
    if (!m_bar || !m_bar->totalAndSearchStackView() || !m_bar->totalStackView())
        fatal("The task list has no total bar");
    // The bar stores the opposite sense, so the flag is inverted: show true gives hidden false.
    m_bar->setTotalHidden(!show);
}

namespace {
// The application's delegate when it is the application's own; a list made without one (in
// tests) has no toolbar and no main menu.
ApplicationDelegate* applicationDelegate()
{
    return AppDelegate::isRegistered() ? dynamic_cast<ApplicationDelegate*>(&AppDelegate::shared())
                                       : nullptr;
}
} // namespace

QWidget* TaskFilterMenus::toolbarFilterPopUp()
{
    ApplicationDelegate* delegate = applicationDelegate();
    WindowController* controller = delegate ? delegate->windowController() : nullptr;
    QWidget* item = controller ? controller->toolbarFilterItem() : nullptr;
    if (!item)
        return nullptr;
    // Accepts just the two kinds of control updateFilterMenus can handle; another toolbar item
    // counts as no pop-up.
    if (dynamic_cast<SelectionTagProvider*>(item) || menuOfButton(item))
        return item;
    return nullptr;
}

// Without the application's delegate the list is empty, and checkItems then has nothing to do.
std::vector<QAction*> TaskFilterMenus::mainMenuFilterItems()
{
    ApplicationDelegate* delegate = applicationDelegate();
    if (!delegate)
        return {};
    return MainMenu::submenuItems(delegate->router(), delegate->menus());
}
