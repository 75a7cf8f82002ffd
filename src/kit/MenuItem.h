#pragma once

#include "kit/Actionable.h"
#include "kit/TagHolder.h"

#include <QAction>
#include <QPointer>
#include <QVariant>

// A menu item (also the items of a PopUpButton) that can call a closure when chosen.
// The key equivalent is a single character, taken with Ctrl (Ctrl+Shift for a capital).
// The tag is the action's data, as ActionTagHolder reads it from any QAction; the
// represented object is kept apart from it.
class MenuItem : public QAction, public Actionable, public TagHolder {
    Q_OBJECT
    Q_PROPERTY(int tag READ tag WRITE setTag)
    Q_PROPERTY(QVariant representedObject READ representedObject WRITE setRepresentedObject)

public:
    explicit MenuItem(QObject* parent = nullptr);
    // The plain item: a title, an action sent to no target yet, a key equivalent.
    MenuItem(const QString& title, const QByteArray& action, const QString& keyEquivalent,
        QObject* parent = nullptr);
    // The complete item in one step. Without a handler it has neither target nor action.
    MenuItem(const QString& title, const QString& keyEquivalent,
        const QVariant& representedObject = {}, ActionHandler handler = {},
        QObject* parent = nullptr);

    QObject* target() const override { return m_target; }
    void setTarget(QObject* target) override { m_target = target; }
    QByteArray action() const override { return m_action; }
    void setAction(const QByteArray& action) override { m_action = action; }
    const ActionHandler& actionHandler() const override { return m_actionHandler; }
    void setActionHandler(ActionHandler handler) override;
    Q_INVOKABLE void handleAction(QObject* sender) override;

    int tag() const override { return data().toInt(); }
    void setTag(int tag) override { setData(tag); }
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant& object) { m_representedObject = object; }
    QString keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const QString& key);

    // Sends the action to the target, as choosing the item does (through QAction::trigger).
    void sendAction();

private:
    void wire();

    QPointer<QObject> m_target;
    QByteArray m_action;
    ActionHandler m_actionHandler;
    QVariant m_representedObject;
    QString m_keyEquivalent;
};
