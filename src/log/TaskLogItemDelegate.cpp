/*
 * Draws and edits the cells of a log's sessions table. Painting takes one of three paths: a day
 * row is rendered from the log's shared row view, a kind cell gets a dot and a measured text, and
 * the other cells get a plain text from a cache of laid-out texts. A description is edited in a
 * combo box whose end-of-edit signal is turned into a commit and a close, with m_openEditors
 * making sure that this happens once per edit. Clicks on a day row are tested against the same
 * shared row view that painted it, so it must be set up again for the clicked row first.
 */
#include "log/TaskLogItemDelegate.h"

#include "app/TaskDescriptionComboBox.h"
#include "log/KindTableTextField.h"
#include "log/RunGroupRow.h"
#include "log/TaskLogTableModel.h"
#include "log/TaskLogViewController.h"

#include <QApplication>
#include <QHash>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStaticText>
#include <QToolButton>

namespace {
constexpr int dotSize = 10;
constexpr int padding = 4;

// A disabled item is disabled whatever the window's state, so that is tested before the active and
// inactive groups are told apart.
QPalette::ColorGroup colorGroup(const QStyleOptionViewItem& option)
{
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
}
} // namespace

// The kind field is a child of m_offscreen and is destroyed with it. The class therefore has to
// declare m_offscreen before m_kindField, since members are constructed in the order of their
// declaration.
TaskLogItemDelegate::TaskLogItemDelegate(TaskLogViewController& log, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_log(log)
    , m_kindField(new KindTableTextField(&m_offscreen))
{
    m_kindField->setObjectName(QStringLiteral("kindTableTextField"));
    // Connected here, before a view can take the delegate and connect its own slot, so the box
    // leaves the set first. When the view then hides the box and the focus moves, the end-of-edit
    // signal finds the box gone from the set and does nothing. This also covers an edit that is
    // closed without a commit.
    connect(this, &QAbstractItemDelegate::closeEditor, this,
        [this](QWidget* editor) { m_openEditors.remove(editor); });
}

TaskLogItemDelegate::~TaskLogItemDelegate() = default;

void TaskLogItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Tested before the column: a day row spans the table from its first cell, which is also the
    // kind column, and would otherwise be drawn as a kind.
    if (index.data(TaskLogTableModel::GroupRowRole).toBool()) {
        paintGroupRow(painter, option, index.row());
        return;
    }
    if (index.column() == TaskLogTableModel::KindColumn) {
        paintKind(painter, option, index);
        return;
    }
    paintSelection(painter, option);
    paintText(painter, option, option.rect.adjusted(padding, 0, -padding, 0),
        index.data(Qt::DisplayRole).toString());
}

void TaskLogItemDelegate::paintSelection(QPainter* painter, const QStyleOptionViewItem& option)
{
    if (!(option.state & QStyle::State_Selected))
        return;
    painter->fillRect(option.rect, option.palette.brush(colorGroup(option), QPalette::Highlight));
}

void TaskLogItemDelegate::paintText(
    QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect, const QString& text)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(
        colorGroup(option), selected ? QPalette::HighlightedText : QPalette::Text));
    // A text that fits is drawn from the cache and centred by hand: 16 high in a cell of 24, it
    // starts 4 below the top. One that is too wide is cut with an ellipsis to the width of this
    // cell, and that result is not cached, since it changes with each column width.
    const QStaticText& laidOut = staticText(text, option.font);
    if (laidOut.size().width() <= rect.width()) {
        const qreal top = rect.top() + (rect.height() - laidOut.size().height()) / 2;
        painter->drawStaticText(QPointF(rect.left(), top), laidOut);
    } else {
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
            option.fontMetrics.elidedText(text, Qt::ElideRight, rect.width()));
    }
    painter->restore();
}

// The reference points into the cache and holds until the next call, which may insert, rehash or
// clear: draw with it at once and do not keep it. The cache is static, so all logs share it, and
// it has no lock: call it from the thread that paints.
const QStaticText& TaskLogItemDelegate::staticText(const QString& text, const QFont& font)
{
    // Laying a text out is most of drawing it; the same times, durations, kinds and
    // descriptions come back row after row and window after window.
    constexpr qsizetype kept = 4096;
    static QHash<QString, QStaticText> texts;
    static QString fontKey;
    // Texts are keyed without their font, so the cache holds layouts of one font at a time. A
    // different font empties it, or a text would come back with the size and glyphs of the former
    // font.
    if (font.key() != fontKey) {
        texts.clear();
        fontKey = font.key();
    }
    auto found = texts.find(text);
    if (found == texts.end()) {
        // The whole cache goes when it is full, with no record of what was used last. After 4096
        // different texts the next new one starts it again with a single entry.
        if (texts.size() >= kept)
            texts.clear();
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        // Laid out now with the font that paintText sets on the painter, so that size() is right
        // for the fit test before the first drawing.
        laidOut.prepare(QTransform(), font);
        found = texts.insert(text, laidOut);
    }
    return *found;
}

