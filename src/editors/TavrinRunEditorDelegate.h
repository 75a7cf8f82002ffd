#pragma once

#include "store/RunsManager.h"

#include <QString>

class TavrinRun;
class TavrinRunEditor;

// What an embedding view (the day dial) answers for the session editor under it. Its runs
// and gap give the neighbour limits of the edited session; the editor hands it every change
// the user makes with the knobs, which the delegate writes to the run and makes undoable.
class TavrinRunEditorDelegate : public RunsManager {
public:
    // The range slider starts tracking a knob or a click on its bar.
    virtual void beginRangeEdit(TavrinRunEditor& editor) = 0;
    // The editor's range changed from the knobs (never while the editor updates itself).
    virtual void rangeChanged(TavrinRunEditor& editor) = 0;
    // The range slider stops tracking.
    virtual void endRangeEdit(TavrinRunEditor& editor) = 0;
    // The user committed a new description.
    virtual void descriptionChanged(TavrinRunEditor& editor, const QString& description) = 0;
    // Whether the run may be edited here; a run that may not shows with its controls disabled.
    virtual bool isRunEditable(const TavrinRun& run) const = 0;
};
