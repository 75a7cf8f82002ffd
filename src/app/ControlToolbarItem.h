#pragma once

#include <QPointer>
#include <QString>
#include <QWidgetAction>

#include <functional>

class ActionRouter;
class CommandResponder;
class QMenu;

// An item of the main window's toolbar whose view is a control (a button, a pop-up). Using the
// control sends the item's command (`action`, a selector such as "addTask:") to the item's
// target or, without one, along the responder chain of the window; the toolbar enables the item
// as the command's handler says (validate()). Its menu form, the item as a menu entry titled
// by its label, is made when the item awakes.
class ControlToolbarItem : public QWidgetAction {
    Q_OBJECT

public:
    // Where the window's chain starts now (its content's focus, or its content).
    using ChainStart = std::function<QWidget*()>;

    // `view` becomes the item's view (owned by the item until the toolbar takes it).
    ControlToolbarItem(const QString& identifier, QWidget* view, QObject* parent = nullptr);
    ~ControlToolbarItem() override;

    QString itemIdentifier() const { return objectName(); }
    QWidget* view() const { return defaultWidget(); }
    QString label() const { return m_label; }
    void setLabel(const QString& label) { m_label = label; }
    QString action() const { return m_action; }
    void setAction(const QString& selector) { m_action = selector; }
    // Not owned; a destroyed target reads as none.
    QObject* target() const { return m_target; }
    void setTarget(QObject* target) { m_target = target; }
    // The chain the item's command travels when it has no target.
    void setRouter(ActionRouter* router, ChainStart start);

    // Whether `view` is a control: a button, a pop-up or combo box, a slider, a spin box or a
    // text field.
    static bool isControl(const QWidget* view);

    // As the item wakes in its window: the view must be a control, otherwise the program stops
    // with "No valid control for Control Toolbar Item". Then the menu form is made, unless the
    // item has one whose target is another object.
    void awakeFromNib();
    QAction* menuFormRepresentation() const { return m_menuForm; }
    // Takes `item` (reparented to this item), replacing the one before.
    void setMenuFormRepresentation(QAction* item);
    // The object a menu form sends its command to; null sends it along the chain.
    static QObject* menuFormTarget(const QAction* item);
    static void setMenuFormTarget(QAction* item, QObject* target);
    // A menu entry titled with the label, sending the item's command, without a key: the
    // control's menu as its submenu when the control has one, else aimed at the item's target.
    virtual void makeMenuFormRepresentation();

    // The toolbar's question before it shows the item: an item without command is disabled;
    // otherwise the handler that would get the command (the target, else the first of the chain
    // that handles it) decides when it has a rule for it, and the item is enabled when it has
    // none or when no one handles the command. Returns the new state.
    bool validate();
    // Sends the command as using the control does, with the control as its sender: to
    // `target` when it handles it, else along the chain. False when no one performed it.
    bool sendAction(QObject* target);

private:
    CommandResponder* handlerOf(QObject* target) const;
    static QMenu* menuOf(QWidget* view);

    QString m_label;
    QString m_action;
    QPointer<QObject> m_target;
    QPointer<QAction> m_menuForm;
    ActionRouter* m_router = nullptr;
    ChainStart m_chainStart;
};
