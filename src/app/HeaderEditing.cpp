/*
 * Turns two header labels into editable text: releasing the left button on a label opens a
 * temporary line edit over it, and the end of that edit passes the text to the manager for the
 * active task and then back to the label. Both edits run through beginEditing() and
 * finishEditing(), each with its own label, field pointer and monitor flag. One event filter
 * serves the labels, the widgets around them and, during an edit, the whole application, so that a
 * press elsewhere can end it. The prepare methods must run first, since beginning an edit without
 * its label is fatal.
 */
#include "app/HeaderEditing.h"

#include "app/MainDescriptionButton.h"
#include "app/ViewController.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "store/RecentTaskDescriptions.h"
#include "store/TavrinManager.h"
#include "store/TavrinTask.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

namespace {

TavrinManager& manager()
{
    return TavrinManager::shared();
}

// While its field lies over it the label is transparent.
void setLabelHidden(QLabel* label, bool hidden)
{
    if (!label)
        return;
    if (hidden) {
        // Zero opacity keeps the label's place and geometry, which a hidden label in a layout
        // would lose. The label owns the effect, so setting null below deletes it and the text is
        // drawn again.
        auto* effect = new QGraphicsOpacityEffect(label);
        effect->setOpacity(0);
        label->setGraphicsEffect(effect);
    } else {
        label->setGraphicsEffect(nullptr);
    }
}

} // namespace

HeaderEditing::HeaderEditing(ViewController& list)
    : QObject(&list)
    , m_list(list)
{
    // The signal comes with each change of the focus window, also when no window of the program
    // has the focus any more; which window it was does not matter here.
    m_focusWindowConnection = connect(qApp, &QGuiApplication::focusWindowChanged, this,
        [this](QWindow*) { windowDidResignKey(); });
}

HeaderEditing::~HeaderEditing()
{
    // qApp is null once the application object is gone, which can happen before a late destruction
    // of this object.
    if (qApp)
        qApp->removeEventFilter(this);
}

void HeaderEditing::prepareNameLabel(QLabel* label)
{
    if (!label)
        fatal("The task list has no name label");
    m_nameLabel = label;
    label->clear();
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setToolTip(localized("Task name", "Tooltip for task name field"));
    label->installEventFilter(this);
}

void HeaderEditing::prepareDescriptionLabel(QLabel* label)
{
    if (!label)
        fatal("The task list has no description label");
    m_descriptionLabel = label;
    label->clear();
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setToolTip(localized("Session description", "Tooltip for session description field"));
    label->installEventFilter(this);

    QWidget* row = label->parentWidget();
    QWidget* container = row ? row->parentWidget() : nullptr;
    // The button is a child of the container, not of the labels' row, so it takes no room from the
    // labels and has to be placed by hand.
    auto* button = new MainDescriptionButton(container);
    button->setObjectName(QStringLiteral("recentDescriptionsPopupButton"));
    button->setViewController(&m_list);
    button->setToolTip(localized("Choose a recent description for current session",
        "Tooltip for recent task descriptions popup button"));
    button->setAccessibleName(button->toolTip());
    button->setFixedSize(25, 25);
    m_descriptionButton = button;
    buildRecentDescriptionsMenu(button);
    // Keyboard activation: the same as a press.
    connect(button, &QToolButton::clicked, this, [this, button] {
        if (button->viewController())
            updateDescriptionsMenuBeforeShow(button);
    });
    if (!container)
        return;
    // A container exists only when there is a row, so `row` needs no test of its own. Both are
    // watched because a change in either can shift the row's end or the description, and the
    // button must then follow.
    row->installEventFilter(this);
    container->installEventFilter(this);
    placeDescriptionButton();
}

void HeaderEditing::placeDescriptionButton()
{
    MainDescriptionButton* button = m_descriptionButton;
    QLabel* label = m_descriptionLabel;
    if (!button || !label || !label->parentWidget() || button->parentWidget() == nullptr)
        return;
    QWidget* row = label->parentWidget();
    QWidget* container = button->parentWidget();
    // At the end of the labels' row, centred on the description.
    const QPoint rowEnd = row->mapTo(container, QPoint(row->width(), 0));
    // Both points are mapped into the container, the button's parent, since move() takes parent
    // coordinates. With the row ending at x 400 and the label's centre at y 30, the 25 by 25
    // button goes to x 375 and y 18, as 25 / 2 gives 12.
    const QPoint labelCentre = label->mapTo(container, QPoint(0, label->height() / 2));
    button->move(rowEnd.x() - button->width(), labelCentre.y() - button->height() / 2);
    button->raise();
}

