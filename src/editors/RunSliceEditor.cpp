/*
 * Shows one day's sessions as slices of a dial, with a navigator between days, totals, a legend
 * and an embedded editor for the selected session. The represented list of groups fills
 * m_groupsController; a change of its selection leads to rebuildDayView, which makes m_fatGroup,
 * the slices and the selection anew. Binders carry the selected session and its two angles between
 * dial, session editor and delegate, one direction each for set and update. Store notifications
 * patch the groups, and are suspended while the dial itself writes. tearDown finishes pending work
 * before it cuts these connections.
 */
#include "editors/RunSliceEditor.h"

#include "desktop/SceneRegistry.h"
#include "editors/DayDialLegend.h"
#include "editors/LegendaColorView.h"
#include "editors/NewSessionGap.h"
#include "editors/RunSliceEditorBackground.h"
#include "editors/RunSlices.h"
#include "editors/SessionColors.h"
#include "editors/SummaryPopoverController.h"
#include "editors/TavrinRunEditor.h"
#include "kit/ImageAssets.h"
#include "kit/LoadedView.h"
#include "kit/MenuItem.h"
#include "kit/PopUpButton.h"
#include "kit/Popover.h"
#include "kit/SegmentedControl.h"
#include "kit/SliceColors.h"
#include "kit/SliceEditor.h"
#include "kit/SliceEditorView.h"
#include "kit/TintImageView.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "platform/RunLoop.h"
#include "store/AppDelegate.h"
#include "store/RunGroupsOfSessions.h"
#include "store/TavrinManager.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"
#include "store/UndoableChange.h"
#include "timer/SessionDurations.h"
#include "timer/TavrinSession.h"
#include "timer/TavrinSet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {
// menuNeedsUpdate tells the two menus apart by these titles, so they are fixed strings and are not
// localized.
const QString backNavigationTitle = QStringLiteral("backNavigation");
const QString forwardNavigationTitle = QStringLiteral("forwardNavigation");
// How long the tooltip of a click on a session that cannot be edited stays.
constexpr double clickTipLifetime = 15;

// Filters a copy of the list and sets it back whole, comparing addresses: another object with
// equal dates stays. A run the group does not hold leaves the list as it was.
void removeRun(RunGroup& group, const TavrinRun& run)
{
    RunList runs = group.runList();
    std::erase_if(
        runs, [&run](const std::shared_ptr<TavrinRun>& held) { return held.get() == &run; });
    group.setRuns(std::move(runs));
}

// Adds a session to a group that takes it. An empty group gives no insertion index and so
// refuses every session; the first session of the day joins it all the same.
void join(RunGroup& group, const std::shared_ptr<TavrinRun>& run)
{
    if (group.contains(*run) || !group.add(run).has_value())
        return;
    if (group.runList().empty() && group.accepts(*run))
        group.setRuns({ run });
}

// A notification can carry objects of other kinds under the same key; the cast drops them. A
// missing key gives an empty list, so callers loop without checking.
RunList runsUnder(const Notification& notification, const QString& key)
{
    RunList runs;
    if (const auto* objects = notification.info<ObjectContext::ObjectList>(key)) {
        for (const auto& object : *objects)
            if (auto run = std::dynamic_pointer_cast<TavrinRun>(object))
                runs.push_back(std::move(run));
    }
    return runs;
}

ObjectContext& viewContext()
{
    return AppDelegate::shared().persistentContainer().viewContext();
}
} // namespace

RunSliceEditor::StoreObserverSuspension::StoreObserverSuspension(RunSliceEditor& dial)
    : m_dial(&dial)
{
    dial.suspendStoreObserver();
}

RunSliceEditor::StoreObserverSuspension::~StoreObserverSuspension()
{
    if (m_dial)
        m_dial->resumeStoreObserver();
}

// ---- Scene and presentation ----------------------------------------------------------------

const QString& RunSliceEditor::tavrinRunSliceEditorSegue()
{
    static const QString identifier = QStringLiteral("TavrinRunSliceEditorSegue");
    return identifier;
}

void RunSliceEditor::registerScene(SceneRegistry& registry)
{
    registry.registerScene(
        sceneIdentifier(), [] { return std::unique_ptr<QObject>(new RunSliceEditor); });
}

// The popover takes ownership of the dial, and the raw pointer kept beforehand serves the calls
// and callbacks after the move. The title is read here once, so the represented object has to be
// set before presenting.
Popover* RunSliceEditor::presentInPopover(std::unique_ptr<RunSliceEditor> dial, const QRect& anchor)
{
    auto* popover = new Popover(Popover::Behavior::transient);
    popover->setObjectName(QStringLiteral("runSliceEditorPopover"));
    popover->setReleasedWhenClosed(true);
    RunSliceEditor* controller = dial.get();
    popover->setWindowTitle(controller->title());
    popover->setContentViewController(std::move(dial), [controller] { return controller->view(); });
    popover->setWillClose([controller] { controller->popoverWillClose(); });
    popover->showRelativeTo(anchor);
    // The keys go to the dial: arrows choose a session, Return closes.
    if (SliceEditorView* dialView = controller->sliceEditorView())
        dialView->setFocus(Qt::PopupFocusReason);
    return popover;
}

// ---- Life cycle ------------------------------------------------------------------------------

RunSliceEditor::RunSliceEditor(QObject* parent)
    : QObject(parent)
{
    // This may fire long before there is a view; groupsSelectionChanged ignores it until
    // viewDidLoad has turned on m_observingSelection.
    m_groupsController.setSelectionObserver([this] { groupsSelectionChanged(); });
}

RunSliceEditor::~RunSliceEditor()
{
    // tearDown comes first because it finishes running animations, and their results come back
    // through the delegate and the callbacks that are detached below. The pointers are tested
    // since the widgets may already be gone; where they are not, they must stop calling into this
    // object.
    tearDown();
    if (m_tavrinRunEditor)
        m_tavrinRunEditor->setDelegate(nullptr);
    if (m_view)
        m_view->removeEventFilter(this);
    if (m_sliceEditorView) {
        m_sliceEditorView->removeEventFilter(this);
        sliceEditor().setDelegate(nullptr);
        sliceEditor().sliceChanged = nullptr;
    }
}

QWidget* RunSliceEditor::view()
{
    return loadViewOnce(
        m_view, [this] { return loadView(); }, [this] { viewDidLoad(); });
}

