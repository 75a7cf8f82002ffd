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

    Q_INVOKABLE void handleAction(QObject* sender) override { Actionable::handleAction(sender); }

    int tag() const override { return data().toInt(); }
    void setTag(int tag) override { setData(tag); }
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant& object) { m_representedObject = object; }
    QString keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const QString& key);

    // Choosing the item (QAction::trigger) sends the action to the target: sendAction().

private:
    void wire();

    QVariant m_representedObject;
    QString m_keyEquivalent;
};
