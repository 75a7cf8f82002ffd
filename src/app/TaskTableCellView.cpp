/*
 * Builds the controls of one row once and refills them for whichever task the row shows, so the
 * same widget can serve many tasks in turn. configureCell() stores the task, fills both texts,
 * then reads the state through the binder and gives it to the button and the highlight box. Edits
 * travel the other way: a field that ends editing looks up the cell's current row and passes the
 * text to the manager under that row number. An event filter on the name field and the button
 * handles the field's edit look, the completion key and the tooltip, which is worked out on
 * demand.
 */
#include "app/TaskTableCellView.h"

#include "app/TaskDescriptionComboBox.h"
#include "app/TasksTableView.h"
#include "kit/ElidingLineEdit.h"
#include "kit/ImageAssets.h"
#include "kit/KitHelpers.h"
#include "kit/TintImageView.h"
#include "kit/WordCompletionMenu.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "store/AppDelegate.h"
#include "store/RecentTaskDescriptions.h"
#include "store/TavrinManager.h"
#include "store/TavrinTask.h"
#include "timer/TavrinSession.h"
#include "timer/TavrinSet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace {

// The number of whole characters in string[0, position); none when `position` splits one.
std::optional<qsizetype> charactersBefore(const QString& string, qsizetype position)
{
    // The end of the string is a valid position; only positions beyond it or below zero are
    // refused.
    if (position < 0 || position > string.size())
        return std::nullopt;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    qsizetype count = 0;
    finder.toStart();
    // Steps from one grapheme boundary to the next until `position` is reached or passed. For "e",
    // a combining accent and "x" the boundaries are 0, 2 and 3, so position 2 gives 1 character
    // and position 3 gives 2.
    while (finder.position() < position) {
        if (finder.toNextBoundary() < 0)
            return std::nullopt;
        ++count;
    }
    // Having stepped past `position` means it lies inside a character. In the example above
    // position 1 ends with the finder at 2, so there is no count.
    return finder.position() == position ? std::optional(count) : std::nullopt;
}

// A field's UTF-16 range as characters, for code that counts characters.
std::optional<TextRange> characterRange(const QString& string, qsizetype location, qsizetype length)
{
    // Both ends are converted from the start of the string, and the range fails when either end
    // splits a character. With the same three units, location 2 and length 1 become character 1,
    // length 1.
    const auto begin = charactersBefore(string, location);
    const auto end = charactersBefore(string, location + length);
    if (!begin || !end)
        return std::nullopt;
    return TextRange { *begin, *end - *begin };
}

// The highlight around the active or running task's row: a rounded tint of the accent colour.
class HighlightBox : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // The half-pixel inset puts the 1-pixel outline on pixel centres, so it stays sharp and inside
    // the widget. Fill and outline share the palette's highlight colour and differ only in alpha,
    // 28 and 150 of 255.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor accent = palette().color(QPalette::Highlight);
        QColor fill = accent;
        fill.setAlpha(28);
        accent.setAlpha(150);
        painter.setPen(QPen(accent, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    }
};

// Called before an edit is passed on, and before the row is looked up, so it applies even to a
// cell outside a table.
void requireAppDelegate()
{
    if (!AppDelegate::isRegistered())
        fatal("Invalid app delegate");
}

} // namespace

// Delegates to the constructor that only makes the controls, then arranges them. A subclass with
// its own arrangement starts from the other constructor, because a widget takes only one layout.
TaskTableCellView::TaskTableCellView(QWidget* parent)
    : TaskTableCellView(parent, NoLayout {})
{
    layOut();
}

TaskTableCellView::TaskTableCellView(QWidget* parent, NoLayout)
    : QWidget(parent)
{
    makeControls();
}

TaskTableCellView::~TaskTableCellView() = default;

