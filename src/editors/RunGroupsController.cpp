/*
 * Keeps one selected index inside a list of day groups. setContent and setSelectionIndex note the
 * group and index beforehand, change the state and let changed compare, so the observer sees the
 * new state and hears nothing when neither differs. Stepping goes through setSelectionIndex and
 * follows the same path.
 */
#include "editors/RunGroupsController.h"

void RunGroupsController::setContent(RunGroupList groups)
{
    const auto before = selectedObject();
    const auto indexBefore = m_selection;
    m_groups = std::move(groups);
    if (m_selection && *m_selection >= count())
        m_selection.reset();
    changed(before, indexBefore);
}

void RunGroupsController::setSelectionIndex(std::optional<int> index)
{
    const auto before = selectedObject();
    const auto indexBefore = m_selection;
    m_selection = index && *index >= 0 && *index < count() ? index : std::nullopt;
    changed(before, indexBefore);
}

std::shared_ptr<RunGroup> RunGroupsController::selectedObject() const
{
    return m_selection ? m_groups[std::size_t(*m_selection)] : nullptr;
}

void RunGroupsController::selectPrevious()
{
    if (canSelectPrevious())
        setSelectionIndex(*m_selection - 1);
}

void RunGroupsController::selectNext()
{
    if (canSelectNext())
        setSelectionIndex(*m_selection + 1);
}

void RunGroupsController::changed(
    const std::shared_ptr<RunGroup>& before, std::optional<int> indexBefore)
{
    if ((selectedObject() != before || m_selection != indexBefore) && m_observer)
        m_observer();
}

int RunGroupsController::indexAfterNewList(std::optional<int> selection, int shift, int newCount)
{
    // Index 2 of 3 groups with a shift of 1 becomes index 3, the last of 4.
    const int index = selection ? *selection + shift : newCount;
    return index < 0 || index >= newCount ? newCount - 1 : index;
}
