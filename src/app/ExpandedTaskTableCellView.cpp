/*
 * Builds a task row of two lines and keeps its large or compact look in step with the task. The
 * constructor makes the widgets once and places those supplied by TaskTableCellView among them;
 * configureCell() then fills them for whichever task the row shows. The disclosure button's
 * checked state holds the current look: configureCell() sets it from the task, and a click writes
 * it back to the task. Both go through styleBinder(), whose functions finish in
 * applySidebarStyle(). The menu is made once too, and its state is refreshed as it opens.
 */
#include "app/ExpandedTaskTableCellView.h"

#include "kit/ImageAssets.h"

#include "app/TaskDescriptionComboBox.h"
#include "app/TasksTableView.h"
#include "app/TotalWorkedTimeStackView.h"
#include "kit/ImageAssets.h"
#include "platform/Localization.h"
#include "store/TavrinManager.h"
#include "store/TavrinTask.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The disclosure triangle: pointing right for the compact look, down for the large one; it
// never looks pressed.
class DisclosureButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // Draws everything itself without calling the base class, so the style's frame and pressed
    // look do not appear. Hover is shown by a more opaque colour instead.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = palette().color(QPalette::WindowText);
        color.setAlphaF(underMouse() ? 0.85f : 0.55f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        const QPointF c = QRectF(rect()).center();
        const qreal r = 4.5;
        QPolygonF triangle;
        // In the 20 by 20 button the centre is (10, 10), so the downward triangle has corners
        // (5.5, 7.75), (14.5, 7.75) and (10, 13.375).
        if (isChecked())
            triangle << QPointF(c.x() - r, c.y() - r / 2) << QPointF(c.x() + r, c.y() - r / 2)
                     << QPointF(c.x(), c.y() + r * 0.75);
        else
            triangle << QPointF(c.x() - r / 2, c.y() - r) << QPointF(c.x() - r / 2, c.y() + r)
                     << QPointF(c.x() + r * 0.75, c.y());
        painter.drawPolygon(triangle);
        // The style's focus mark is lost with the base painting, so it is drawn here. The inset of
        // 1 keeps the pen, 2 wide and centred on the outline, inside the widget.
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        }
    }
};

} // namespace

