#pragma once

#include "platform/NotificationCenter.h"

#include <QString>

#include <functional>

class ObjectContext;

// Whether what the user did has reached the disk: the saves of the store's view context (by
// whoever saves it: the autosave, a command, the end of a session, an import) and the writes
// of the standard settings. A series of failures is told twice, at its first failure and when
// that part is saved again; in between the work counts as unsaved, while its changes stay in
// memory and every later save tries again. This is the one place that hears every failed
// save, so callers only log theirs. Main thread only.
class SaveStatus {
public:
    enum class Part { Store, Settings };
    struct Change {
        Part part = Part::Store;
        // True for the first failure of a series, false when the part was saved again.
        bool failing = false;
        // The failure's reason, in the system's words.
        QString reason;
    };
    using Handler = std::function<void(const Change&)>;

    explicit SaveStatus(const ObjectContext& viewContext);
    SaveStatus(const SaveStatus&) = delete;
    SaveStatus& operator=(const SaveStatus&) = delete;

    // Called on every change of either part's state.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    bool isFailing() const { return m_store.failing || m_settings.failing; }
    bool isFailing(Part part) const { return state(part).failing; }
    // The reason of the last failure while the part is failing; empty otherwise.
    QString reason(Part part) const { return state(part).reason; }

private:
    struct State {
        bool failing = false;
        QString reason;
    };
    const State& state(Part part) const { return part == Part::Store ? m_store : m_settings; }
    void record(Part part, bool failing, const QString& reason);

    State m_store;
    State m_settings;
    Handler m_handler;
    Observation m_saved;
    Observation m_saveFailed;
    Observation m_written;
    Observation m_writeFailed;
};