void TaskTableCellView::makeControls()
{
    setAutoFillBackground(false);
    // The box belongs to no layout: resizeEvent() places it, and it is kept at the bottom of the
    // stacking order so that it does not cover the controls.
    m_box = new HighlightBox(this);
    m_box->setObjectName(QStringLiteral("box"));
    m_box->lower();
    m_box->hide();

    // A long name ends in "…" until it is edited.
    m_textField = new ElidingLineEdit(this);
    m_textField->setObjectName(QStringLiteral("textField"));
    m_textField->setAccessibleName(localized("Task name", "Tooltip for task name field"));
    m_textField->setFrame(false);
    QFont bold = m_textField->font();
    bold.setBold(true);
    m_textField->setFont(bold);
    // Read as a label until it is edited.
    QPalette flat = m_textField->palette();
    flat.setColor(QPalette::Base, Qt::transparent);
    m_textField->setPalette(flat);
    m_textField->installEventFilter(this);
    // editingFinished comes on Return as well as on loss of focus. Setting the text from code does
    // not emit it, so configureCell() can refill the field without writing to the store.
    connect(m_textField, &QLineEdit::editingFinished, this,
        [this] { controlTextDidEndEditing(m_textField); });

    m_descriptionTextField = new TaskDescriptionComboBox(this);
    m_descriptionTextField->setObjectName(QStringLiteral("descriptionTextField"));
    // The combo box gets this cell both as its source and as its field delegate, so the end of a
    // description edit arrives at controlTextDidEndEditing() like that of the name.
    m_descriptionTextField->setSource(this);
    m_descriptionTextField->setFieldDelegate(this);
    m_descriptionTextField->setAccessibleName(
        localized("Session description", "Tooltip for session description field"));

    m_actionButtonStack = new QWidget(this);
    m_actionButtonStack->setObjectName(QStringLiteral("actionButtonStack"));
    auto* stack = new QHBoxLayout(m_actionButtonStack);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_actionButton = new QPushButton(m_actionButtonStack);
    m_actionButton->setObjectName(QStringLiteral("actionButton"));
    m_actionButton->setCheckable(true);
    // Tab reaches it; a click leaves the focus where it was.
    m_actionButton->setFocusPolicy(Qt::TabFocus);
    m_actionButton->installEventFilter(this);
    // Button and badge have the same minimum width, which keeps the name field from jumping when a
    // short button label gives way to the badge.
    m_actionButton->setMinimumWidth(64);
    stack->addWidget(m_actionButton);
    m_doneBadge = new QFrame(m_actionButtonStack);
    m_doneBadge->setObjectName(QStringLiteral("doneBadge"));
    auto* badge = new QHBoxLayout(m_doneBadge);
    badge->setContentsMargins(0, 0, 0, 0);
    // Its picture is drawn when a done task first shows it.
    m_badgeImage = new TintImageView(m_doneBadge);
    m_badgeImage->setFixedSize(22, 22);
    badge->addWidget(m_badgeImage, 0, Qt::AlignCenter);
    m_doneBadge->setMinimumWidth(64);
    stack->addWidget(m_doneBadge);
    m_doneBadge->hide();
    // Listens to clicked and not to toggled: applyTaskState() calls setChecked(), which emits
    // toggled, and a mere refresh would then pass for a user's click.
    connect(m_actionButton, &QPushButton::clicked, this,
        [this] { emit actionClicked(m_actionButton); });
    // Gives the button a defined look before any task is set. During construction this virtual
    // call runs this class's version, so a subclass's override is not reached here.
    applyTaskState(TavrinTaskState::Idle);
}

// The name takes all spare width beside the button or badge, and the description gets the full
// width below them.
void TaskTableCellView::layOut()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 6, 10, 6);
    root->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(m_textField, 1);
    top->addWidget(m_actionButtonStack);
    root->addLayout(top);
    root->addWidget(m_descriptionTextField);
}

void TaskTableCellView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The box keeps 3 pixels free at the sides and 2 above and below: in a cell of 200 by 66 it
    // measures 194 by 62.
    m_box->setGeometry(rect().adjusted(3, 2, -3, -2));
}