QWidget* RunSliceEditor::loadView()
{
    auto* root = new RunSliceEditorBackground;
    root->setObjectName(QStringLiteral("runSliceEditorView"));
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(8);

    // The header: the day, and the navigator between the days.
    auto* header = new QHBoxLayout;
    m_dateLabel = new QLabel(root);
    m_dateLabel->setObjectName(QStringLiteral("dateLabel"));
    QFont bold = m_dateLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    m_dateLabel->setFont(bold);
    header->addWidget(m_dateLabel, 1);
    m_groupsNavigator = new SegmentedControl(2, root);
    m_groupsNavigator->setObjectName(QStringLiteral("groupsNavigator"));
    // showNavigatorForGroups shows it once the list holds more than one day.
    m_groupsNavigator->hide();
    header->addWidget(m_groupsNavigator);
    layout->addLayout(header);

    m_oneRunningLabel = new QLabel(root);
    m_oneRunningLabel->setObjectName(QStringLiteral("oneRunningLabel"));
    m_oneRunningLabel->setForegroundRole(QPalette::PlaceholderText);
    m_oneRunningLabel->hide();
    layout->addWidget(m_oneRunningLabel);

    m_sliceEditorView = new SliceEditorView(root);
    m_sliceEditorView->setObjectName(QStringLiteral("sliceEditor"));
    // The ring is drawn in a square.
    m_sliceEditorView->setFixedSize(360, 360);
    // The filter sees the tooltip requests over the dial; the one on the root view, installed
    // further down, sees those beside it and the Return key.
    m_sliceEditorView->installEventFilter(this);
    layout->addWidget(m_sliceEditorView, 0, Qt::AlignHCenter);
    setUpSliceEditor();

    // The legend: one row per colour the day needs.
    m_legendaStackView = new QWidget(root);
    m_legendaStackView->setObjectName(QStringLiteral("legendaStackView"));
    auto* legend = new QHBoxLayout(m_legendaStackView);
    legend->setContentsMargins(0, 0, 0, 0);
    legend->setSpacing(16);
    legend->addStretch(1);
    // Builds one swatch with its text and stores both widgets through the reference parameters, so
    // that updateLegend can later hide the whole row and setUpLegend can colour the swatch.
    auto row = [&](const QString& name, const QString& text, QPointer<QWidget>& rowView,
                   QPointer<LegendaColorView>& swatch) {
        rowView = new QWidget(m_legendaStackView);
        rowView->setObjectName(name);
        auto* rowLayout = new QHBoxLayout(rowView);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(6);
        swatch = new LegendaColorView(rowView);
        rowLayout->addWidget(swatch);
        auto* label = new QLabel(text, rowView);
        rowLayout->addWidget(label);
        legend->addWidget(rowView);
    };
    row(QStringLiteral("workLegendaStackView"), localizedName(Mode::Work), m_workLegendaStackView,
        m_workLegenda);
    row(QStringLiteral("breakLegendaStackView"), localizedName(Mode::Break),
        m_breakLegendaStackView, m_breakLegenda);
    row(QStringLiteral("otherWorkLegendaStackView"),
        localized("Other tasks", "Legend of the day dial: the colour of other tasks' sessions"),
        m_otherWorkLegendaStackView, m_otherWorkLegenda);
    legend->addStretch(1);
    layout->addWidget(m_legendaStackView);
    setUpLegend();

    // The totals; their icon joins them at the first header refresh.
    m_totalsRow = new QHBoxLayout;
    m_totalsRow->setSpacing(8);
    m_totalsRow->addStretch(1);
    m_totalsPopup = new PopUpButton(root);
    m_totalsPopup->setObjectName(QStringLiteral("totalsPopup"));
    m_totalsPopup->setAccessibleName(
        localized("Totals", "Accessible name of the day dial's totals pop-up"));
    m_totalsPopup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_totalsPopup->setActionHandler([this](Actionable&) { totalsPopupAction(); });
    m_totalsPopup->setMenuWillOpen([this](PopUpButton&) { totalsMenuNeedsUpdate(); });
    m_totalsRow->addWidget(m_totalsPopup);
    m_totalsRow->addStretch(1);
    layout->addLayout(m_totalsRow);

    // The selected session: the session editor's place, or the message while there is none.
    m_tavrinRunEditorContainer = new QWidget(root);
    m_tavrinRunEditorContainer->setObjectName(QStringLiteral("tavrinRunEditorContainer"));
    auto* container = new QVBoxLayout(m_tavrinRunEditorContainer);
    container->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tavrinRunEditorContainer);
    m_tavrinRunEditorMessageView = new QWidget(root);
    m_tavrinRunEditorMessageView->setObjectName(QStringLiteral("tavrinRunEditorMessageView"));
    auto* message = new QVBoxLayout(m_tavrinRunEditorMessageView);
    message->setContentsMargins(0, 8, 0, 8);
    auto* messageText = new QLabel(localized("Select a session of this task to edit it.",
                                       "Shown under the day dial while no session is selected"),
        m_tavrinRunEditorMessageView);
    messageText->setAlignment(Qt::AlignCenter);
    messageText->setWordWrap(true);
    messageText->setForegroundRole(QPalette::PlaceholderText);
    message->addWidget(messageText);
    layout->addWidget(m_tavrinRunEditorMessageView);

    // The close button joins this row at the first header refresh.
    m_bottomRow = new QHBoxLayout;
    m_bottomRow->addStretch(1);
    layout->addLayout(m_bottomRow);

    setUpNavigator(root);
    root->installEventFilter(this);
    m_view = root;
    // This comes last because preparing the session editor may select a run, and
    // updateSelectedRunUI stops the program if the container or the message view is not there yet.
    embedRunEditor();
    return root;
}

// Makes the session editor and runs it through prepareForSegue like a destination from a
// storyboard. The static cast holds because the destination was created as a TavrinRunEditor just
// above. After the release, adding it to the container's layout makes the container its owner.
void RunSliceEditor::embedRunEditor()
{
    Segue segue { tavrinRunSliceEditorSegue(), this, std::make_unique<TavrinRunEditor>() };
    prepareForSegue(segue, {});
    auto* editor = static_cast<TavrinRunEditor*>(segue.destination.release());
    editor->setObjectName(QStringLiteral("tavrinRunEditor"));
    m_tavrinRunEditorContainer->layout()->addWidget(editor);
}

void RunSliceEditor::setUpSliceEditor()
{
    SliceEditor& dial = sliceEditor();
    dial.setCrownGradient(
        SliceGradient(SliceColors::grey(0.71224135, 0.05), SliceColors::grey(0.87864393, 0.05)));
    // The dial keeps the same 0.5 s between neighbours as the sessions themselves.
    dial.setSliceGap(DayDialAngles::degreesOfDuration(RunsManager::defaultRunGap));
    // The callbacks hold a guarded pointer, so a dial that outlives this controller calls nothing.
    QPointer<RunSliceEditor> self(this);
    dial.sliceChanged = [self](const SlicePtr& slice) {
        if (self)
            self->sliceDidChange(slice);
    };
    // The click position arrives in the dial's coordinates and is mapped into the root view's, the
    // system in which the tooltip areas are stored and tested.
    dial.clickedSliceAtDegreesWithEvent
        = [self](const SlicePtr& slice, double, const SliceMouseEvent& event) {
              if (self && self->m_view && self->m_sliceEditorView)
                  self->showClickTip(slice,
                      self->m_sliceEditorView->mapTo(self->m_view, event.position.toPoint()));
          };
    // The point stays in the dial's coordinates here, because showContextMenu maps it to the
    // screen from the dial.
    dial.controlClickedSliceInPointAtDegrees
        = [self](const SlicePtr& slice, const QPointF& point, double degrees) {
              if (self)
                  self->showContextMenu(slice, point, degrees);
          };
}

void RunSliceEditor::setUpNavigator(QWidget* root)
{
    m_backNavigationMenu = new QMenu(backNavigationTitle, root);
    m_backNavigationMenu->setObjectName(backNavigationTitle);
    m_forwardNavigationMenu = new QMenu(forwardNavigationTitle, root);
    m_forwardNavigationMenu->setObjectName(forwardNavigationTitle);
    // The menus are filled each time they open, so they follow the list and the selection without
    // being told of changes.
    for (QMenu* menu : { m_backNavigationMenu.data(), m_forwardNavigationMenu.data() })
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
    m_groupsNavigator->setSegmentMenu(0, m_backNavigationMenu);
    m_groupsNavigator->setSegmentMenu(1, m_forwardNavigationMenu);
    const QStyle* style = QApplication::style();
    m_groupsNavigator->setSegmentIcon(0, style->standardIcon(QStyle::SP_ArrowLeft));
    m_groupsNavigator->setSegmentIcon(1, style->standardIcon(QStyle::SP_ArrowRight));
    m_groupsNavigator->setSegmentToolTip(
        0, localized("Previous day", "Day dial navigator: the day before"));
    m_groupsNavigator->setSegmentToolTip(
        1, localized("Next day", "Day dial navigator: the day after"));
    m_groupsNavigator->setActionHandler(
        [this](SegmentedControl& sender) { groupsNavigatorAction(sender); });
}

// The work swatch gets no call here and keeps its defaults. The swatch of other tasks is a work
// swatch whose gradients are replaced by those the slices of other tasks use.
void RunSliceEditor::setUpLegend()
{
    m_breakLegenda->setMode(Mode::Break);
    m_otherWorkLegenda->setActive(false);
    m_otherWorkLegenda->setMode(Mode::Work);
    m_otherWorkLegenda->setUseCustomGradient(true);
    m_otherWorkLegenda->setCustomGradient(SessionColors::otherTaskGradient(false));
    m_otherWorkLegenda->setCustomGradientDisabled(SessionColors::otherTaskGradient(true));
}

// Starts the observers and then catches up: a represented object set before the view existed has
// changed only the groups controller and the title, so the navigator and the header are brought up
// to date here.
void RunSliceEditor::viewDidLoad()
{
    addManagerObserver();
    addCoreDataNotificationObserver();
    m_tavrinRunEditorContainer->hide();
    m_tavrinRunEditorMessageView->show();
    sliceEditor().setDelegate(this);
    // Set before the first refresh; from here on a change of the selected day redraws the dial.
    m_observingSelection = true;
    if (m_representedObject.has_value()) {
        showNavigatorForGroups();
        refreshDayHeader();
    }
}

// Stops the program at once when a widget is missing, so the header refresh can use these pointers
// without testing each.
void RunSliceEditor::requireViewOutlets() const
{
    if (!m_sliceEditorView || !m_groupsNavigator || !m_dateLabel || !m_oneRunningLabel
        || !m_tavrinRunEditorContainer || !m_tavrinRunEditorMessageView)
        fatal(QStringLiteral("RunSliceEditor outlets are missing"));
}

SliceEditor& RunSliceEditor::sliceEditor() const
{
    if (!m_sliceEditorView)
        fatal(QStringLiteral("RunSliceEditor has no slice editor"));
    return m_sliceEditorView->editor();
}

// Closes the window that hosts the view. A view that is its own window is left open, unlike in
// closeButtonClicked, which closes that too.
void RunSliceEditor::dismiss()
{
    if (!m_view)
        return;
    QWidget* window = m_view->window();
    if (window && window != m_view)
        window->close();
}