QLineEdit* HeaderEditing::makeTempField(QLabel* label)
{
    QWidget* superview = label->parentWidget();
    auto* field = new QLineEdit(superview);
    field->setText(label->text());
    field->setFont(label->font());
    field->setAlignment(Qt::AlignCenter);
    field->setFrame(false);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { border: 2px solid palette(mid); background: palette(base); }"));
    int width = tempFieldWidth;
    if (superview)
        width = std::min(width, superview->width());
    const QRect frame = label->geometry();
    // Half of the extra width goes to each side, which centres the field on the label, and the
    // clamp then keeps it inside the row. A label at x 100, 200 wide, in a row of 400 gets a field
    // of 360 at x 20; a label at x 10, 100 wide, would give -120 and so starts at 0.
    int x = frame.x() - (width - frame.width()) / 2;
    if (superview)
        x = std::clamp(x, 0, std::max(0, superview->width() - width));
    field->setGeometry(x, frame.y(), width, std::max(frame.height(), field->sizeHint().height()));
    return field;
}

void HeaderEditing::dropTempField(QPointer<QLineEdit>& field, QLabel* label)
{
    if (field) {
        // The slot is emptied and the signals are cut before hide(), because hiding takes the
        // focus away and could emit editingFinished again. Deletion waits for the event loop, as
        // this often runs inside a signal of the field itself.
        QLineEdit* old = field;
        field.clear();
        old->disconnect(this);
        old->hide();
        old->deleteLater();
    }
    (void)label;
}

void HeaderEditing::beginEditing(QLabel* label, QPointer<QLineEdit>& slot, bool& monitor,
    const QString& name, void (HeaderEditing::*end)(QLineEdit*))
{
    // An edit still open in this slot is dropped without its text reaching the manager, so there
    // is at most one field for each label.
    dropTempField(slot, label);
    monitor = false;
    QLineEdit* field = makeTempField(label);
    field->setObjectName(name);
    // The slot must hold the field before any signal can arrive, because finishEditing() accepts
    // only the field it finds there.
    slot = field;
    setLabelHidden(label, true);
    connect(field, &QLineEdit::editingFinished, this, [this, field, end] { (this->*end)(field); });
    field->show();
    // Installing a filter that is already installed only moves it to the front, so repeated edits
    // do not make the application call it twice.
    qApp->installEventFilter(this);
    monitor = true;
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

std::optional<QString> HeaderEditing::finishEditing(
    QLineEdit* field, QPointer<QLineEdit>& slot, bool& monitor, QLabel* label)
{
    // A second end of the same edit (Return, then the focus leaving) finds it over.
    if (!field || field != slot)
        return std::nullopt;
    // The text is read before the field is dropped. It is returned as typed, so an empty string is
    // a valid result and differs from the nullopt of an edit that is already over.
    const QString text = field->text();
    dropTempField(slot, label);
    monitor = false;
    return text;
}

void HeaderEditing::showEditedText(QLabel* label, const QString& text)
{
    if (label) {
        label->setText(text);
        setLabelHidden(label, false);
    }
}

void HeaderEditing::beginTaskNameEditing()
{
    if (!m_nameLabel)
        fatal("The task list has no name label");
    beginEditing(m_nameLabel, m_taskNameTempField, m_clickMonitor,
        QStringLiteral("taskNameTempField"), &HeaderEditing::endTaskNameEditing);
}

void HeaderEditing::endTaskNameEditing(QLineEdit* field)
{
    const std::optional<QString> text
        = finishEditing(field, m_taskNameTempField, m_clickMonitor, m_nameLabel);
    if (!text)
        return;
    // Without an active task nothing is renamed, but the label still becomes visible again with
    // the typed text.
    if (const auto& task = manager().activeTask())
        manager().renameTask(task, *text);
    showEditedText(m_nameLabel, *text);
}

void HeaderEditing::beginDescriptionEditing()
{
    if (!m_descriptionLabel)
        fatal("The task list has no description label");
    beginEditing(m_descriptionLabel, m_taskDescriptionTempField, m_descriptionClickMonitor,
        QStringLiteral("taskDescriptionTempField"), &HeaderEditing::endDescriptionEditing);
}

void HeaderEditing::endDescriptionEditing(QLineEdit* field)
{
    const std::optional<QString> text = finishEditing(
        field, m_taskDescriptionTempField, m_descriptionClickMonitor, m_descriptionLabel);
    if (!text)
        return;
    // The task is held by a shared pointer of its own, so it stays alive through describeTask(),
    // whatever the manager does with its active task meanwhile.
    if (const auto task = manager().activeTask())
        describeTask(task, *text);
    showEditedText(m_descriptionLabel, *text);
}

bool HeaderEditing::describeTask(const std::shared_ptr<TavrinTask>& task, const QString& text)
{
    // By the task, not by its row: a task the filter hides has no row but is still described.
    if (!task || !manager().setTaskDescription(task, text))
        return false;
    // The event is posted only when setTaskDescription() reported success. The row is looked up
    // now, before the posted event is handled.
    manager().postTaskEventAsync(
        TavrinManager::TaskEvent::descriptionChanged(task, manager().indexOfTask(task)));
    return true;
}

void HeaderEditing::windowDidResignKey()
{
    // Only the name edit ends here; an open description edit stays as it is.
    if (m_taskNameTempField)
        endTaskNameEditing(m_taskNameTempField);
}

void HeaderEditing::buildRecentDescriptionsMenu(MainDescriptionButton* button)
{
    if (!button)
        return;
    // The old menu is remembered first and deleted last, after the button already has the new one,
    // so the button is not left pointing at a deleted menu.
    QMenu* old = m_mainDescriptionMenu;
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("mainDescriptionMenu"));
    for (const QString& text : RecentTaskDescriptions::shared().descriptions()) {
        QAction* item = menu->addAction(text);
        connect(item, &QAction::triggered, this, [this, item] { applyRecentDescription(item); });
    }
    m_mainDescriptionMenu = menu;
    button->setMenu(menu);
    // The old menu may be the one that is closing after a choice.
    if (old && old != menu)
        old->deleteLater();
}

