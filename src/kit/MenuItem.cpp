/*
 * Sets up menu actions so that being triggered, by a click or by the shortcut, sends their action.
 */
#include "kit/MenuItem.h"

#include <QKeySequence>
#include <QMetaObject>

MenuItem::MenuItem(QObject* parent)
    : QAction(parent)
{
    wire();
}

MenuItem::MenuItem(
    const QString& title, const QByteArray& action, const QString& keyEquivalent, QObject* parent)
    : QAction(title, parent)
{
    setAction(action);
    setKeyEquivalent(keyEquivalent);
    wire();
}

MenuItem::MenuItem(const QString& title, const QString& keyEquivalent,
    const QVariant& representedObject, ActionHandler handler, QObject* parent)
    : MenuItem(title, QByteArray(), keyEquivalent, parent)
{
    // The constructor delegated to has already called wire(); a second call here would send the
    // action twice per choice.
    m_representedObject = representedObject;
    setActionHandler(std::move(handler));
}

void MenuItem::wire()
{
    connect(this, &QAction::triggered, this, [this] { sendAction(); });
}

void MenuItem::setKeyEquivalent(const QString& key)
{
    m_keyEquivalent = key;
    // Empty or longer text clears the shortcut, though keyEquivalent() still returns it.
    if (key.size() != 1) {
        setShortcut(QKeySequence());
        return;
    }
    const QChar c = key.at(0);
    // Qt's codes for Latin letters are those of the capitals, so "n" gives Ctrl+N and "N"
    // Ctrl+Shift+N.
    const int base = c.toUpper().unicode();
    const bool shifted = c.isLetter() && c.isUpper();
    setShortcut(QKeySequence(
        QKeyCombination(shifted ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier,
            static_cast<Qt::Key>(base))));
}