// ---- The list of groups ----------------------------------------------------------------------

RunGroupEditorDelegate* RunSliceEditor::delegate() const
{
    const auto anchor = m_delegate.lock();
    return anchor ? *anchor : nullptr;
}

void RunSliceEditor::setDelegate(RunGroupEditorDelegate* delegate)
{
    m_delegate = delegate ? delegate->weakHandle() : std::weak_ptr<RunGroupEditorDelegate*>();
}

// Replaces the list of days while keeping the shown day at the same distance from the end. The
// list must hold at least one group and no null; anything else stops the program.
void RunSliceEditor::setRepresentedObject(const std::any& object)
{
    const auto* groups = std::any_cast<RunGroupList>(&object);
    if (!groups || groups->empty()
        || std::any_of(groups->begin(), groups->end(), [](const auto& g) { return !g; }))
        fatal(QStringLiteral("RunSliceEditor represented object is expected to be a RunGroup "
                             "array with at least one object"));
    const auto* previous = std::any_cast<RunGroupList>(&m_representedObject);
    const int newCount = int(groups->size());
    // Taken before the assignment below, which destroys the old list that `previous` points into.
    // With 5 groups and index 3 selected, 7 new groups give a shift of 2 and index 5, again the
    // last but one.
    const int shift = previous ? newCount - int(previous->size()) : 0;
    m_representedObject = object;

    // m_refreshingObject tells groupsSelectionChanged that the list was replaced and the user did
    // not change the day, so the selected session is not cleared. m_refreshingGroupsController
    // silences it entirely while the old index still points into the new list.
    m_refreshingObject = true;
    m_refreshingGroupsController = true;
    const std::optional<int> selection = m_groupsController.selectionIndex();
    m_groupsController.setContent(*groups);
    m_refreshingGroupsController = false;
    // This may change nothing and then calls no observer, which is why the header is refreshed
    // explicitly below.
    m_groupsController.setSelectionIndex(
        RunGroupsController::indexAfterNewList(selection, shift, newCount));
    m_title = DayDialTexts::editSessionsTitle(groups->front()->date());
    if (m_view) {
        showNavigatorForGroups();
        refreshDayHeader();
    }
    m_refreshingObject = false;
}

void RunSliceEditor::showNavigatorForGroups()
{
    // A list that grows past one day gets the navigator too; it is never hidden again.
    if (m_groupsController.count() > 1) {
        m_groupsNavigator->show();
        enableNavigatorSegments();
    }
}

// Never returns null: without a selected group the program stops. Code that can run from events or
// timers therefore tests m_groupsController.selectedObject() first.
std::shared_ptr<RunGroup> RunSliceEditor::selectedGroup() const
{
    auto group = m_groupsController.selectedObject();
    if (!group)
        fatal(QStringLiteral("invalid selection in groups controller"));
    return group;
}

// Reacts to a new shown day, unless the list is just being replaced or the view is not ready.
void RunSliceEditor::groupsSelectionChanged()
{
    if (m_refreshingGroupsController || !m_observingSelection || !m_view)
        return;
    // The selected session belonged to the day being left. update(nullptr) clears the dial and the
    // session editor, and set(nullptr) tells the delegate; without the second, rebuildDayView
    // would ask the delegate and could get the old session back.
    if (!m_refreshingObject) {
        selectedRunBinder().update(nullptr);
        selectedRunBinder().set(nullptr);
    }
    enableNavigatorSegments();
    refreshDayHeader();
}

void RunSliceEditor::enableNavigatorSegments()
{
    if (!m_groupsNavigator)
        fatal(QStringLiteral("RunSliceEditor has no groups navigator"));
    m_groupsNavigator->setSegmentEnabled(0, m_groupsController.canSelectPrevious());
    m_groupsNavigator->setSegmentEnabled(1, m_groupsController.canSelectNext());
}

// ---- Header and navigator ---------------------------------------------------------------------

QPushButton* RunSliceEditor::closeButton()
{
    if (!m_closeButton) {
        m_closeButton = new QPushButton(QStringLiteral("OK"));
        m_closeButton->setObjectName(QStringLiteral("closeButton"));
        // Return reaches it through the view (eventFilter): the popover is no dialog.
        m_closeButton->setDefault(true);
        connect(m_closeButton, &QPushButton::clicked, this, &RunSliceEditor::closeButtonClicked);
    }
    return m_closeButton;
}

// Made on first use like the close button. It is attached to the summary popover once, at
// creation, so repeated header refreshes do not attach it again.
TintImageView* RunSliceEditor::totalsIcon()
{
    if (!m_totalsIcon) {
        m_totalsIcon = new TintImageView;
        m_totalsIcon->setObjectName(QStringLiteral("totalsIcon"));
        m_totalsIcon->setImage(ImageAssets::viewImageNamed(QStringLiteral("TotalsBarChart")));
        m_totalsIcon->setAccessibleDescription(localized(
            "Totals icon", "Accessibility description of the icon beside the day dial's totals"));
        m_totalsIcon->setTint(SliceColors::secondaryLabelColor());
        m_totalsIcon->setFixedSize(20, 20);
        SummaryPopoverController::attachToTotalsIcon(*this, m_totalsIcon);
    }
    return m_totalsIcon;
}

// Runs for each newly shown day and ends with the rebuild of the dial. The icon and the button are
// inserted only while they have no parent, so later runs leave the layout alone.
void RunSliceEditor::refreshDayHeader()
{
    requireViewOutlets();
    const Date day = selectedGroup()->date();
    m_dateLabel->setText(DayDialTexts::editSessionsTitle(day));
    if (!totalsIcon()->parentWidget() && m_totalsPopup && m_totalsPopup->parentWidget()) {
        // Beside the pop-up, before it, 8 px apart.
        m_totalsRow->insertWidget(m_totalsRow->indexOf(m_totalsPopup), totalsIcon());
    }
    if (!closeButton()->parentWidget())
        m_bottomRow->addWidget(closeButton());
    rebuildDayView();
}

void RunSliceEditor::closeButtonClicked()
{
    if (m_view && m_view->window())
        m_view->window()->close();
}

void RunSliceEditor::groupsNavigatorAction(SegmentedControl& sender)
{
    if (sender.selectedSegment() != 0)
        m_groupsController.selectNext();
    else
        m_groupsController.selectPrevious();
}

QMenu* RunSliceEditor::navigationMenu(NavigationDirection direction) const
{
    return direction == NavigationDirection::back ? m_backNavigationMenu : m_forwardNavigationMenu;
}

// Empties the menu and lists the days in its direction. A menu with neither of the two titles is
// left empty.
void RunSliceEditor::menuNeedsUpdate(QMenu* menu)
{
    if (!menu)
        return;
    // actions() returns a copy of the list, so removing inside the loop is fine. The deletion is
    // deferred because an action may still be in the middle of its own signal.
    for (QAction* action : menu->actions()) {
        menu->removeAction(action);
        action->deleteLater();
    }
    std::optional<NavigationDirection> direction;
    if (menu->title() == backNavigationTitle)
        direction = NavigationDirection::back;
    else if (menu->title() == forwardNavigationTitle)
        direction = NavigationDirection::forward;
    if (!direction)
        return;
    if (!m_dateLabel)
        fatal(QStringLiteral("RunSliceEditor has no date label"));
    for (const NavigationItem& item : navigationItems(m_groupsController.arrangedObjects(),
             m_groupsController.selectionIndex(), *direction)) {
        // Copied into the block, which runs after this loop has ended.
        const int index = item.groupIndex;
        auto* menuItem
            = new MenuItem(item.title, QByteArrayLiteral("runMenuBlock"), QString(), menu);
        // The item names runMenuBlock as its action and carries the block as its represented
        // object; runMenuBlock gets the item as sender and runs what it carries. The context
        // menu's items work the same way.
        menuItem->setTarget(this);
        menuItem->setRepresentedObject(QVariant::fromValue(RunSliceEditor::MenuBlock(
            [this, index] { m_groupsController.setSelectionIndex(index); })));
        menu->addAction(menuItem);
    }
}

// Takes the block as a copy, so it does not depend on the item while it runs. A sender of another
// kind, an item without a block and an empty block are ignored.
void RunSliceEditor::runMenuBlock(QObject* sender)
{
    const auto* item = qobject_cast<MenuItem*>(sender);
    if (!item || !item->representedObject().canConvert<RunSliceEditor::MenuBlock>())
        return;
    const MenuBlock block = item->representedObject().value<MenuBlock>();
    if (block)
        block();
}

// ---- The shown day ---------------------------------------------------------------------------

