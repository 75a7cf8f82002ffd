/*
 * Turns a click on a control, or a choice of its menu entry, into a command and delivers it to a
 * target or along the responder chain. Both uses meet in sendAction(), while validate() sets the
 * enabled state; for a given target, both find the receiver through handlerOf(). Label, action and
 * target must be set before awakeFromNib(), since the menu form copies the label and target when
 * it is made.
 */
#include "app/ControlToolbarItem.h"

#include "kit/PopUpButton.h"
#include "desktop/ActionRouter.h"
#include "desktop/CommandResponder.h"
#include "platform/Log.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {
const char* const menuFormTargetProperty = "velmoraMenuFormTarget";
}

ControlToolbarItem::ControlToolbarItem(const QString& identifier, QWidget* view, QObject* parent)
    : QWidgetAction(parent)
{
    setObjectName(identifier);
    setDefaultWidget(view);
    if (auto* popUp = qobject_cast<PopUpButton*>(view)) {
        // The target is read at the click, so a later setTarget() takes effect here without
        // reconnecting.
        popUp->setActionHandler([this](Actionable&) { sendAction(m_target); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(view)) {
        connect(button, &QAbstractButton::clicked, this, [this] { sendAction(m_target); });
    }
}

ControlToolbarItem::~ControlToolbarItem() = default;

void ControlToolbarItem::setRouter(ActionRouter* router, ChainStart start)
{
    m_router = router;
    m_chainStart = std::move(start);
}

bool ControlToolbarItem::isControl(const QWidget* view)
{
    return qobject_cast<const QAbstractButton*>(view) || qobject_cast<const QComboBox*>(view)
        || qobject_cast<const QAbstractSlider*>(view) || qobject_cast<const QAbstractSpinBox*>(view)
        || qobject_cast<const QLineEdit*>(view);
}

void ControlToolbarItem::awakeFromNib()
{
    if (!isControl(view()))
        fatal("No valid control for Control Toolbar Item");
    // A form without a target is replaced as well, not just one aimed at this item.
    QObject* formTarget = m_menuForm ? menuFormTarget(m_menuForm) : nullptr;
    if (!m_menuForm || !formTarget || formTarget == this)
        makeMenuFormRepresentation();
}

void ControlToolbarItem::setMenuFormRepresentation(QAction* item)
{
    // Deletion waits for the event loop, so a form can be replaced while its own triggered signal
    // is still running. Passing the current form again must not delete it, hence the comparison.
    if (m_menuForm && m_menuForm != item)
        m_menuForm->deleteLater();
    m_menuForm = item;
    if (item)
        item->setParent(this);
}

QObject* ControlToolbarItem::menuFormTarget(const QAction* item)
{
    return item ? item->property(menuFormTargetProperty).value<QObject*>() : nullptr;
}

void ControlToolbarItem::setMenuFormTarget(QAction* item, QObject* target)
{
    if (item)
        item->setProperty(menuFormTargetProperty, QVariant::fromValue(target));
}

QMenu* ControlToolbarItem::menuOf(QWidget* view)
{
    if (auto* tool = qobject_cast<QToolButton*>(view))
        return tool->menu();
    if (auto* push = qobject_cast<QPushButton*>(view))
        return push->menu();
    return nullptr;
}

void ControlToolbarItem::makeMenuFormRepresentation()
{
    auto* item = new QAction(m_label, this);
    item->setShortcut(QKeySequence());
    if (QMenu* menu = menuOf(view()))
        item->setMenu(menu);
    else
        setMenuFormTarget(item, m_target);
    QPointer<QAction> guard(item);
    connect(item, &QAction::triggered, this, [this, guard] {
        if (guard)
            sendAction(menuFormTarget(guard));
    });
    setMenuFormRepresentation(item);
}

CommandResponder* ControlToolbarItem::handlerOf(QObject* target) const
{
    if (target) {
        // A cross-cast from QObject: a target whose class does not also derive from
        // CommandResponder gives null and counts as not handling the command. There is no fall
        // back to the chain for a given target.
        auto* responder = dynamic_cast<CommandResponder*>(target);
        return responder && responder->handlesCommand(m_action) ? responder : nullptr;
    }
    if (!m_router)
        return nullptr;
    for (CommandResponder* link :
        m_router->responderChain(m_chainStart ? m_chainStart() : nullptr)) {
        if (link->handlesCommand(m_action))
            return link;
    }
    return nullptr;
}

bool ControlToolbarItem::validate()
{
    bool enabled = !m_action.isEmpty();
    if (enabled) {
        // With no handler the item stays enabled, and a handler that returns no answer counts as
        // true.
        if (CommandResponder* handler = handlerOf(m_target))
            enabled = handler->validateCommand(m_action, nullptr).value_or(true);
    }
    setEnabled(enabled);
    if (QWidget* control = view())
        control->setEnabled(enabled);
    return enabled;
}

bool ControlToolbarItem::sendAction(QObject* target)
{
    if (m_action.isEmpty())
        return false;
    if (target) {
        CommandResponder* handler = handlerOf(target);
        if (!handler)
            return false;
        // Asked again at sending, because the handler's answer may have changed since the last
        // validate().
        if (!handler->validateCommand(m_action, nullptr).value_or(true))
            return false;
        handler->performCommand(m_action, view());
        return true;
    }
    // The chain's start is computed at this moment, so it follows the focus as it is now.
    return m_router && m_router->send(m_action, view(), m_chainStart ? m_chainStart() : nullptr);
}
