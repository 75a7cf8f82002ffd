#pragma once

#include "store/RunGroup.h"

#include <functional>
#include <memory>
#include <optional>

// The day dial's list of day groups and its selection (the shown day), without widgets: an
// array controller of RunGroup with one selected index, stepping back and forth, and one
// observer told after every change of the selected group.
class RunGroupsController {
public:
    const RunGroupList& arrangedObjects() const { return m_groups; }
    int count() const { return int(m_groups.size()); }

    // Replaces the groups. The selection keeps its index when the new list still has it, else
    // goes; the observer hears of it when the selected group changed.
    void setContent(RunGroupList groups);

    std::optional<int> selectionIndex() const { return m_selection; }
    // An index outside the list selects nothing.
    void setSelectionIndex(std::optional<int> index);
    // The selected group, or null.
    std::shared_ptr<RunGroup> selectedObject() const;

    bool canSelectPrevious() const { return m_selection && *m_selection > 0; }
    bool canSelectNext() const { return m_selection && *m_selection + 1 < count(); }
    void selectPrevious();
    void selectNext();

    // Called after the selected group changed (its index or the group at it).
    void setSelectionObserver(std::function<void()> observer) { m_observer = std::move(observer); }

    // Where the selection goes when a list of `newCount` groups replaces one: as far from the
    // end as before (the index moves by the change of the count, `shift`); with no selection,
    // or an index that falls outside the new list, the last group. `newCount` is at least 1.
    static int indexAfterNewList(std::optional<int> selection, int shift, int newCount);

private:
    void changed(const std::shared_ptr<RunGroup>& before, std::optional<int> indexBefore);

    RunGroupList m_groups;
    std::optional<int> m_selection;
    std::function<void()> m_observer;
};