const std::shared_ptr<RunGroup>& RunSliceEditor::fatGroup() const
{
    if (!m_fatGroup)
        m_fatGroup = makeFatGroup(TavrinManager::shared(), selectedGroup()->date());
    return m_fatGroup;
}

DayDialAngles RunSliceEditor::angles() const
{
    return DayDialAngles(selectedGroup()->date());
}

AngleRange RunSliceEditor::intervalAngles(const DateInterval& interval) const
{
    return angles().intervalAngles(interval);
}

AngleRange RunSliceEditor::runAngles(const TavrinRun& run) const
{
    return angles().runAngles(run, now());
}

bool RunSliceEditor::isRunEditable(const TavrinRun& run) const
{
    return ::isRunEditable(run, *selectedGroup());
}

SlicePtr RunSliceEditor::sliceForRun(const std::shared_ptr<TavrinRun>& run, bool selected) const
{
    return ::sliceForRun(run, *selectedGroup(), angles(), now(), selected);
}

// Brings one slice in line with its run without rebuilding the day. A null slice is ignored, so
// callers can pass the result of sliceOfRun directly. The session editor is refreshed only when it
// is this run that is selected.
void RunSliceEditor::refreshSlice(const SlicePtr& slice, const TavrinRun& run, bool animated)
{
    if (!slice)
        return;
    const AngleRange range = runAngles(run);
    sliceEditor().setSliceRange(slice, animated, range.start, range.end);
    applyRunColours(*slice, run, *selectedGroup());
    sliceEditor().setNeedsDisplay();
    if (m_tavrinRunEditor && m_selectedRun.get() == &run)
        m_tavrinRunEditor->refresh(false, animated);
}

// Compares addresses, so it finds the slice only while that slice's represented object is this
// very run. A slice still being added has no run yet and is not found.
SlicePtr RunSliceEditor::sliceOfRun(const TavrinRun& run) const
{
    if (!m_sliceEditorView)
        return nullptr;
    for (const SlicePtr& slice : sliceEditor().slices()) {
        if (runOfSlice(*slice).get() == &run)
            return slice;
    }
    return nullptr;
}

// Makes everything shown for the day anew: the group of all its sessions, legend, totals, slices
// and selection. It runs after a change of day and when a store change cannot be handled slice by
// slice.
void RunSliceEditor::rebuildDayView()
{
    if (m_tornDown)
        return;
    ++m_rebuilds;
    // The slices are made anew: an add or a delete under way is finished first.
    sliceEditor().finishAnimations();
    // A delegate decides alone, even when it answers null; the dial's own selection counts only
    // without one, and only if the session has not been deleted.
    std::shared_ptr<TavrinRun> reselect;
    if (RunGroupEditorDelegate* d = delegate())
        reselect = d->selectedRun();
    else if (m_selectedRun && !m_selectedRun->isDeleted())
        reselect = m_selectedRun;
    // Replaced before the legend, the totals and the slices, which all read it.
    m_fatGroup = makeFatGroup(TavrinManager::shared(), selectedGroup()->date());
    updateLegend();
    updateTotalsAndRunningLabel();
    // The slices are made in the order of the day's run list; prepareForSegue relies on this when
    // it uses a slice's position as an index into that list.
    std::vector<SlicePtr> slices;
    slices.reserve(m_fatGroup->runList().size());
    for (const auto& run : m_fatGroup->runList())
        slices.push_back(sliceForRun(run, false));
    SliceEditor& dial = sliceEditor();
    dial.setSlices(std::move(slices));
    // The sorted slices held from before refer to the old set and are dropped with it.
    dial.clearSortedboundedSlices();
    dial.setNeedsDisplay();
    // The session editor's place always exists here, so the selection is always brought back.
    selectedRunBinder().update(reselect);
}

// Compares the shown group with the whole day, so a row is visible only when the day has a use for
// its colour.
void RunSliceEditor::updateLegend()
{
    const LegendVisibility shown = LegendVisibility::of(*selectedGroup(), *fatGroup());
    if (m_workLegendaStackView)
        m_workLegendaStackView->setVisible(shown.work);
    if (m_breakLegendaStackView)
        m_breakLegendaStackView->setVisible(shown.breaks);
    if (m_otherWorkLegendaStackView)
        m_otherWorkLegendaStackView->setVisible(shown.otherWork);
}

std::vector<std::optional<RunSliceTotal>> RunSliceEditor::totalsMenu()
{
    return totalsMenuItems(*selectedGroup(), *fatGroup());
}

// Fills the pop-up anew and goes back to the default total, dropping the user's choice. Where the
// choice must survive, daySessionsChangedHere and removeRunOfSlice rewrite the texts instead.
void RunSliceEditor::updateTotalsAndRunningLabel()
{
    const RunGroup& selected = *selectedGroup();
    const RunGroup& fat = *fatGroup();
    const RunSliceTotal chosen = defaultTotal(selected);
    if (m_totalsPopup) {
        m_totalsPopup->removeAllItems();
        int chosenIndex = -1;
        for (const auto& total : totalsMenuItems(selected, fat)) {
            // An empty entry stands for a separator.
            if (!total) {
                m_totalsPopup->addSeparator();
                continue;
            }
            auto* item = new MenuItem;
            item->setText(total->itemText(selected, fat));
            item->setRepresentedObject(QVariant::fromValue(*total));
            // The count before adding is the index the item is about to get; separators already in
            // the pop-up are included in it.
            if (*total == chosen)
                chosenIndex = m_totalsPopup->count();
            m_totalsPopup->addMenuItem(item);
        }
        // The pop-up shows the default total's own item.
        if (chosenIndex >= 0)
            m_totalsPopup->setCurrentIndex(chosenIndex);
    }
    // Comes after the current index is set, since it rewrites the text of whichever item is
    // selected at that moment.
    setRunSliceTotal(chosen);

    if (!m_oneRunningLabel)
        fatal(QStringLiteral("RunSliceEditor has no running label"));
    if (const auto text = DayDialTexts::runningLabelText(fat)) {
        m_oneRunningLabel->setText(*text);
        m_oneRunningLabel->show();
    } else {
        m_oneRunningLabel->hide();
    }
    m_oneRunningLabel->update();
}

// Remembers the total and counts it again for the selected item. Calling it with the total already
// held is how the figure is kept up to date during a drag.
void RunSliceEditor::setRunSliceTotal(const RunSliceTotal& total)
{
    m_runSliceTotal = total;
    if (!m_totalsPopup || !m_totalsPopup->selectedMenuItem())
        return;
    m_totalsPopup->selectedMenuItem()->setText(
        m_runSliceTotal.itemText(*selectedGroup(), *fatGroup()));
}

void RunSliceEditor::totalsPopupAction()
{
    const MenuItem* item = m_totalsPopup ? m_totalsPopup->selectedMenuItem() : nullptr;
    if (item && item->representedObject().canConvert<RunSliceTotal>())
        setRunSliceTotal(item->representedObject().value<RunSliceTotal>());
}

// Counts every item again when the menu is about to open, so the texts need no update while it is
// closed. Entries without a total are passed over.
void RunSliceEditor::totalsMenuNeedsUpdate()
{
    if (!m_totalsPopup)
        return;
    for (int i = 0; i < m_totalsPopup->count(); ++i) {
        MenuItem* item = m_totalsPopup->menuItem(i);
        if (item && item->representedObject().canConvert<RunSliceTotal>())
            item->setText(item->representedObject().value<RunSliceTotal>().itemText(
                *selectedGroup(), *fatGroup()));
    }
}

// ---- The selected session --------------------------------------------------------------------

const RunSliceEditor::RunBinder& RunSliceEditor::selectedRunBinder()
{
    if (!m_selectedRunBinder) {
        m_selectedRunBinder.emplace([this] { return m_selectedRun; },
            [this](const std::shared_ptr<TavrinRun>& run) {
                m_selectedRun = run;
                if (RunGroupEditorDelegate* d = delegate())
                    d->setSelectedRun(run);
            },
            [this](const std::shared_ptr<TavrinRun>& run) {
                // Only a session that may be edited here is selected (a log may offer one
                // of another kind, a running or a deleted one).
                const bool accepted = run && !run->isDeleted() && isRunEditable(*run);
                // A refused run counts as no selection, and the slice selection below is cleared
                // with it.
                m_selectedRun = accepted ? run : nullptr;
                if (m_sliceEditorView) {
                    SliceEditor& dial = sliceEditor();
                    if (!run) {
                        dial.setSelectedSlice(nullptr);
                    } else {
                        // Chosen by the model: the dial must not report it back.
                        dial.setDelegate(nullptr);
                        dial.setSelectedSlice(accepted ? sliceOfRun(*run) : nullptr);
                        dial.setDelegate(this);
                    }
                }
                updateSelectedRunUI();
            });
    }
    return *m_selectedRunBinder;
}

