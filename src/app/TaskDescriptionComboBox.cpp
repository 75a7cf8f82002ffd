/*
 * Turns typing, list choices and focus changes into the edit of one task description. Typed text
 * goes through the inline completion, while text changes and the end of an edit go on to the
 * delegate. m_lastTyped holds the text the next keystroke is compared with, and
 * m_menuOpenedByClick carries a mouse press over to the choice that follows it. Steps that must
 * wait until Qt is done with the list are posted through later().
 */
#include "app/TaskDescriptionComboBox.h"

#include "app/ClickOutsideMonitor.h"
#include "app/DescriptionComboSource.h"
#include "app/DescriptionFieldDelegate.h"
#include "app/TaskTableCellView.h"
#include "platform/RunLoop.h"
#include "platform/TextCompare.h"

#include <QLineEdit>
#include <QMouseEvent>

TaskDescriptionComboBox::TaskDescriptionComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The standard completion is refused while the box is edited: ours completes inline.
    setCompleter(nullptr);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    QLineEdit* edit = lineEdit();
    connect(edit, &QLineEdit::textEdited, this, &TaskDescriptionComboBox::completeTypedText);
    connect(edit, &QLineEdit::editingFinished, this, [this] {
        // The action first, so that its receiver knows the edit before the store changes.
        emit descriptionAction(this);
        if (m_delegate)
            m_delegate->controlTextDidEndEditing(this);
    });
    connect(edit, &QLineEdit::textChanged, this, [this] {
        if (m_delegate)
            m_delegate->controlTextDidChange(this);
    });
    connect(this, &QComboBox::activated, this, &TaskDescriptionComboBox::selectItemAtIndex);
}

TaskDescriptionComboBox::~TaskDescriptionComboBox()
{
    removeMouseMonitor();
}

void TaskDescriptionComboBox::setText(const QString& text)
{
    // Keeps the next keystroke comparable with the new text. setEditText raises textChanged but
    // not textEdited, so the delegate hears of it and no completion starts.
    m_lastTyped = text;
    setEditText(text);
}

void TaskDescriptionComboBox::reloadItems()
{
    const QString text = currentText();
    const QSignalBlocker blocker(this);
    clear();
    if (m_source) {
        const int count = m_source->numberOfItems();
        for (int i = 0; i < count; ++i)
            addItem(m_source->objectValueOfItem(i));
    }
    // Qt makes the first item added to an empty list current and copies it into the edit text.
    // Deselecting empties that text, so the saved text has to be put back last.
    setCurrentIndex(-1);
    setEditText(text);
}

void TaskDescriptionComboBox::showPopup()
{
    reloadItems();
    // The list opens over the text; the caret goes to its end once it is up.
    later(&TaskDescriptionComboBox::moveCaretToEnd);
    QComboBox::showPopup();
}

void TaskDescriptionComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // A choice arrives right after the list hides; a list closed without one forgets the click
    // on the next turn.
    later(&TaskDescriptionComboBox::forgetClick);
}

void TaskDescriptionComboBox::forgetClick()
{
    m_menuOpenedByClick = false;
}

void TaskDescriptionComboBox::selectItemAtIndex(int index)
{
    // Only a choice begun with a click ends the edit. endEditing is posted, so it runs after the
    // text below has been set and stored, although it is queued first.
    if (m_menuOpenedByClick && index >= 0) {
        m_menuOpenedByClick = false;
        later(&TaskDescriptionComboBox::endEditing);
    }
    if (index < 0 || index >= count())
        return;
    const QVariant value = itemData(index, Qt::DisplayRole);
    if (value.typeId() != QMetaType::QString)
        return;
    const QString chosen = value.toString();
    setText(chosen);
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* cell = qobject_cast<TaskTableCellView*>(up)) {
            cell->descriptionChosen(chosen);
            break;
        }
    }
    later(&TaskDescriptionComboBox::moveCaretToEnd);
}

void TaskDescriptionComboBox::focusInEvent(QFocusEvent* event)
{
    QComboBox::focusInEvent(event);
    if (hasFocus() && lineEdit()) {
        moveCaretToEnd();
        installMouseMonitor();
    }
}

void TaskDescriptionComboBox::focusOutEvent(QFocusEvent* event)
{
    // The list taking the focus does not end the edit.
    if (event->reason() != Qt::PopupFocusReason)
        removeMouseMonitor();
    QComboBox::focusOutEvent(event);
}

void TaskDescriptionComboBox::mousePressEvent(QMouseEvent* event)
{
    // Set before the base class sees the press, because that call may open the list.
    m_menuOpenedByClick = true;
    QComboBox::mousePressEvent(event);
}

void TaskDescriptionComboBox::installMouseMonitor()
{
    removeMouseMonitor();
    m_mouseMonitor = std::make_unique<ClickOutsideMonitor>(this);
}

void TaskDescriptionComboBox::removeMouseMonitor()
{
    m_mouseMonitor.reset();
}

void TaskDescriptionComboBox::completeTypedText(const QString& text)
{
    QLineEdit* edit = lineEdit();
    // Only typing at the end completes; deleting, or typing inside the text, does not.
    const bool grew = text.size() > m_lastTyped.size() && text.startsWith(m_lastTyped);
    m_lastTyped = text;
    if (!m_source || text.isEmpty() || !grew || edit->cursorPosition() != text.size())
        return;
    const std::optional<QString> completion = m_source->completedString(text);
    if (!completion || TextCompare::canonicallyEqual(*completion, text))
        return;
    // With "me" typed, "Meeting" found and typedEnd 2, the selection starts at 7 with length -5,
    // which leaves the caret at 2 and "eting" selected for the next key to replace. m_lastTyped
    // becomes "Me" in the completion's spelling, so typing "e" gives "Mee" and still counts as
    // growth, while deleting the selection gives "Me" and does not.
    const int typedEnd = DescriptionComboSource::typedPrefixLength(*completion, text);
    edit->setText(*completion);
    edit->setSelection(int(completion->size()), typedEnd - int(completion->size()));
    m_lastTyped = completion->left(typedEnd);
}

void TaskDescriptionComboBox::moveCaretToEnd()
{
    if (QLineEdit* edit = lineEdit()) {
        edit->deselect();
        edit->setCursorPosition(int(edit->text().size()));
    }
}

void TaskDescriptionComboBox::endEditing()
{
    moveCaretToEnd();
    // Losing the focus makes the line edit emit editingFinished, which sends the action and tells
    // the delegate.
    if (hasFocus())
        clearFocus();
}

void TaskDescriptionComboBox::later(void (TaskDescriptionComboBox::*step)())
{
    // The box may be destroyed before the posted step runs; the step is then dropped.
    QPointer<TaskDescriptionComboBox> self(this);
    RunLoop::main().post([self, step] {
        if (self)
            (self.data()->*step)();
    });
}
