#include "editors/RunSliceEditor.h"

#include "desktop/SceneRegistry.h"
#include "editors/DayDialLegend.h"
#include "editors/LegendaColorView.h"
#include "editors/RunSliceEditorBackground.h"
#include "editors/RunSlices.h"
#include "editors/SessionColors.h"
#include "editors/SummaryPopoverController.h"
#include "kit/ImageAssets.h"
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
#include "platform/RunLoop.h"
#include "store/RunGroupsOfSessions.h"
#include "store/TavrinManager.h"
#include "store/TavrinRun.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString backNavigationTitle = QStringLiteral("backNavigation");
const QString forwardNavigationTitle = QStringLiteral("forwardNavigation");
} // namespace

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
    m_groupsController.setSelectionObserver([this] { groupsSelectionChanged(); });
}

RunSliceEditor::~RunSliceEditor()
{
    tearDown();
    if (m_view)
        m_view->removeEventFilter(this);
    if (m_sliceEditorView) {
        m_sliceEditorView->removeEventFilter(this);
        sliceEditor().setDelegate(nullptr);
    }
}

QWidget* RunSliceEditor::view()
{
    if (!m_view) {
        m_view = loadView();
        viewDidLoad();
    }
    return m_view;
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
    return root;
}

void RunSliceEditor::setUpSliceEditor()
{
    SliceEditor& dial = sliceEditor();
    dial.setCrownGradient(
        SliceGradient(SliceColors::grey(0.71224135, 0.05), SliceColors::grey(0.87864393, 0.05)));
    // The dial keeps the same 0.5 s between neighbours as the sessions themselves.
    dial.setSliceGap(DayDialAngles::degreesOfDuration(RunsManager::defaultRunGap));
}

void RunSliceEditor::setUpNavigator(QWidget* root)
{
    m_backNavigationMenu = new QMenu(backNavigationTitle, root);
    m_backNavigationMenu->setObjectName(backNavigationTitle);
    m_forwardNavigationMenu = new QMenu(forwardNavigationTitle, root);
    m_forwardNavigationMenu->setObjectName(forwardNavigationTitle);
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

void RunSliceEditor::setUpLegend()
{
    m_breakLegenda->setMode(Mode::Break);
    m_otherWorkLegenda->setActive(false);
    m_otherWorkLegenda->setMode(Mode::Work);
    m_otherWorkLegenda->setUseCustomGradient(true);
    m_otherWorkLegenda->setCustomGradient(SessionColors::otherTaskGradient(false));
    m_otherWorkLegenda->setCustomGradientDisabled(SessionColors::otherTaskGradient(true));
}

void RunSliceEditor::viewDidLoad()
{
    addManagerObserver();
    m_tavrinRunEditorContainer->hide();
    m_tavrinRunEditorMessageView->show();
    sliceEditor().setDelegate(this);
    m_observingSelection = true;
    if (m_representedObject.has_value()) {
        showNavigatorForGroups();
        refreshDayHeader();
    }
}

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

void RunSliceEditor::setRepresentedObject(const std::any& object)
{
    const auto* groups = std::any_cast<RunGroupList>(&object);
    if (!groups || groups->empty()
        || std::any_of(groups->begin(), groups->end(), [](const auto& g) { return !g; }))
        fatal(QStringLiteral("RunSliceEditor represented object is expected to be a RunGroup "
                             "array with at least one object"));
    const auto* previous = std::any_cast<RunGroupList>(&m_representedObject);
    const int newCount = int(groups->size());
    const int shift = previous ? newCount - int(previous->size()) : 0;
    m_representedObject = object;

    m_refreshingObject = true;
    m_refreshingGroupsController = true;
    const std::optional<int> selection = m_groupsController.selectionIndex();
    m_groupsController.setContent(*groups);
    m_refreshingGroupsController = false;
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

std::shared_ptr<RunGroup> RunSliceEditor::selectedGroup() const
{
    auto group = m_groupsController.selectedObject();
    if (!group)
        fatal(QStringLiteral("invalid selection in groups controller"));
    return group;
}

void RunSliceEditor::groupsSelectionChanged()
{
    if (m_refreshingGroupsController || !m_observingSelection || !m_view)
        return;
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

void RunSliceEditor::menuNeedsUpdate(QMenu* menu)
{
    if (!menu)
        return;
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
        const int index = item.groupIndex;
        auto* menuItem
            = new MenuItem(item.title, QByteArrayLiteral("runMenuBlock"), QString(), menu);
        menuItem->setTarget(this);
        menuItem->setRepresentedObject(QVariant::fromValue(RunSliceEditor::MenuBlock(
            [this, index] { m_groupsController.setSelectionIndex(index); })));
        menu->addAction(menuItem);
    }
}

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

const std::shared_ptr<RunGroup>& RunSliceEditor::fatGroup()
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

void RunSliceEditor::refreshSlice(const SlicePtr& slice, const TavrinRun& run, bool animated)
{
    if (!slice)
        return;
    const AngleRange range = runAngles(run);
    sliceEditor().setSliceRange(slice, animated, range.start, range.end);
    applyRunColours(*slice, run, *selectedGroup());
    sliceEditor().setNeedsDisplay();
}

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

void RunSliceEditor::rebuildDayView()
{
    ++m_rebuilds;
    std::shared_ptr<TavrinRun> reselect;
    if (RunGroupEditorDelegate* d = delegate())
        reselect = d->selectedRun();
    else if (m_selectedRun && m_selectedRun->task() && !m_selectedRun->isDeleted())
        reselect = m_selectedRun;
    m_fatGroup = makeFatGroup(TavrinManager::shared(), selectedGroup()->date());
    updateLegend();
    updateTotalsAndRunningLabel();
    std::vector<SlicePtr> slices;
    slices.reserve(m_fatGroup->runList().size());
    for (const auto& run : m_fatGroup->runList())
        slices.push_back(sliceForRun(run, false));
    SliceEditor& dial = sliceEditor();
    dial.setSlices(std::move(slices));
    dial.clearSortedboundedSlices();
    dial.setNeedsDisplay();
    // The session editor's place always exists here, so the selection is always brought back.
    selectedRunBinder().update(reselect);
}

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

void RunSliceEditor::updateTotalsAndRunningLabel()
{
    const RunGroup& selected = *selectedGroup();
    const RunGroup& fat = *fatGroup();
    const RunSliceTotal chosen = defaultTotal(selected);
    if (m_totalsPopup) {
        m_totalsPopup->removeAllItems();
        int chosenIndex = -1;
        for (const auto& total : totalsMenuItems(selected, fat)) {
            if (!total) {
                m_totalsPopup->addSeparator();
                continue;
            }
            auto* item = new MenuItem;
            item->setText(total->itemText(selected, fat));
            item->setRepresentedObject(QVariant::fromValue(*total));
            if (*total == chosen)
                chosenIndex = m_totalsPopup->count();
            m_totalsPopup->addMenuItem(item);
        }
        // The pop-up shows the default total's own item.
        if (chosenIndex >= 0)
            m_totalsPopup->setCurrentIndex(chosenIndex);
    }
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
                m_selectedRun = run;
                if (m_sliceEditorView) {
                    SliceEditor& dial = sliceEditor();
                    if (!run) {
                        dial.setSelectedSlice(nullptr);
                    } else {
                        // Chosen by the model: the dial must not report it back.
                        dial.setDelegate(nullptr);
                        dial.setSelectedSlice(sliceOfRun(*run));
                        dial.setDelegate(this);
                    }
                }
                updateSelectedRunUI();
            });
    }
    return *m_selectedRunBinder;
}