ExpandedTaskTableCellView::ExpandedTaskTableCellView(QWidget* parent)
    : TaskTableCellView(parent, NoLayout {})
{
    // A widget holds one layout at a time, so this relies on the base constructor chosen by
    // NoLayout not having installed its own.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 5, 10, 5);
    outer->setSpacing(0);
    m_rootStackView = new QWidget(this);
    m_rootStackView->setObjectName(QStringLiteral("rootStackView"));
    outer->addWidget(m_rootStackView);
    auto* root = new QVBoxLayout(m_rootStackView);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(3);

    m_mainTaskStackView = new QWidget(m_rootStackView);
    m_mainTaskStackView->setObjectName(QStringLiteral("mainTaskStackView"));
    auto* main = new QHBoxLayout(m_mainTaskStackView);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(6);
    m_disclosureButton = new DisclosureButton(m_mainTaskStackView);
    m_disclosureButton->setObjectName(QStringLiteral("disclosureButton"));
    m_disclosureButton->setCheckable(true);
    m_disclosureButton->setAutoRaise(true);
    m_disclosureButton->setFocusPolicy(Qt::TabFocus);
    m_disclosureButton->setFixedSize(20, 20);
    // Tasks start large.
    m_disclosureButton->setChecked(true);
    main->addWidget(m_disclosureButton);
    m_taskNameStackView = new QWidget(m_mainTaskStackView);
    m_taskNameStackView->setObjectName(QStringLiteral("taskNameStackView"));
    auto* name = new QHBoxLayout(m_taskNameStackView);
    name->setContentsMargins(0, 0, 0, 0);
    // Adding the base class's field to this layout also makes it a child of m_taskNameStackView,
    // so hiding or moving that widget takes the field along.
    name->addWidget(textField());
    main->addWidget(m_taskNameStackView, 1);
    main->addWidget(actionButtonStack());
    m_logButton = new QToolButton(m_mainTaskStackView);
    m_logButton->setObjectName(QStringLiteral("logButton"));
    m_logButton->setIcon(ImageAssets::iconNamed(QStringLiteral("TaskLog")));
    m_logButton->setIconSize(QSize(16, 16));
    m_logButton->setToolTip(
        localized("Sessions log", "Tooltip of the task row's button that opens its sessions"));
    m_logButton->setAccessibleName(m_logButton->toolTip());
    m_logButton->setAutoRaise(true);
    m_logButton->setFocusPolicy(Qt::TabFocus);
    m_logButton->setFixedSize(24, 22);
    connect(
        m_logButton, &QToolButton::clicked, this, [this] { emit logButtonClicked(m_logButton); });
    main->addWidget(m_logButton);
    m_menuButton = new QToolButton(m_mainTaskStackView);
    m_menuButton->setObjectName(QStringLiteral("menuButton"));
    m_menuButton->setText(QStringLiteral("\u22EF"));
    m_menuButton->setToolTip(localized("Task actions", "Tooltip of the task row's menu button"));
    m_menuButton->setAccessibleName(m_menuButton->toolTip());
    m_menuButton->setAutoRaise(true);
    m_menuButton->setFocusPolicy(Qt::TabFocus);
    m_menuButton->setFixedSize(24, 22);
    m_menu = new QMenu(m_menuButton);
    // The tag is stored as the action's data so that menuNeedsUpdate() can recognise the item
    // whatever its title. The inner lambda copies the tag, because the parameter is gone once
    // addItem returns.
    auto addItem = [this](MenuTag tag, const QString& title) {
        QAction* item = m_menu->addAction(title);
        item->setData(int(tag));
        connect(item, &QAction::triggered, this, [this, tag] { emit menuItemChosen(this, tag); });
    };
    addItem(CompleteTag, completeItemTitle(false));
    addItem(
        ResetTag, localized("Reset Sessions", "Task menu item: deletes every session of the task"));
    m_menu->addSeparator();
    addItem(DeleteTag, localized("Delete Task…", "Task menu item: deletes the task after asking"));
    // popup() emits aboutToShow before the menu appears, so titles and enabled states are current
    // when the user sees them.
    connect(m_menu, &QMenu::aboutToShow, this, &ExpandedTaskTableCellView::menuNeedsUpdate);
    // Opened by hand with its top left corner at the button's bottom left; popup() returns at once
    // and does not wait for a choice.
    connect(m_menuButton, &QToolButton::clicked, this,
        [this] { m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height()))); });
    main->addWidget(m_menuButton);
    root->addWidget(m_mainTaskStackView);

    m_secondaryTaskStackView = new QWidget(m_rootStackView);
    m_secondaryTaskStackView->setObjectName(QStringLiteral("secondaryTaskStackView"));
    // The left margin of 26 is the disclosure button's width of 20 plus the main row's spacing of
    // 6. The right margin of 30 likewise equals the menu button's 24 plus 6. Change these numbers
    // together, or the two lines stop lining up.
    auto* secondary = new QHBoxLayout(m_secondaryTaskStackView);
    // Under the name, past the disclosure button.
    secondary->setContentsMargins(26, 0, 30, 0);
    secondary->setSpacing(10);
    secondary->addWidget(descriptionTextField(), 1);
    m_totalWorkedTimeStackView = new TotalWorkedTimeStackView(m_secondaryTaskStackView);
    m_totalWorkedTimeStackView->setObjectName(QStringLiteral("totalWorkedTimeStackView"));
    m_totalWorkedTimeStackView->setMinimumWidth(130);
    secondary->addWidget(m_totalWorkedTimeStackView);
    root->addWidget(m_secondaryTaskStackView);
    // Takes any spare height, so both lines stay at the top of the row.
    root->addStretch(1);

    // Connected to clicked, not toggled: setChecked() does not emit clicked, so putting a task's
    // style on the button does not write it back to the task.
    connect(m_disclosureButton, &QToolButton::clicked, this,
        [this] { toggleSidebarStyle(m_disclosureButton); });
    connect(m_totalWorkedTimeStackView, &TotalWorkedTimeStackView::subtractMinuteClicked, this,
        &ExpandedTaskTableCellView::subtractMinuteClicked);
    connect(m_totalWorkedTimeStackView, &TotalWorkedTimeStackView::addMinuteClicked, this,
        &ExpandedTaskTableCellView::addMinuteClicked);
    // The button was checked before any of its look was set, so its first tooltip and accessible
    // name come from this call.
    updateDisclosureLook();
}

ExpandedTaskTableCellView::~ExpandedTaskTableCellView() = default;

void ExpandedTaskTableCellView::configureCell(const std::shared_ptr<TavrinTask>& task)
{
    TaskTableCellView::configureCell(task);
    m_totalWorkedTimeStackView->setObjectValue(task ? task->workedTime() : 0.0);
    // A missing task and a stored value that matches no style both give the large look.
    const SidebarStyle style = task
        ? sidebarStyleFromRawValue(task->sidebarViewStyle()).value_or(SidebarStyle::Large)
        : SidebarStyle::Large;
    // Skipped when the button already shows the style, which spares the table a height notice for
    // each reconfigured row. A style read from the task goes through update(); one chosen by the
    // user goes through set().
    if (m_disclosureButton->isChecked() != (style == SidebarStyle::Large))
        styleBinder().update(style);
}

