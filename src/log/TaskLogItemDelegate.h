#pragma once

#include <QPointer>
#include <QSet>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QWidget>

class KindTableTextField;
class TaskLogViewController;

// How the cells of an activity log's table are drawn and edited: a day row is its RunGroupRow
// drawn across the table (its button opens the day's dial); the kind shows its dot and its
// text, the text whole or not at all; a description is edited in a combo box of the recent
// descriptions, and the edit is written to the session when it ends.
//
// Rows are drawn from one row view and one kind field, set up for each painted cell: no widget
// per row.
class TaskLogItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TaskLogItemDelegate(TaskLogViewController& log, QObject* parent = nullptr);
    ~TaskLogItemDelegate() override;

    // The kind field as it was set up for the last painted kind cell.
    KindTableTextField* kindField() const { return m_kindField; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(
        QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

private:
    void paintGroupRow(QPainter* painter, const QStyleOptionViewItem& option, int row) const;
    // A session cell's selection and text, drawn straight: the style's item drawing lays out
    // each text anew and costs most of a first picture.
    static void paintSelection(QPainter* painter, const QStyleOptionViewItem& option);
    static void paintText(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
        const QString& text);
    // `text` laid out in `font`, kept for the next drawing (a bounded number of texts).
    static const QStaticText& staticText(const QString& text, const QFont& font);
    void paintKind(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    TaskLogViewController& m_log;
    // Never shown: the parent of the kind field, which is only measured and drawn.
    QWidget m_offscreen;
    KindTableTextField* m_kindField = nullptr;
    // The description boxes whose edit has not been closed yet.
    QSet<const QWidget*> m_openEditors;
};