// The task must be stored first, since the state getter reads it from the cell. A null task gives
// empty texts and the idle look, so nothing of the previous task remains in a reused cell.
void TaskTableCellView::configureCell(const std::shared_ptr<TavrinTask>& task)
{
    m_objectValue = task;
    m_textField->setText(task ? task->name().value_or(QString()) : QString());
    // The row is its task for a screen reader.
    setAccessibleName(m_textField->text());
    // Setting the text leaves the cursor at its end; moving it to the front makes a long name show
    // its beginning.
    m_textField->setCursorPosition(0);
    m_descriptionTextField->setText(task ? task->taskDescription().value_or(QString()) : QString());
    // The state is read once and used for both, so button and box cannot disagree within one
    // refresh.
    const TavrinTaskState state = stateBinder().get();
    stateBinder().update(state);
    showBoxForState(state);
}

// Made on first use and then kept for the life of the cell. The getter looks at the cell's task at
// the time of each call, so the binder stays right when the cell is given another task.
const RequiredBinder<TavrinTaskState>& TaskTableCellView::stateBinder()
{
    if (!m_stateBinder) {
        m_stateBinder.emplace(
            [this] {
                return m_objectValue ? TavrinManager::shared().taskState(*m_objectValue)
                                     : TavrinTaskState::Idle;
            },
            [](const TavrinTaskState&) {},
            [this](const TavrinTaskState& state) { applyTaskState(state); });
    }
    return *m_stateBinder;
}

// Sets text, checked state, help and visibility together. The highlight box is not touched here:
// Idle and Active look the same on the button, and a caller that needs the box to follow must also
// call showBoxForState().
void TaskTableCellView::applyTaskState(TavrinTaskState state)
{
    switch (state) {
    case TavrinTaskState::Idle:
    case TavrinTaskState::Active:
        m_actionButton->setText(localized("Start", "Start"));
        // A click has already flipped the button, so the checked state is set outright in every
        // case. If a click on Start leaves the task idle, the next update releases the button
        // again.
        m_actionButton->setChecked(false);
        break;
    case TavrinTaskState::Running:
        m_actionButton->setText(localized("Stop", "Stop"));
        m_actionButton->setChecked(true);
        break;
    case TavrinTaskState::Done:
        m_actionButton->setText(QString());
        m_actionButton->setChecked(false);
        break;
    }
    m_actionButton->setEnabled(true);
    m_actionButton->setToolTip(actionHelp(state));
    m_actionButton->setAccessibleDescription(m_actionButton->toolTip());
    const bool done = state == TavrinTaskState::Done;
    // The picture is loaded only while the badge has none, so rows that never show a done task do
    // not pay for it.
    if (done && m_badgeImage->image().isNull())
        m_badgeImage->setImage(ImageAssets::viewImageNamed(TintImageView::checkmarkCircleName()));
    m_actionButton->setVisible(!done);
    m_doneBadge->setVisible(done);
}

void TaskTableCellView::showBoxForState(TavrinTaskState state)
{
    m_box->setVisible(state == TavrinTaskState::Active || state == TavrinTaskState::Running);
}

// The cell's own state decides first, then the manager's. An idle task offers to take over the
// session while another one runs, to resume while the manager is paused, and otherwise to start a
// break or work by the session's mode. In that last case the manager must have a set with a
// session, as both are dereferenced.
QString TaskTableCellView::actionHelp(TavrinTaskState state)
{
    if (state == TavrinTaskState::Running)
        return localized("Click to pause", "Tooltip of the circle of a running session");
    if (state == TavrinTaskState::Done)
        return QString();
    const TavrinManager& manager = TavrinManager::shared();
    switch (manager.state()) {
    case TavrinWork::State::running:
        return localized("Click to move the session to this task",
            "Tooltip of a task's Start button while another task's session runs");
    case TavrinWork::State::paused:
        return localized("Click to resume on this task",
            "Tooltip of a task's Start button while a session is paused");
    case TavrinWork::State::idle:
        break;
    }
    return manager.tavrinSet()->session->mode == Mode::Break
        ? localized("Click to start a break", "Tooltip of a task's Start button for a break")
        : localized("Click to start work", "Tooltip of a task's Start button");
}