// Changes the time alone, leaving the task, the style and the row's height as they are.
void ExpandedTaskTableCellView::showWorkedTime(double seconds)
{
    m_totalWorkedTimeStackView->setObjectValue(seconds);
}

const RequiredBinder<SidebarStyle>& ExpandedTaskTableCellView::styleBinder()
{
    // Made on first use and then kept. The functions capture this and read the button and the task
    // when they are called, so the binder stays valid when the row is given another task.
    if (!m_styleBinder) {
        m_styleBinder.emplace(
            [this] {
                return m_disclosureButton->isChecked() ? SidebarStyle::Large
                                                       : SidebarStyle::Compact;
            },
            [this](const SidebarStyle& style) {
                // Without a task there is nothing to store the style in, but the row still changes
                // its look. The button is not set here, because the click has already switched it.
                if (const auto& shown = task())
                    shown->setSidebarViewStyle(rawValue(style));
                applySidebarStyle();
            },
            [this](const SidebarStyle& style) {
                m_disclosureButton->setChecked(style == SidebarStyle::Large);
                applySidebarStyle();
            });
    }
    return *m_styleBinder;
}

void ExpandedTaskTableCellView::applySidebarStyle()
{
    const bool large = m_disclosureButton->isChecked();
    // Done before the table is told about the height, so that a size measured from then on is that
    // of the new look.
    m_secondaryTaskStackView->setVisible(large);
    updateDisclosureLook();
    // The row takes the height of its new look.
    if (TasksTableView* table = tableView()) {
        // The row number is looked up at each change, since rows can move. A negative result means
        // the table has no row for this cell, and then no height is reported.
        const int r = table->rowForView(this);
        if (r >= 0)
            table->noteHeightOfRowChanged(r);
    }
}

void ExpandedTaskTableCellView::toggleSidebarStyle(QToolButton* sender)
{
    if (!sender)
        return;
    // Qt switches a checkable button before emitting clicked, so the state read here is already
    // the new one: a click on a large row finds it unchecked and chooses Compact.
    styleBinder().set(sender->isChecked() ? SidebarStyle::Large : SidebarStyle::Compact);
}

void ExpandedTaskTableCellView::updateDisclosureLook()
{
    const bool large = m_disclosureButton->isChecked();
    m_disclosureButton->update();
    m_disclosureButton->setToolTip(large
            ? localized("Hide details", "Tooltip of the disclosure button of a large task row")
            : localized("Show details", "Tooltip of the disclosure button of a compact task row"));
    // One name whatever the look; the reader tells the look by the button's checked state.
    m_disclosureButton->setAccessibleName(
        localized("Show details", "Tooltip of the disclosure button of a compact task row"));
}

// Follows the reading order: the main line from left to right, then the description below it. The
// description stays in the list in the compact look, where its container is hidden.
QList<QWidget*> ExpandedTaskTableCellView::tabChain() const
{
    return { m_disclosureButton, textField(), actionButton(), m_logButton, m_menuButton,
        descriptionTextField() };
}

void ExpandedTaskTableCellView::menuNeedsUpdate()
{
    const auto& shown = task();
    // The null test comes first because taskState() is given the dereferenced task; a row without
    // a task counts as not running.
    const bool running
        = shown && TavrinManager::shared().taskState(*shown) == TavrinTaskState::Running;
    for (QAction* item : m_menu->actions()) {
        // Separators belong to actions() too but carry no tag; their empty data would read as 0.
        if (item->isSeparator())
            continue;
        const int tag = item->data().toInt();
        // Titled also while disabled: no item shows without a title.
        if (tag == CompleteTag)
            item->setText(completeItemTitle(shown && shown->complete()));
        // While the task runs, the tags from CompleteTag to DeleteTag are disabled. This is a
        // range test on the numbers of MenuTag, so a tag placed between those two is disabled as
        // well, and reordering them changes which items are affected.
        if (running) {
            if (tag == TitleTag || tag == LogTag)
                item->setEnabled(true);
            else if (tag >= CompleteTag && tag <= DeleteTag)
                item->setEnabled(false);
            continue;
        }
        // The actions live as long as the menu, so an item disabled at an opening while the task
        // ran has to be enabled again here.
        item->setEnabled(true);
    }
}

QString ExpandedTaskTableCellView::completeItemTitle(bool complete)
{
    // Whole phrases: a translation must agree the state with the word for a task.
    return complete ? localized("Mark as In Progress", "Task menu item: reopens the task")
                    : localized("Mark as Completed", "Task menu item: completes the task");
}
