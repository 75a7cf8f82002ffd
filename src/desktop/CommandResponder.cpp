/*
 * Keeps a process-wide table that ties objects to the responders attached to them, without owning
 * either. An entry goes when the object or the responder is destroyed, whichever comes first, so a
 * lookup finds no dead pointer.
 */
#include "desktop/CommandResponder.h"

#include "desktop/ActionRouter.h"

#include <QHash>
#include <QObject>

namespace {
// Attachments live outside the objects so that a controller needs no QObject base.
struct Links {
    QHash<const QObject*, CommandResponder*> byObject;
    QHash<const QObject*, QMetaObject::Connection> watches;
};

Links& links()
{
    static Links instance;
    return instance;
}
} // namespace

CommandResponder::~CommandResponder()
{
    Links& l = links();
    for (auto it = l.byObject.begin(); it != l.byObject.end();) {
        if (it.value() == this) {
            // Drops the watch too, as the object may live on and be given another responder.
            QObject::disconnect(l.watches.take(it.key()));
            it = l.byObject.erase(it);
        } else {
            ++it;
        }
    }
    ActionRouter::forgetResponder(this);
}

std::optional<bool> CommandResponder::validateCommand(const QString&, QAction*)
{
    return std::nullopt;
}

void CommandResponder::attach(QObject* object, CommandResponder* responder)
{
    if (!object)
        return;
    Links& l = links();
    // One responder for each object: the old one is dropped first, and a null responder just
    // detaches. With no earlier watch, take() returns an empty connection, which disconnect()
    // accepts.
    QObject::disconnect(l.watches.take(object));
    l.byObject.remove(object);
    if (!responder)
        return;
    l.byObject.insert(object, responder);
    l.watches.insert(object, QObject::connect(object, &QObject::destroyed, object, [object] {
        links().byObject.remove(object);
        links().watches.remove(object);
    }));
}

CommandResponder* CommandResponder::attached(const QObject* object)
{
    return links().byObject.value(object, nullptr);
}