void HeaderEditing::updateDescriptionsMenuBeforeShow(MainDescriptionButton* button)
{
    // Rebuilding first means the menu opens with the descriptions as they are at this moment.
    buildRecentDescriptionsMenu(button);
    if (button)
        button->openMenu();
}

void HeaderEditing::applyRecentDescription(QAction* item)
{
    const auto task = manager().activeTask();
    if (!item || !task)
        return;
    // The title is copied because the item belongs to a menu that a rebuild deletes.
    const QString title = item->text();
    describeTask(task, title);
    if (m_descriptionLabel)
        m_descriptionLabel->setText(title);
    if (!m_descriptionButton)
        return;
    QPointer<HeaderEditing> self(this);
    // The header may be destroyed during the delay, so the callback holds a guarded pointer and
    // tests it, and then the button, before it rebuilds.
    RunLoop::main().after(menuRebuildDelay, [self] {
        if (self && self->m_descriptionButton)
            self->buildRecentDescriptionsMenu(self->m_descriptionButton);
    });
}

void HeaderEditing::refreshRecentDescriptionsMenu()
{
    if (m_descriptionButton)
        buildRecentDescriptionsMenu(m_descriptionButton);
}

bool HeaderEditing::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // With the application filter on, presses for window objects come through here too; only those
    // sent to widgets count.
    if (type == QEvent::MouseButtonPress && (m_clickMonitor || m_descriptionClickMonitor)
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && watched->isWidgetType()) {
        // The watched widget can be anywhere in the program, so the press is compared with the
        // field in global coordinates, mapped back into the field.
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        auto outside = [&](QLineEdit* field) {
            return field && !field->rect().contains(field->mapFromGlobal(global));
        };
        if (m_clickMonitor && outside(m_taskNameTempField))
            endTaskNameEditing(m_taskNameTempField);
        if (m_descriptionClickMonitor && outside(m_taskDescriptionTempField))
            endDescriptionEditing(m_taskDescriptionTempField);
        // The application filter goes only when neither edit is open. The filters on the labels,
        // the row and the container are separate and stay.
        if (!m_clickMonitor && !m_descriptionClickMonitor)
            qApp->removeEventFilter(this);
        // The click goes on to its target.
        return false;
    }
    // Edits begin on release, after the press has closed any other one: a click on the description
    // during a name edit first stores the name, then opens the description field.
    if (type == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_nameLabel) {
            beginTaskNameEditing();
            return true;
        }
        if (watched == m_descriptionLabel) {
            beginDescriptionEditing();
            return true;
        }
    }
    if ((type == QEvent::Resize || type == QEvent::Move || type == QEvent::LayoutRequest)
        && m_descriptionButton && m_descriptionLabel
        && (watched == m_descriptionLabel || watched == m_descriptionLabel->parentWidget()
            || watched == m_descriptionButton->parentWidget()))
        placeDescriptionButton();
    // Layout events are only observed and pass on to their widgets, unlike the releases above,
    // which are consumed.
    return QObject::eventFilter(watched, event);
}