void RunSliceEditor::updateSelectedRunUI()
{
    if (!m_tavrinRunEditorContainer || !m_tavrinRunEditorMessageView)
        fatal(QStringLiteral("RunSliceEditor has no session editor container"));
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
    selectedRunBinder().set(selected ? runOfSlice(*selected) : nullptr);
    updateSelectedRunUI();
}

Slice::HandleSet RunSliceEditor::handlesForSlice(SliceEditor&, const SlicePtr&)
{
    // Sessions are only selected here; resizing them comes with their undo.
    return {};
}

bool RunSliceEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Return, unused by the control that has the focus, is the close button's key.
    if (watched == m_view && event->type() == QEvent::KeyPress && m_closeButton
        && m_closeButton->isVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_closeButton->click();
            return true;
        }
    }
    // The dial's Delete key would take a slice away without deleting its session.
    if (watched == m_sliceEditorView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
            return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---- Observation and teardown ----------------------------------------------------------------

void RunSliceEditor::addManagerObserver()
{
    QPointer<RunSliceEditor> self(this);
    m_tavrinManagerNotificationObserver
        = NotificationCenter::defaultCenter().addObserver(TavrinManager::notificationName(),
            &TavrinManager::shared(), [self](const Notification& notification) {
                const TavrinManager::Event* event = TavrinManager::event(notification);
                if (self && event)
                    self->managerEventReceived(*event);
            });
}

void RunSliceEditor::removeManagerObserver()
{
    m_tavrinManagerNotificationObserver.reset();
}

void RunSliceEditor::managerEventReceived(const TavrinManagerEvent& event)
{
    if (!m_view || !m_groupsController.selectedObject())
        return;
    if (const auto* modified = event.as<TavrinManagerEvent::RunModified>()) {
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

void RunSliceEditor::popoverWillClose()
{
    tearDown();
}

void RunSliceEditor::tearDown()
{
    removeManagerObserver();
    m_observingSelection = false;
    m_selectedRunBinder.reset();
    clearClickHandlers();
}

void RunSliceEditor::clearClickHandlers()
{
    if (!m_sliceEditorView)
        return;
    sliceEditor().clickedSliceAtDegreesWithEvent = nullptr;
    sliceEditor().controlClickedSliceInPointAtDegrees = nullptr;
}
