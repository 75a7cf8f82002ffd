/*
 * Lays day groups out as flat table rows and translates between row numbers, places and session
 * objects. The constructor walks the groups once and fills three tables: the row of each group,
 * the place of each row, and the first place of each session, keyed by its address. Row numbers
 * are fixed at that moment, while row() and run() for a place check the groups' current lists, so
 * a group whose list changes needs a new index.
 */
#include "log/RunGroupRowIndex.h"

#include "store/TavrinRun.h"

#include <algorithm>

RunGroupRowIndex::RunGroupRowIndex(RunGroupList groups)
    : m_groups(std::move(groups))
{
    // Each group's own row is counted first: groups of 3 and 2 sessions make 2 + 5 = 7 rows, 5 of
    // them sessions.
    std::size_t rows = m_groups.size();
    for (const auto& group : m_groups)
        rows += group->runList().size();
    m_groupRows.reserve(m_groups.size());
    m_paths.reserve(rows);
    m_firstListing.reserve(rows - m_groups.size());
    for (int section = 0; section < int(m_groups.size()); ++section) {
        // Taken before the group's row is added, so it is that row's number: 0 and 4 for groups of
        // 3 and 2 sessions.
        m_groupRows.push_back(int(m_paths.size()));
        m_paths.push_back({ section, -1 });
        const RunList& runs = m_groups[std::size_t(section)]->runList();
        for (int item = 0; item < int(runs.size()); ++item) {
            m_paths.push_back({ section, item });
            // try_emplace leaves an existing entry alone, which is what keeps the first listing of
            // a session found again under a later day.
            m_firstListing.try_emplace(
                runs[std::size_t(item)].get(), RunIndexPath { section, item });
        }
    }
}

bool RunGroupRowIndex::isGroupRow(int row) const
{
    return row >= 0 && row < numberOfRows() && m_paths[std::size_t(row)].item < 0;
}

std::optional<RunIndexPath> RunGroupRowIndex::indexPath(int row) const
{
    if (row < 0 || row >= numberOfRows())
        return std::nullopt;
    return m_paths[std::size_t(row)];
}

std::optional<RunIndexPath> RunGroupRowIndex::indexPath(const TavrinRun& run) const
{
    const auto it = m_firstListing.find(&run);
    if (it == m_firstListing.end())
        return std::nullopt;
    return it->second;
}

std::optional<int> RunGroupRowIndex::row(const TavrinRun& run) const
{
    const auto path = indexPath(run);
    return path ? row(*path) : std::nullopt;
}

std::optional<int> RunGroupRowIndex::row(RunIndexPath path) const
{
    if (path.section < 0 || path.section >= int(m_groups.size()) || path.item < -1
        || path.item >= int(m_groups[std::size_t(path.section)]->runList().size()))
        return std::nullopt;
    // Item -1 cancels the + 1 and gives the group's own row. With group rows 0 and 4, place (1, 1)
    // is row 4 + 1 + 1 = 6.
    return m_groupRows[std::size_t(path.section)] + 1 + path.item;
}

int RunGroupRowIndex::sectionIndex(int row) const
{
    // The search finds the first group row beyond `row`, and the group before it is the answer.
    // With group rows 0 and 4, row 3 gives 0 and row 4 gives 1; a row past the end gives the last
    // group.
    const auto after = std::upper_bound(m_groupRows.begin(), m_groupRows.end(), row);
    return after == m_groupRows.begin() ? 0 : int(after - m_groupRows.begin()) - 1;
}

std::shared_ptr<TavrinRun> RunGroupRowIndex::run(int row) const
{
    const auto path = indexPath(row);
    return path ? run(*path) : nullptr;
}

std::shared_ptr<TavrinRun> RunGroupRowIndex::run(RunIndexPath path) const
{
    if (path.section < 0 || path.section >= int(m_groups.size()) || path.item < 0)
        return nullptr;
    const RunList& runs = m_groups[std::size_t(path.section)]->runList();
    if (path.item >= int(runs.size()))
        return nullptr;
    return runs[std::size_t(path.item)];
}

std::shared_ptr<RunGroup> RunGroupRowIndex::group(int section) const
{
    if (section < 0 || section >= int(m_groups.size()))
        return nullptr;
    return m_groups[std::size_t(section)];
}
