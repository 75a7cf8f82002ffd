/*
 * Connects a shared editor to a Qt widget. Events go in through the handlers, which convert them
 * and call the editor; the editor calls back through the surface interface to request a repaint or
 * to pass on tooltip and editable changes. The constructor attaches the surface and the destructor
 * detaches it, as the editor may outlive the widget.
 */
#include "kit/SliceEditorView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

SliceEditorView::SliceEditorView(QWidget* parent)
    : SliceEditorView(std::make_shared<SliceEditor>(), parent)
{
}

// The editor must not be null, since it is used at once. Its present tooltip and editable state
// are copied here, and it counts as not shown until showEvent().
SliceEditorView::SliceEditorView(std::shared_ptr<SliceEditor> editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(std::move(editor))
{
    m_editor->setSurface(this);
    m_editor->setSize(size());
    setToolTip(m_editor->toolTip());
    sliceEditorEditableChanged(m_editor->isEditable());
    m_editor->setShown(false);
}

SliceEditorView::~SliceEditorView()
{
    // Others may still hold the editor, which would otherwise keep a pointer to a destroyed
    // widget.
    m_editor->setSurface(nullptr);
}

void SliceEditorView::sliceEditorEditableChanged(bool editable)
{
    setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
    // Without tracking, Qt sends moves only while a button is held, so hovering would go
    // unreported.
    setMouseTracking(editable);
}

SliceMouseEvent SliceEditorView::convert(const QMouseEvent* event, int clickCount) const
{
    return { event->position(), event->button(), event->modifiers(), clickCount };
}

void SliceEditorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_editor->paint(painter, QSizeF(size()));
}

void SliceEditorView::resizeEvent(QResizeEvent* event)
{
    m_editor->setSize(QSizeF(size()));
    QWidget::resizeEvent(event);
}

void SliceEditorView::mousePressEvent(QMouseEvent* event)
{
    // Accepted even when the editor is not editable, so that the release and the double click
    // come here too (a hosting button acts on them).
    event->accept();
    m_pressClickCount = 1;
    if (event->button() == Qt::RightButton)
        m_editor->rightMouseDown(convert(event, 1));
    else if (event->button() == Qt::LeftButton)
        m_editor->mouseDown(convert(event, 1));
}

void SliceEditorView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click as this event only.
    event->accept();
    m_pressClickCount = 2;
    if (event->button() == Qt::RightButton)
        m_editor->rightMouseDown(convert(event, 2));
    else if (event->button() == Qt::LeftButton)
        m_editor->mouseDown(convert(event, 2));
}

void SliceEditorView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // A left drag carries the click count of its press. Hover moves carry 0 and are reported only
    // in the active window; moves with only other buttons held are dropped.
    if (event->buttons().testFlag(Qt::LeftButton))
        m_editor->mouseDragged(convert(event, m_pressClickCount));
    else if (event->buttons() == Qt::NoButton && window()->isActiveWindow())
        m_editor->mouseMoved(convert(event, 0));
}

void SliceEditorView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        m_editor->mouseUp(convert(event, m_pressClickCount));
    // Reset after mouseUp() has used it. A double click thus arrives as press 1, release 1, press
    // 2, release 2.
    m_pressClickCount = 1;
}

void SliceEditorView::contextMenuEvent(QContextMenuEvent* event)
{
    // The right press has already been reported to the client, which shows its own menu.
    event->accept();
}

bool SliceEditorView::event(QEvent* event)
{
    // Qt sends this before it tries shortcuts. Accepting it makes the key come back as an ordinary
    // press, which keyPressEvent() hands to the editor; with a modifier held, shortcuts keep
    // priority.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool deleting = key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace;
        if (deleting && key->modifiers() == Qt::NoModifier && m_editor->isEditable()
            && m_editor->selectedSlice()) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void SliceEditorView::keyPressEvent(QKeyEvent* event)
{
    // Keys the editor does not use go to QWidget, which lets the parent have them.
    if (m_editor->keyDown(event->key()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void SliceEditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_editor->setShown(true);
}

void SliceEditorView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_editor->setShown(false);
}
