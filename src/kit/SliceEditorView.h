#pragma once

#include "kit/SliceEditor.h"

#include <QWidget>

#include <memory>

// The widget that shows a SliceEditor: it turns Qt's events into the editor's, asks it to
// paint, and mirrors its tooltip, focus policy and hover tracking. Everything else lives in
// the editor.
class SliceEditorView : public QWidget, private SliceEditorSurface {
    Q_OBJECT
public:
    explicit SliceEditorView(QWidget* parent = nullptr);
    // Shows `editor` (a subclass such as a pulsing ring may be passed).
    explicit SliceEditorView(std::shared_ptr<SliceEditor> editor, QWidget* parent = nullptr);
    ~SliceEditorView() override;

    SliceEditor& editor() const { return *m_editor; }
    const std::shared_ptr<SliceEditor>& editorPointer() const { return m_editor; }

    QSize sizeHint() const override { return { 200, 200 }; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The Delete and Backspace keys are the dial's own while it has a selected slice: a command
    // on those keys (the Edit menu's Delete, answered by another window) does not take them.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void sliceEditorNeedsDisplay() override { update(); }
    void sliceEditorToolTipChanged(const QString& toolTip) override { setToolTip(toolTip); }
    void sliceEditorEditableChanged(bool editable) override;
    SliceMouseEvent convert(const QMouseEvent* event, int clickCount) const;

    std::shared_ptr<SliceEditor> m_editor;
    // The release that follows a double click carries its click count.
    int m_pressClickCount = 1;
};