QList<QWidget*> TaskTableCellView::tabChain() const
{
    return { m_textField, m_actionButton, m_descriptionTextField };
}

bool TaskTableCellView::isShowingActionButton() const
{
    // isHidden() tells what was set on the button itself, whereas isVisible() would also be false
    // whenever the cell or its window is not shown.
    return !m_actionButton->isHidden();
}

bool TaskTableCellView::isShowingDoneBadge() const
{
    return !m_doneBadge->isHidden();
}

TasksTableView* TaskTableCellView::tableView() const
{
    // Cells are children of the table's viewport, so the table is two parents up. A cell with no
    // parent, or held by something else, gives null.
    QWidget* up = parentWidget();
    return up ? qobject_cast<TasksTableView*>(up->parentWidget()) : nullptr;
}

int TaskTableCellView::row() const
{
    // Asked from the table each time and not stored, because a cell is reused for other rows.
    TasksTableView* table = tableView();
    return table ? table->rowForView(this) : -1;
}

void TaskTableCellView::controlTextDidEndEditing(QObject* field)
{
    if (field != m_textField && field != m_descriptionTextField)
        return;
    requireAppDelegate();
    // A cell without a row, such as one waiting in the table's reuse pool, drops the text, as
    // there is no row number to store it under.
    const int r = row();
    if (r < 0)
        return;
    if (field == m_textField) {
        TavrinManager::shared().renameTask(r, m_textField->text());
        return;
    }
    const QString text = m_descriptionTextField->text();
    // The description goes to the task and also to the recent descriptions; a new name goes to the
    // task alone.
    TavrinManager::shared().setTaskDescription(r, text);
    RecentTaskDescriptions::shared().add(text);
}

void TaskTableCellView::descriptionChosen(const QString& text)
{
    const int r = row();
    if (r < 0)
        return;
    // Takes the text from the argument and not from the field, so it does not depend on when the
    // combo box updates its own text.
    TavrinManager::shared().setTaskDescription(r, text);
    RecentTaskDescriptions::shared().add(text);
}

QStringList TaskTableCellView::completions(
    const QString& text, int location, int length, const QStringList& proposed) const
{
    if (!m_objectValue)
        return proposed;
    // The range must fall on whole characters as well as inside the text. For "fix lo" with
    // location 4 and length 2 it passes, and the task is asked to complete "lo"; a range that cuts
    // an accented character in two gives `proposed` back. The task itself receives the UTF-16
    // positions.
    const auto characters = characterRange(text, location, length);
    if (!characters || !rangeFromNSRange(text, *characters))
        return proposed;
    return m_objectValue->descriptionCompletions(text.mid(location, length), location, length);
}

// Only the completion key is consumed. The other events are adjusted for and passed on, so a
// tooltip event goes on to show the text that was set a moment before.
bool TaskTableCellView::eventFilter(QObject* watched, QEvent* event)
{
    // The help follows the session, which changes without this row hearing of it.
    if (watched == m_actionButton
        && (event->type() == QEvent::ToolTip || event->type() == QEvent::FocusIn))
        m_actionButton->setToolTip(actionHelp(stateBinder().get()));
    if (watched == m_textField
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool editing = event->type() == QEvent::FocusIn;
        m_textField->setFrame(editing);
        // While editing, the field takes the cell's own palette and so an opaque background;
        // afterwards the transparent base lets the highlight box show through again.
        m_textField->setPalette(editing ? palette() : [this] {
            QPalette flat = palette();
            flat.setColor(QPalette::Base, Qt::transparent);
            return flat;
        }());
    }
    if (watched == m_textField && event->type() == QEvent::KeyPress) {
        if (WordCompletionMenu::isCompletionKey(*static_cast<QKeyEvent*>(event))) {
            // Returning true keeps the key from the line edit, which would otherwise handle it as
            // well.
            showCompletions();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TaskTableCellView::showCompletions()
{
    // No proposed words are passed, so without a task or with an unusable range the list is empty.
    WordCompletionMenu::show(*m_textField, [this](const QString& text, int location, int length) {
        return completions(text, location, length);
    });
}
