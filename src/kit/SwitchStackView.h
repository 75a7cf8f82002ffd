#pragma once

#include "kit/SelectionTagProvider.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class QBoxLayout;

// A row (or column) of buttons of which one is on, like a segmented control made of separate
// buttons. Unlike an exclusive button group, a click on the button that is on leaves it on
// and calls nothing; a click on another one turns it on, the rest off, and calls `action`.
// Other widgets in the stack (labels, separators) are skipped. A button's tag is its dynamic
// property "tag" (0 when unset), so it can also be set in a form description.
class SwitchStackView : public QWidget, public SelectionTagProvider {
    Q_OBJECT

public:
    using Action = std::function<void(SwitchStackView&)>;

    explicit SwitchStackView(
        Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    // Appends a widget; a button is made checkable (not auto-exclusive) and sends switchAction.
    void addArrangedSubview(QWidget* view);
    void insertArrangedSubview(QWidget* view, int index);
    QBoxLayout* stackLayout() const { return m_layout; }

    void setAction(Action action) { m_action = std::move(action); }
    const Action& action() const { return m_action; }
    QAbstractButton* selectedItem() const { return m_selectedItem; }

    // The buttons among the arranged views, in their order; worked out at each use.
    virtual QList<QAbstractButton*> buttons() const;
    // Shows a selection: the first button with the tag on, every other off; action not called.
    bool selectItemWithTag(int tag) override;
    // The tag of the selected button, -1 when none is selected.
    int selectedTag() const override;
    // The click on `button`, whose state the click has already toggled.
    virtual void switchButton(QAbstractButton* button);

    static int tag(const QAbstractButton* button);
    static void setTag(QAbstractButton* button, int tag);

public slots:
    void switchAction(QAbstractButton* sender) { switchButton(sender); }

private:
    void adopt(QWidget* view);
    void switchOthersOff(QAbstractButton* on);

    QBoxLayout* m_layout;
    Action m_action;
    QPointer<QAbstractButton> m_selectedItem;
};
