/*
 * Brackets a set of context changes into one named undo step and lets a view refresh travel with
 * it. The constructor opens the group and close() ends it, called either directly or by the
 * destructor.
 */
#include "store/UndoableChange.h"

#include "platform/Log.h"
#include "platform/ObjectContext.h"
#include "platform/UndoManager.h"

namespace {
struct Refresh {
    std::function<void()> afterUndo;
    std::function<void()> afterRedo;
};

// Held weakly: the closure lives in the undo manager's own stacks.
void registerSide(const std::shared_ptr<UndoManager>& undoManager,
    const std::shared_ptr<Refresh>& refresh, bool undoing)
{
    std::weak_ptr<UndoManager> weak = undoManager;
    undoManager->registerUndo([weak, refresh, undoing] {
        const auto& run = undoing ? refresh->afterUndo : refresh->afterRedo;
        if (run)
            run();
        // The side flips on each pass: the first call runs afterUndo and registers afterRedo,
        // whose call registers afterUndo again.
        if (auto manager = weak.lock())
            registerSide(manager, refresh, !undoing);
    });
}
} // namespace

UndoableChange::UndoableChange(ObjectContext& context, const QString& actionName)
    : m_context(context)
    , m_undoManager(context.sharedUndoManager())
{
    if (!m_undoManager)
        fatal(QStringLiteral("undo manager is missing"));
    // Handles changes made earlier before the group begins, so they do not become part of this
    // step.
    m_context.processPendingChanges();
    m_undoManager->enableUndoRegistration();
    m_undoManager->beginUndoGrouping();
    m_undoManager->setActionName(actionName);
}

UndoableChange::~UndoableChange()
{
    close();
}

void UndoableChange::registerRefresh(
    std::function<void()> afterUndo, std::function<void()> afterRedo)
{
    registerSide(m_undoManager,
        std::make_shared<Refresh>(Refresh { std::move(afterUndo), std::move(afterRedo) }), true);
}

void UndoableChange::close()
{
    if (!m_open)
        return;
    m_open = false;
    // Must precede the end of the group, so that the last changes are still recorded in it.
    m_context.processPendingChanges();
    m_undoManager->endUndoGrouping();
    m_undoManager->disableUndoRegistration();
}