// Makes the session editor, the message and the picture in the dial agree with m_selectedRun. It
// may be called again for the same run: the editor gets a new object only when its run differs, so
// an edit in progress is not reset.
void RunSliceEditor::updateSelectedRunUI()
{
    if (!m_tavrinRunEditorContainer || !m_tavrinRunEditorMessageView)
        fatal(QStringLiteral("RunSliceEditor has no session editor container"));
    if (m_tavrinRunEditor && m_tavrinRunEditor->run() != m_selectedRun) {
        // The limit is set before the run is handed over, so that the editor lays out its window
        // with room for the whole session, even one longer than maxRunDuration.
        if (m_selectedRun)
            m_tavrinRunEditor->setMaxZoom(std::max(m_selectedRun->duration(), maxRunDuration));
        m_tavrinRunEditor->setRepresentedObject(
            m_selectedRun ? std::any(m_selectedRun) : std::any());
    }
    // One of the two is shown, never both.
    m_tavrinRunEditorContainer->setVisible(m_selectedRun != nullptr);
    m_tavrinRunEditorMessageView->setVisible(m_selectedRun == nullptr);
    SliceEditor& dial = sliceEditor();
    if (m_selectedRun) {
        const bool isBreak = m_selectedRun->mode() == Mode::Break;
        dial.setBackgroundImage(ImageAssets::imageNamed(
            isBreak ? QStringLiteral("TavrinShortBreak") : QStringLiteral("TavrinWork"))
                                    .toImage());
        dial.setBackgroundImageTint(SessionColors::selectedSessionTint(isBreak));
    } else {
        dial.setBackgroundImage(QImage());
        dial.setBackgroundImageTint(std::nullopt);
    }
    dial.setNeedsDisplay();
}

// ---- The dial's delegate ---------------------------------------------------------------------

bool RunSliceEditor::canSelectSlice(SliceEditor&, const SlicePtr& slice)
{
    const auto run = slice ? runOfSlice(*slice) : nullptr;
    return run && isRunEditable(*run);
}

void RunSliceEditor::selectedSliceChanged(SliceEditor& editor)
{
    const SlicePtr selected = editor.selectedSlice();
    // set stores the run and tells the delegate but leaves the widgets alone, so their refresh
    // follows as a separate call.
    selectedRunBinder().set(selected ? runOfSlice(*selected) : nullptr);
    updateSelectedRunUI();
}

Slice::HandleSet RunSliceEditor::handlesForSlice(SliceEditor&, const SlicePtr& slice)
{
    return editableHandles(slice);
}

// Without a value there is no limit; that is the case for each day but today.
std::optional<double> RunSliceEditor::endLimit(SliceEditor&)
{
    return nowAngle();
}

void RunSliceEditor::sliceDragBegan(SliceEditor&, const SlicePtr&)
{
    beginRangeEdit();
}

void RunSliceEditor::sliceDragEnded(SliceEditor&, const SlicePtr&)
{
    endRangeEdit();
}

// The run is deleted here, after its slice has left the dial; the menu's delete item only starts
// the removal of the slice.
void RunSliceEditor::sliceRemoved(SliceEditor&, const SlicePtr& slice)
{
    removeRunOfSlice(slice);
}

// Sets a text only for a slice; the empty places of the ring get theirs from frameFocusChanged.
void RunSliceEditor::focusedSliceChanged(SliceEditor& editor, const SlicePtr& slice)
{
    if (slice)
        sliceToolTip(editor, slice);
}

void RunSliceEditor::frameFocusChanged(SliceEditor& editor, std::optional<double> degrees)
{
    if (degrees)
        emptyDialToolTip(editor, *degrees);
}