void TaskLogItemDelegate::paintGroupRow(
    QPainter* painter, const QStyleOptionViewItem& option, int row) const
{
    // The log hands out one view for all day rows, filled for the row asked for. It has to be used
    // before rowView is called for another row.
    RunGroupRow* rowView = m_log.rowView(row);
    if (!rowView)
        return;
    painter->save();
    painter->fillRect(option.rect, option.palette.alternateBase());
    painter->setPen(option.palette.mid().color());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
    rowView->resize(option.rect.size());
    // The row view is not on screen, so no event would lay it out after the resize. Without this
    // its children would be rendered where the last row's size had put them.
    if (QLayout* layout = rowView->layout())
        layout->activate();
    // Through a picture: a widget rendered straight into the view's painter loses the view's
    // offset in its window.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The picture is made in device pixels and told its ratio: a row of 600 by 24 on a display of
    // ratio 2 gives 1200 by 48 pixels, drawn again as 600 by 24.
    QPixmap picture(option.rect.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // Children only: the row view's own background is left out, so the fill and the line drawn
    // above show through the transparent picture.
    rowView->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->drawPixmap(option.rect.topLeft(), picture);
}

void TaskLogItemDelegate::paintKind(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintSelection(painter, option);

    // In a cell from x 0 with a width of 90 the padded rect runs from 4 to 85. The dot takes 4 to
    // 13, and the text starts at 18 with a width of 68, so it ends at 85 again. The +1 is there
    // because QRect::right() is the last pixel inside the rect.
    const QRect rect = option.rect.adjusted(padding, 0, -padding, 0);
    const QPixmap dot = index.data(Qt::DecorationRole).value<QPixmap>();
    const QRect dotRect(rect.left(), rect.center().y() - dotSize / 2, dotSize, dotSize);
    if (!dot.isNull())
        painter->drawPixmap(dotRect, dot);
    const QRect textRect(dotRect.right() + 1 + padding, option.rect.top(),
        rect.right() - dotRect.right() - padding, option.rect.height());
    // One field measures every row's kind: it is told only what changed since the last row.
    if (m_kindField->font() != option.font)
        m_kindField->setFont(option.font);
    const QVariant kind = index.data(Qt::DisplayRole);
    if (m_kindField->objectValue() != kind)
        m_kindField->setObjectValue(kind);
    // The frame is set after the font and the value, so the field decides on this row's text
    // whether it fits.
    m_kindField->setFrame(textRect);
    // isHidden() tells whether the field itself was hidden. isVisible() would be of no use here:
    // it is false for every row, because the field's parent is never shown.
    if (m_kindField->isHidden())
        return;
    paintText(painter, option, textRect, m_kindField->text());
}

QSize TaskLogItemDelegate::sizeHint(
    const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Room for the dot and the gap after it, 14 more than the text needs, so that sizing the
    // column to its contents leaves the kind readable.
    if (index.column() == TaskLogTableModel::KindColumn)
        size.rwidth() += dotSize + padding;
    return size;
}

QWidget* TaskLogItemDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() != TaskLogTableModel::DescriptionColumn)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* box = new TaskDescriptionComboBox(parent);
    box->setObjectName(QStringLiteral("runDescriptionField"));
    box->setSource(&m_log);
    box->setFieldDelegate(&m_log);
    const QPointer<TaskDescriptionComboBox> editor(box);
    // The view calls this const function, but an open edit has to be recorded and signals have to
    // be emitted later, both of which change the delegate.
    auto* self = const_cast<TaskLogItemDelegate*>(this);
    self->m_openEditors.insert(box);
    // The set holds plain addresses. A box destroyed without a close must leave it, or a later
    // widget at the same address would pass for an open editor. The pointer serves here as a key
    // and is not followed.
    connect(box, &QObject::destroyed, self, [self, box] { self->m_openEditors.remove(box); });
    connect(box, &TaskDescriptionComboBox::descriptionAction, self, [self, editor] {
        // An edit ends once: closing the box takes the focus from it, which would end it again.
        if (!editor || !self->m_openEditors.contains(editor))
            return;
        // The commit comes first: closing lets the view dispose of the box, and its text has to be
        // in the model by then.
        emit self->commitData(editor);
        emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
    });
    return box;
}

void TaskLogItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<TaskDescriptionComboBox*>(editor)) {
        // The list of recent descriptions is filled before the text is set, so the box ends up
        // with the session's own description.
        box->reloadItems();
        box->setText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TaskLogItemDelegate::setModelData(
    QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<TaskDescriptionComboBox*>(editor)) {
        // The model decides whether to write: it refuses a session deleted during the edit and
        // leaves an unchanged text alone.
        model->setData(index, box->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool TaskLogItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // The day row's button: a release over it opens the day.
    if (event->type() == QEvent::MouseButtonRelease
        && index.data(TaskLogTableModel::GroupRowRole).toBool()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (RunGroupRow* rowView = m_log.rowView(index.row());
            rowView && mouse->button() == Qt::LeftButton) {
            // The shared row view may have been sized for another row since this one was painted.
            // It is sized and laid out again so that the button's geometry is the one the user
            // sees.
            rowView->resize(option.rect.size());
            if (QLayout* layout = rowView->layout())
                layout->activate();
            // The button's geometry is in the row's coordinates, the mouse position in the
            // viewport's: a release at (300, 60) in a row that starts at (0, 48) is at (300, 12)
            // in the row.
            const QPoint inRow = mouse->position().toPoint() - option.rect.topLeft();
            if (rowView->openDayButton()->geometry().contains(inRow)) {
                // The call to rowView above has also tied the button's action to this row, so the
                // day that opens is the clicked one.
                rowView->openDayActivityAction();
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
