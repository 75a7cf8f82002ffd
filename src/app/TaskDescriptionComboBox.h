#pragma once

#include <QComboBox>
#include <QPointer>

#include <memory>

class ClickOutsideMonitor;
class DescriptionComboSource;
class DescriptionFieldDelegate;

// The description field of a task cell: an editable combo box whose list holds the recent
// descriptions (asked of its source each time the list opens) and which completes the typed
// text inline to the first recent description that begins with it, ignoring case and
// diacritics. Choosing an item from the list stores it on the row's task at once and ends the
// edit; a click outside the box while it is edited ends the edit and commits the text.
class TaskDescriptionComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit TaskDescriptionComboBox(QWidget* parent = nullptr);
    ~TaskDescriptionComboBox() override;

    // Not owned; both normally the cell that holds the box.
    void setSource(DescriptionComboSource* source) { m_source = source; }
    DescriptionComboSource* source() const { return m_source; }
    void setFieldDelegate(DescriptionFieldDelegate* delegate) { m_delegate = delegate; }

    // The text shown (the edit text).
    QString text() const { return currentText(); }
    void setText(const QString& text);

    // Set while a click on the box (that may open the list) is being followed.
    bool menuOpenedByClick() const { return m_menuOpenedByClick; }
    bool hasMouseMonitor() const { return m_mouseMonitor != nullptr; }

    // The list's items afresh from the source, keeping the text.
    void reloadItems();
    // What choosing the item at `index` does (the list's choice and Return on a listed text).
    void selectItemAtIndex(int index);

    void showPopup() override;
    void hidePopup() override;

signals:
    // The box's action, sent when an edit of it ends (before its delegate hears of it).
    void descriptionAction(QObject* sender);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void installMouseMonitor();
    void removeMouseMonitor();
    void completeTypedText(const QString& text);
    void moveCaretToEnd();
    void forgetClick();
    // On the next turn of the main queue, with the box still there.
    void later(void (TaskDescriptionComboBox::*step)());
    void endEditing();

    DescriptionComboSource* m_source = nullptr;
    DescriptionFieldDelegate* m_delegate = nullptr;
    std::unique_ptr<ClickOutsideMonitor> m_mouseMonitor;
    bool m_menuOpenedByClick = false;
    QString m_lastTyped;
};