bool RunSliceEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Return, unused by the control that has the focus, is the close button's key.
    if (watched == m_view && event->type() == QEvent::KeyPress && m_closeButton
        && m_closeButton->isVisible()) {
        // Both the main Return key and the one on the keypad count. Returning true keeps the key
        // from going further.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_closeButton->click();
            return true;
        }
    }
    // Over the place of a click on a session that cannot be edited, the tooltip says why.
    if ((watched == m_sliceEditorView || watched == m_view) && event->type() == QEvent::ToolTip
        && m_view) {
        // The event may come from the dial or from the root view, so its position is mapped into
        // the root view before it is compared with the stored areas. If no area fits, the event
        // goes on and the widget shows its own tooltip.
        const auto* help = static_cast<QHelpEvent*>(event);
        const QPoint inView = static_cast<QWidget*>(watched)->mapTo(m_view, help->pos());
        if (showClickTipAt(inView, help->globalPos()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---- Observation and teardown ----------------------------------------------------------------

void RunSliceEditor::addManagerObserver()
{
    QPointer<RunSliceEditor> self(this);
    m_tavrinManagerNotificationObserver
        = TavrinManager::shared().observeEvents([self](const TavrinManager::Event& event) {
              if (self)
                  self->managerEventReceived(event);
          });
}

void RunSliceEditor::removeManagerObserver()
{
    m_tavrinManagerNotificationObserver.reset();
}

// Handles events that change what the shown day displays. It returns early while there is no view
// or no group, since the code below would stop the program.
void RunSliceEditor::managerEventReceived(const TavrinManagerEvent& event)
{
    if (!m_view || !m_groupsController.selectedObject())
        return;
    if (const auto* modified = event.as<TavrinManagerEvent::RunModified>()) {
        // Passes over the dial's own announcements, such as the one endRangeEdit posts, whose
        // figures were updated during the drag. restoreRange posts with a null sender, so an undo
        // or redo does reach the totals.
        if (modified->sender.data() == this || !modified->run
            || !fatGroup()->contains(*modified->run))
            return;
        updateTotalsAndRunningLabel();
    } else if (event.as<TavrinManagerEvent::TimerFired>()) {
        // The running session grows with the clock: only its slice is redrawn.
        if (const auto running = fatGroup()->runningRun())
            refreshSlice(sliceOfRun(*running), *running, false);
    }
}

// The session editor goes first, while the dial still accepts its calls; once tearDown has run, a
// range it reports is ignored.
void RunSliceEditor::popoverWillClose()
{
    if (m_tavrinRunEditor)
        m_tavrinRunEditor->teardown();
    tearDown();
}

// Runs once, whether the popover closes first or the destructor comes first. The order matters:
// unfinished work is completed while the connections still stand, then m_tornDown is set, then the
// connections are cut.
void RunSliceEditor::tearDown()
{
    if (m_tornDown)
        return;
    // What the user started is finished: an add or a delete still animating, a drag that the
    // close interrupted (its undo step included).
    endRangeEdit();
    if (m_sliceEditorView)
        sliceEditor().finishAnimations();
    // Not set earlier, because didAddRun and removeRunOfSlice return at once when it is set, and
    // the work finished above would be lost. From here on, a suspension that ends no longer brings
    // the store observer back.
    m_tornDown = true;
    m_rangeEditSuspension.reset();
    removeManagerObserver();
    removeCoreDataNotificationObserver();
    m_observingSelection = false;
    // The binders capture this object, and no angle or selection is to travel through them after
    // the close.
    m_startDegreesBinder.reset();
    m_endDegreesBinder.reset();
    m_selectedRunBinder.reset();
    clearClickHandlers();
    if (m_contextMenu)
        m_contextMenu->close();
    m_clickTipAreas.clear();
    m_tip.reset();
}

// sliceChanged is not cleared here but in the destructor; until then sliceDidChange returns by
// itself because m_tornDown is set.
void RunSliceEditor::clearClickHandlers()
{
    if (!m_sliceEditorView)
        return;
    sliceEditor().clickedSliceAtDegreesWithEvent = nullptr;
    sliceEditor().controlClickedSliceInPointAtDegrees = nullptr;
}

// ---- The store observer ----------------------------------------------------------------------

void RunSliceEditor::addCoreDataNotificationObserver()
{
    ObjectContext& context = viewContext();
    QPointer<RunSliceEditor> self(this);
    m_coreDataNotificationObserver = NotificationCenter::defaultCenter().addObserver(
        ObjectContext::objectsDidChangeNotification, &context,
        [self](const Notification& notification) {
            if (self)
                self->storeDidChange(notification);
        });
}

void RunSliceEditor::removeCoreDataNotificationObserver()
{
    m_coreDataNotificationObserver.reset();
}

// Suspensions are counted because they can overlap, for instance when a session is deleted during
// a range edit. The first removes the observer and the others only raise the count.
void RunSliceEditor::suspendStoreObserver()
{
    if (m_storeObserverSuspensions++ == 0)
        removeCoreDataNotificationObserver();
}

// With two suspensions open, the first end lowers the count to 1 and returns; the second reaches 0
// and observes again. A surplus call finds 0 and does nothing. After tearDown the count still
// falls, but nothing is observed.
void RunSliceEditor::resumeStoreObserver()
{
    if (m_storeObserverSuspensions == 0 || --m_storeObserverSuspensions > 0)
        return;
    if (!m_tornDown && m_view)
        addCoreDataNotificationObserver();
}

// Applies a store change to the groups and the dial in three passes: updated, deleted and inserted
// runs. Each pass only notes that a rebuild is needed, so a notification with many runs costs one
// rebuild at the end. A run that merely moved within the day has its slice adjusted and needs
// none.
void RunSliceEditor::storeDidChange(const Notification& notification)
{
    if (notification.userInfo.empty() || m_tornDown || !m_view
        || !m_groupsController.selectedObject())
        return;
    const std::shared_ptr<RunGroup> group = selectedGroup();
    // A copy of the list, but of shared pointers: the changes below reach the same groups that the
    // controller holds.
    const RunGroupList groups = m_groupsController.arrangedObjects();
    const auto sameTask
        = [&group](const TavrinRun& run) { return isSameTask(run.task(), group->task()); };
    const auto meetsDay = [](const TavrinRun& run, const RunGroup& day) {
        return groupDayIntersects(day, run.dateInterval());
    };
    bool rebuild = false;

    for (const auto& run : runsUnder(notification, ObjectContext::updatedKey)) {
        if (sameTask(*run)) {
            // All days are checked, not just the shown one, because a session across midnight can
            // be in two groups. A run leaves each group whose day it no longer meets.
            for (const auto& held : groups) {
                if (!held->contains(*run))
                    continue;
                if ((held->task() && held->task() != run->task()) || !meetsDay(*run, *held)) {
                    // Cleared directly instead of through the binder, since the rebuild requested
                    // just below refreshes the dial and the session editor anyway.
                    if (run == m_selectedRun)
                        m_selectedRun.reset();
                    removeRun(*held, *run);
                    rebuild = true;
                }
            }
            // The moved run is then offered to the other days its new dates meet.
            for (const auto& other : groups) {
                if (!other->contains(*run) && meetsDay(*run, *other))
                    join(*other, run);
            }
        }
        // A session that left the day is measured too, so that its slice goes.
        const RunGroup& fat = *fatGroup();
        // A run that still belongs to the day as before gets its slice moved in place. When its
        // membership is no longer current, slices must come or go, and that takes a rebuild.
        if (meetsDay(*run, *group) || fat.contains(*run)) {
            if (!fat.membershipIsCurrent(*run))
                rebuild = true;
            else if (const SlicePtr slice = sliceOfRun(*run))
                refreshSlice(slice, *run, false);
        }
    }
    for (const auto& run : runsUnder(notification, ObjectContext::deletedKey)) {
        // Asked before the run is taken out of the groups. Once a rebuild is certain the test is
        // skipped.
        if (!rebuild && fatGroup()->contains(*run))
            rebuild = true;
        // A deleted session has lost its task: it leaves every group whatever its task was.
        if (run == m_selectedRun)
            m_selectedRun.reset();
        for (const auto& held : groups) {
            if (held->contains(*run))
                removeRun(*held, *run);
        }
    }
    for (const auto& run : runsUnder(notification, ObjectContext::insertedKey)) {
        const RunGroup& fat = *fatGroup();
        // A day group without a task takes runs of any task; one with a task asks for the same
        // task. The run must also meet the day.
        if (!rebuild && (!fat.task() || run->task() == fat.task()) && meetsDay(*run, fat))
            rebuild = true;
        // Tested apart from the rebuild above, because the shown group has to learn of the run
        // even when a rebuild was already noted.
        if (sameTask(*run) && meetsDay(*run, *group) && !group->contains(*run))
            join(*group, run);
    }
    if (rebuild) {
        ++m_storeRebuilds;
        rebuildDayView();
    }
}

// ---- The embedded session editor -------------------------------------------------------------

void RunSliceEditor::prepareForSegue(Segue& segue, const std::any&)
{
    if (segue.identifier != tavrinRunSliceEditorSegue())
        fatal(QStringLiteral("unknown segue identifier"));
    auto* editor = qobject_cast<TavrinRunEditor*>(segue.destination.get());
    if (!editor)
        fatal(QStringLiteral("invalid TavrinRunEditor"));
    setTavrinRunEditor(editor);
    if (!m_sliceEditorView)
        return;
    const SlicePtr selected = sliceEditor().selectedSlice();
    const auto& slices = sliceEditor().slices();
    // Finds the selected slice's position and takes the run at the same position in the day's
    // list. While the view is first being loaded there are no slices, so this hands over nothing.
    const auto at = std::find(slices.begin(), slices.end(), selected);
    const RunList& day = fatGroup()->runList();
    if (selected && at != slices.end() && std::size_t(at - slices.begin()) < day.size())
        editor->setRepresentedObject(day[std::size_t(at - slices.begin())]);
}

TavrinRunEditor* RunSliceEditor::tavrinRunEditor() const
{
    return m_tavrinRunEditor;
}

// Connects the editor, or just stores null. The editor is emptied before the dial becomes its
// delegate, and gets the day as reference date only when a group is selected.
void RunSliceEditor::setTavrinRunEditor(TavrinRunEditor* editor)
{
    m_tavrinRunEditor = editor;
    if (!editor)
        return;
    editor->setRepresentedObject(std::any());
    editor->setDelegate(this);
    if (m_groupsController.selectedObject()) {
        editor->setReferenceDate(selectedGroup()->date());
        editor->refresh(false, false);
    }
    editor->setOmitDateDisplay(true);
    if (m_groupsController.selectedObject() && m_sliceEditorView) {
        RunGroupEditorDelegate* d = delegate();
        // Takes over the delegate's selection; without a delegate a new editor starts with none.
        selectedRunBinder().update(d ? d->selectedRun() : nullptr);
    }
}

// The editor gets all sessions of the shown day, not just those of the selected group.
RunList RunSliceEditor::runs() const
{
    return fatGroup()->runList();
}

void RunSliceEditor::beginRangeEdit(TavrinRunEditor&)
{
    beginRunEditorRangeEdit();
}

void RunSliceEditor::rangeChanged(TavrinRunEditor& editor)
{
    runEditorRangeChanged(editor);
}

void RunSliceEditor::endRangeEdit(TavrinRunEditor&)
{
    endRangeEdit();
}

void RunSliceEditor::descriptionChanged(TavrinRunEditor&, const QString& description)
{
    if (m_selectedRun)
        m_selectedRun->setRunDescription(description);
}

// ---- Adding and deleting ---------------------------------------------------------------------

std::shared_ptr<TavrinTask> RunSliceEditor::taskForNewSession() const
{
    const std::shared_ptr<RunGroup> group = selectedGroup();
    if (group->task())
        return group->task();
    for (const auto& run : group->runList())
        if (auto task = run->task())
            return task;
    return nullptr;
}

// Makes a slice for the session that would fit at this angle, or null when NewSessionGap finds no
// interval. The wished length comes from the current set. The slice has neither run nor name yet;
// didAddRun supplies both.
SlicePtr RunSliceEditor::newSessionSlice(bool isBreak, double degrees)
{
    const DayDialAngles dayAngles = angles();
    const TavrinSession& session = *TavrinManager::shared().tavrinSet()->session;
    const double length = isBreak ? session.breakDuration : session.workDuration;
    const auto interval = NewSessionGap::sessionInterval(
        fatGroup()->runList(), dayAngles.date(degrees), dayAngles.dayStart(), length, now());
    if (!interval)
        return nullptr;
    return makeRunSlice(dayAngles.intervalAngles(*interval), isBreak, QString(), false);
}

// Adds in two stages: the slice grows on the dial first, and the session is created when that
// animation reports back. The task is settled beforehand, so no slice appears when there is no
// task for it.
void RunSliceEditor::addSession(bool isBreak, double degrees)
{
    if (m_tornDown || !m_view)
        return;
    const std::shared_ptr<TavrinTask> task = taskForNewSession();
    if (!task)
        return;
    const SlicePtr slice = newSessionSlice(isBreak, degrees);
    if (!slice)
        return;
    QPointer<RunSliceEditor> self(this);
    // The task is captured by value, so a change of the shown day during the animation cannot
    // alter it.
    sliceEditor().addSlice(slice, true, [self, isBreak, task](const SlicePtr& added) {
        if (self)
            self->createRunForSlice(added, isBreak, task);
    });
}

void RunSliceEditor::createRunForSlice(
    const SlicePtr& slice, bool isBreak, const std::shared_ptr<TavrinTask>& task)
{
    if (!slice || !task)
        return;
    // The dates are read back from the slice's angles, so the session gets the place the slice has
    // at this moment.
    const DayDialAngles dayAngles = angles();
    const Date start = dayAngles.date(slice->start());
    const Date end = dayAngles.date(slice->end());
    // Every change the insert makes is announced inside this call; the dial adds the session
    // itself.
    const StoreObserverSuspension suspended(*this);
    QPointer<RunSliceEditor> self(this);
    // Holds the slice so that didAddRun can join it to the new run; a failed insert hands over
    // null and adds nothing.
    auto completion = [self, slice](const std::shared_ptr<TavrinRun>& run) {
        if (self && run)
            self->didAddRun(run, slice);
    };
    if (RunGroupEditorDelegate* d = delegate())
        d->addSessions(isBreak, start, end, task, this, std::move(completion));
    else
        TavrinManager::shared().createRun(
            isBreak ? Mode::Break : Mode::Work, start, end, task, this, std::move(completion));
}

// Joins the created run to the slice already on the dial, which avoids a rebuild in the usual
// case.
void RunSliceEditor::didAddRun(const std::shared_ptr<TavrinRun>& run, const SlicePtr& slice)
{
    if (m_tornDown || !m_view || !m_groupsController.selectedObject())
        return;
    // A group that refuses it leaves the session on the dial all the same.
    join(*selectedGroup(), run);
    daySessionsChangedHere();
    // From here on runOfSlice and sliceOfRun connect the two; before it the slice counts as having
    // no session and cannot be selected.
    slice->setRepresentedObject(run);
    if (const auto task = run->task())
        slice->setName(task->name().value_or(QString()));
    // A rebuild in the meantime has replaced the slices. If none of the present ones shows the
    // run, the day is built again.
    if (!sliceEditor().containsSlice(slice) && !sliceOfRun(*run))
        rebuildDayView();
    // Last, because update looks up the run's slice, which has to be on the dial and joined to the
    // run by now.
    selectedRunBinder().update(run);
}

// Takes the session out of the groups and the figures first and deletes it from the store
// afterwards. A slice without a run, or a run that is not in the selected group, deletes nothing.
void RunSliceEditor::removeRunOfSlice(const SlicePtr& slice)
{
    const auto run = slice ? runOfSlice(*slice) : nullptr;
    if (!run || m_tornDown || !m_groupsController.selectedObject())
        return;
    const std::shared_ptr<RunGroup> group = selectedGroup();
    if (!group->contains(*run))
        return;
    removeRun(*group, *run);
    // The day without it: the legend and the totals follow at once.
    removeRun(*fatGroup(), *run);
    // The legend and the totals are counted from the two groups just shortened; the chosen total
    // stays chosen.
    updateLegend();
    totalsMenuNeedsUpdate();
    setRunSliceTotal(m_runSliceTotal);
    // Done before the deletion, so neither the dial nor the delegate holds a deleted session as
    // its selection.
    if (m_selectedRun == run)
        selectedRunBinder().set(nullptr);
    // The groups already lack the run, so the notification of the deletion has nothing to add and
    // is kept away until this scope ends.
    const StoreObserverSuspension suspended(*this);
    if (RunGroupEditorDelegate* d = delegate())
        d->deleteRuns({ run }, this, {});
    else
        TavrinManager::shared().deleteRuns({ run }, this, {});
}

void RunSliceEditor::daySessionsChangedHere()
{
    m_fatGroup = makeFatGroup(TavrinManager::shared(), selectedGroup()->date());
    updateLegend();
    // The chosen total stays chosen; every item is counted again.
    totalsMenuNeedsUpdate();
    setRunSliceTotal(m_runSliceTotal);
}

// ---- Moving and resizing ---------------------------------------------------------------------

Slice::HandleSet RunSliceEditor::editableHandles(const SlicePtr& slice) const
{
    const auto run = slice ? runOfSlice(*slice) : nullptr;
    if (!run || !isRunEditable(*run))
        return {};
    if (!run->spansMoreThanOneDay())
        return Slice::HandleSet::all();
    // For a session from 23:30 to 00:20, the first day sees an end past its next midnight and
    // offers the start handle. The second day sees 00:20 before its own next midnight and offers
    // the end handle.
    const Date nextDay = Calendar::current().startOfNextDay(selectedGroup()->date());
    if (run->end() > nextDay)
        return { Slice::Handle::start };
    return { Slice::Handle::end };
}

// The angle of the present moment, clamped into the full turn; none when the shown day is not
// today.
std::optional<double> RunSliceEditor::nowAngle() const
{
    const Date at = now();
    if (!Calendar::current().isSameDay(selectedGroup()->date(), at))
        return std::nullopt;
    return std::clamp(angles().degrees(at), 0.0, DayDialAngles::turn);
}

// Opens an edit for a drag on the dial and for one in the session editor alike. A second call
// during an open edit does nothing, so the range noted for undo stays the one from the very start.
void RunSliceEditor::openRangeEdit()
{
    if (m_editingRange || m_tornDown)
        return;
    m_editingRange = true;
    // The drag writes to the run at every step; without the suspension each write would come back
    // through storeDidChange.
    m_rangeEditSuspension.emplace(*this);
    m_undoableRange.reset();
    // Kept apart from m_selectedRun, so that endRangeEdit closes the edit for the right session.
    m_rangeEditRun = m_selectedRun;
    if (m_selectedRun) {
        m_undoableRange = m_selectedRun->dateInterval();
        // Each edit starts from the session's own angles, so a handle that does not move
        // writes nothing.
        const DayDialAngles dayAngles = angles();
        m_startDegrees = dayAngles.degrees(m_selectedRun->start());
        m_endDegrees = dayAngles.degrees(m_selectedRun->end());
    }
}

void RunSliceEditor::beginRangeEdit()
{
    openRangeEdit();
}

void RunSliceEditor::beginRunEditorRangeEdit()
{
    openRangeEdit();
}

// Closes the edit, announces the session and registers one undo step for the whole drag. Without
// an open edit it does nothing, so tearDown can call it in any case.
void RunSliceEditor::endRangeEdit()
{
    if (!m_editingRange)
        return;
    // Cleared first, so a call that comes in from the event posted below finds no open edit.
    m_editingRange = false;
    // The store observer comes back once the step is registered.
    const auto resume = qScopeGuard([this] { m_rangeEditSuspension.reset(); });
    // The session the edit began with, even when the selection moved on meanwhile.
    const std::shared_ptr<TavrinRun> run = std::exchange(m_rangeEditRun, nullptr);
    if (!run)
        return;
    // Posted even when the range is unchanged; the dial is named as sender so that it passes over
    // its own event.
    TavrinManager::shared().postEvent(TavrinManager::Event::runModified(run, this));
    if (!m_undoableRange)
        return;
    const DateInterval before = *m_undoableRange;
    m_undoableRange.reset();
    const DateInterval after = run->dateInterval();
    // A drag that left the session where it was is no step to undo.
    if (after == before)
        return;
    // The drag wrote with registration off: the step holds only its own action, which
    // holds the session and the intervals, not the dial.
    UndoableChange change(viewContext(), localized("Modify Session", "Modify Session"));
    // The first action puts back the range from before the drag, the second the range after it.
    change.registerRefresh(
        [run, before] { restoreRange(run, before); }, [run, after] { restoreRange(run, after); });
    change.close();
}

// Uses nothing of the dial, because an undo may come long after the dial is closed. The null
// sender makes an open dial treat the change like anyone else's and count its totals again.
void RunSliceEditor::restoreRange(
    const std::shared_ptr<TavrinRun>& run, const DateInterval& interval)
{
    if (!run)
        return;
    run->setStartDate(interval.start);
    run->setEnd(interval.end);
    TavrinManager::shared().postEvent(TavrinManager::Event::runModified(run, nullptr));
}

// Writes one end, the one whose angle has just changed, so the other date does not suffer a
// conversion to degrees and back.
void RunSliceEditor::writeDegreesToRun(bool start)
{
    if (!m_selectedRun)
        return;
    const DayDialAngles dayAngles = angles();
    if (start)
        m_selectedRun->setStartDate(dayAngles.date(m_startDegrees));
    else
        m_selectedRun->setEnd(dayAngles.date(m_endDegrees));
    setRunSliceTotal(m_runSliceTotal);
}

// Brings the selected slice to the dates the session editor has written. It does nothing when the
// selected slice belongs to another run, and does not animate, since it runs for each step of a
// drag.
void RunSliceEditor::moveSelectedSliceToRun()
{
    if (!m_selectedRun || !m_sliceEditorView)
        return;
    const SlicePtr slice = sliceEditor().selectedSlice();
    if (!slice || runOfSlice(*slice) != m_selectedRun)
        return;
    const AngleRange range = runAngles(*m_selectedRun);
    sliceEditor().setSliceRange(slice, false, range.start, range.end);
    sliceEditor().clearSortedboundedSlices();
}

const RequiredBinder<double>& RunSliceEditor::startDegreesBinder()
{
    return degreesBinder(m_startDegreesBinder, true);
}

const RequiredBinder<double>& RunSliceEditor::endDegreesBinder()
{
    return degreesBinder(m_endDegreesBinder, false);
}

// Builds the binder for one end on first use; start and end differ only in the held angle and the
// date written. set is for changes made on the dial, update for those made in the session editor.
const RequiredBinder<double>& RunSliceEditor::degreesBinder(
    std::optional<RequiredBinder<double>>& binder, bool start)
{
    if (!binder) {
        // Takes a new angle into the run; false when it is the angle already held.
        auto take = [this, start](const double& degrees) {
            double& held = start ? m_startDegrees : m_endDegrees;
            // This stops the echo between dial and session editor: when the dial sets 95 degrees
            // and the editor reports 95 back, the angle equals the held one and nothing is written
            // or redrawn.
            if (degrees == held)
                return false;
            held = degrees;
            writeDegreesToRun(start);
            return true;
        };
        // Each direction refreshes the other side only: set refreshes the session editor, update
        // moves the slice. Refreshing the side that made the change would disturb the drag in
        // progress.
        binder.emplace([this, start] { return start ? m_startDegrees : m_endDegrees; },
            [this, take](const double& degrees) {
                if (take(degrees) && m_tavrinRunEditor)
                    m_tavrinRunEditor->refresh(false, false);
            },
            [this, take](const double& degrees) {
                if (take(degrees))
                    moveSelectedSliceToRun();
            });
    }
    return *binder;
}

// Carries a moved slice over to the selected session, leaving out an end that lies outside the
// shown day.
void RunSliceEditor::sliceDidChange(const SlicePtr& slice)
{
    if (!slice || !m_selectedRun || m_tornDown)
        return;
    const Date day = selectedGroup()->date();
    // Such a slice begins at the edge of the day, not where the session does; writing that angle
    // would cut off the part before midnight.
    if (!m_selectedRun->startsBeforeDay(day))
        startDegreesBinder().set(slice->start());
    // The same for the other edge: a session from 23:30 to 00:20 is drawn up to midnight on its
    // first day, and writing that end would take away its last 20 minutes.
    const bool endsNextDay = m_selectedRun->spansMoreThanOneDay()
        && m_selectedRun->end() > Calendar::current().startOfNextDay(day);
    if (!endsNextDay)
        endDegreesBinder().set(slice->end());
}

// The way back from the session editor: its dates become angles of the shown day, and update
// writes those that changed and moves the slice.
void RunSliceEditor::runEditorRangeChanged(TavrinRunEditor& editor)
{
    const std::optional<DateInterval> range = editor.range();
    if (!range || m_tornDown)
        return;
    const DayDialAngles dayAngles = angles();
    startDegreesBinder().update(dayAngles.degrees(range->start));
    endDegreesBinder().update(dayAngles.degrees(range->end));
}

// ---- Tooltips and menus ----------------------------------------------------------------------

void RunSliceEditor::showClickTip(const SlicePtr& slice, const QPoint& point)
{
    if (m_tornDown || !m_groupsController.selectedObject())
        return;
    const auto tip
        = RunSliceToolTip::forClick(slice ? runOfSlice(*slice) : nullptr, *selectedGroup());
    if (!tip)
        return;
    m_tip = tip;
    const int tag = m_nextClickTipTag++;
    // A square of 10 by 10 around the click: a click at (100, 40) covers the square that starts at
    // (95, 35). The tag lets the timer remove just this area later.
    m_clickTipAreas.push_back({ tag, QRect(point.x() - 5, point.y() - 5, 10, 10) });
    QPointer<RunSliceEditor> self(this);
    RunLoop::main().after(clickTipLifetime, [self, tag] {
        if (self)
            self->removeClickTip(tag);
    });
}

void RunSliceEditor::removeClickTip(int tag)
{
    std::erase_if(m_clickTipAreas, [tag](const ClickTipArea& area) { return area.tag == tag; });
    m_tip.reset();
}

QString RunSliceEditor::clickTipText() const
{
    return m_tip ? m_tip->text() : QString();
}

std::vector<QRect> RunSliceEditor::clickTipRects() const
{
    std::vector<QRect> rects;
    for (const ClickTipArea& area : m_clickTipAreas)
        rects.push_back(area.rect);
    return rects;
}

// The answer tells eventFilter whether the tooltip request is used up; false leaves it to the
// normal handling.
bool RunSliceEditor::showClickTipAt(const QPoint& viewPoint, const QPoint& globalPoint)
{
    if (!m_tip)
        return false;
    const bool inside = std::any_of(m_clickTipAreas.begin(), m_clickTipAreas.end(),
        [&viewPoint](const ClickTipArea& area) { return area.rect.contains(viewPoint); });
    const QString text = clickTipText();
    if (!inside || text.isEmpty())
        return false;
    QToolTip::showText(globalPoint, text, m_sliceEditorView);
    return true;
}

void RunSliceEditor::emptyDialToolTip(SliceEditor& editor, double degrees)
{
    const std::shared_ptr<RunGroup> group = selectedGroup();
    // From now on there is nothing to add: no invitation stays behind.
    editor.setToolTip(
        DayDialTexts::emptyDialToolTip(group->date(), group->mode(), degrees).value_or(QString()));
}

// A slice without a session, as during an add, clears the text so that the tooltip of another
// slice does not remain.
void RunSliceEditor::sliceToolTip(SliceEditor& editor, const SlicePtr& slice)
{
    const auto run = slice ? runOfSlice(*slice) : nullptr;
    if (!run) {
        editor.setToolTip(QString());
        return;
    }
    editor.setToolTip(DayDialTexts::sliceToolTip(slice->name(), *run, selectedGroup()->date()));
}

// Builds the menu for a slice or for an empty place. Null means that no menu is to appear: for a
// session that cannot be edited, and for a place at or after the present moment.
std::unique_ptr<QMenu> RunSliceEditor::sliceContextMenu(
    const SlicePtr& slice, const QPointF&, double degrees)
{
    if (m_tornDown || !m_groupsController.selectedObject())
        return nullptr;
    QPointer<RunSliceEditor> self(this);
    // The caller owns it; the dial's own menu goes with the dial's view.
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("runSliceContextMenu"));
    // The items call runMenuBlock on this object with their block. The blocks hold the guarded
    // pointer, so one that runs late finds out whether the dial still exists.
    const auto addItem = [&](const QString& title, MenuBlock block, bool enabled) {
        auto* item = new MenuItem(title, QByteArrayLiteral("runMenuBlock"), QString(), menu.get());
        item->setTarget(this);
        item->setRepresentedObject(QVariant::fromValue(std::move(block)));
        item->setEnabled(enabled);
        menu->addAction(item);
    };
    if (slice) {
        const auto run = runOfSlice(*slice);
        if (!run || !isRunEditable(*run))
            return nullptr;
        // `slice` is a reference to the caller's pointer; the block needs its own copy to keep the
        // slice until the item is chosen.
        const SlicePtr target = slice;
        addItem(
            localized("Delete Session", "Delete Session"),
            [self, target] {
                if (self && self->m_sliceEditorView)
                    self->sliceEditor().removeSlice(target, true);
            },
            true);
        return menu;
    }
    const std::shared_ptr<RunGroup> group = selectedGroup();
    if (!(angles().date(degrees) < now()))
        return nullptr;
    // Both items are listed, but a group with a mode enables only its own: a group of work
    // sessions shows the break item greyed out. A group without a mode enables both.
    for (const Mode mode : { Mode::Work, Mode::Break }) {
        addItem(
            DayDialTexts::addSessionItemTitle(mode),
            [self, mode, degrees] {
                if (self)
                    self->addSession(mode == Mode::Break, degrees);
            },
            !group->mode() || *group->mode() == mode);
    }
    return menu;
}

// Shows the menu and returns without waiting for a choice. A menu still open from before is closed
// first.
void RunSliceEditor::showContextMenu(const SlicePtr& slice, const QPointF& point, double degrees)
{
    std::unique_ptr<QMenu> menu = sliceContextMenu(slice, point, degrees);
    if (!menu || !m_sliceEditorView)
        return;
    if (m_contextMenu)
        m_contextMenu->close();
    m_contextMenu = menu.release();
    // The menu passes from the unique pointer to the dial's view, which deletes it if it is still
    // there at the end. The window flags are handed over again because changing the parent without
    // them would turn the pop-up into a plain child widget.
    m_contextMenu->setParent(m_sliceEditorView, m_contextMenu->windowFlags());
    // Otherwise each closed menu would stay with the dial's view until the view itself goes.
    m_contextMenu->setAttribute(Qt::WA_DeleteOnClose);
    m_contextMenu->popup(m_sliceEditorView->mapToGlobal(point.toPoint()));
}
