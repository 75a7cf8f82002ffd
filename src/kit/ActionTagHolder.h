#pragma once

#include "kit/TagHolder.h"

#include <QPointer>

#include <optional>

class QAction;
class QObject;

// Lets a plain QAction (a menu item) answer as a TagHolder: the tag is the action's data, 0
// when it has none. The action is not owned; once it is gone the tag reads 0 and writes
// are dropped.
class ActionTagHolder : public TagHolder {
public:
    explicit ActionTagHolder(QAction* action);

    int tag() const override;
    void setTag(int tag) override;

private:
    QPointer<QAction> m_action;
};

// The tag a command's sender carries: a menu item's (its data, when that is a number), a
// TagHolder's, or the sender's "tag" property; none when it carries none.
std::optional<int> senderTag(QObject* sender);
