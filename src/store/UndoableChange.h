#pragma once

#include <QString>

#include <functional>
#include <memory>

class ObjectContext;
class UndoManager;

// One change the user may undo. Undo registration stays off except inside such a change:
// opening processes the context's pending changes, enables registration and begins one group
// named `actionName`; close() processes the changes again, ends the group and disables
// registration. While it is open the context records the inverse of every change it makes.
//
//     UndoableChange change(context, localized("Delete Task", "Delete Task"));
//     change.registerRefresh(reloadList, reloadList);
//     context.deleteObject(task);
//     change.close();
class UndoableChange {
public:
    // Fatal "undo manager is missing" when the context has none.
    UndoableChange(ObjectContext& context, const QString& actionName);
    // Closes the group when close() was not called.
    ~UndoableChange();
    UndoableChange(const UndoableChange&) = delete;
    UndoableChange& operator=(const UndoableChange&) = delete;

    // The views' refresh for this step: `afterUndo` runs each time the step is undone,
    // `afterRedo` each time it is redone, after the store's own records (the handlers
    // register each other again, so undo, redo, undo... all refresh).
    void registerRefresh(std::function<void()> afterUndo, std::function<void()> afterRedo);
    void close();

private:
    ObjectContext& m_context;
    std::shared_ptr<UndoManager> m_undoManager;
    bool m_open = true;
};
