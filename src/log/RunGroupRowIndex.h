#pragma once

#include "store/RunGroup.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class TavrinRun;

// A place in an activity log's day groups: the group (section) and the session's position in
// it (item), -1 for the group's own row.
struct RunIndexPath {
    int section = 0;
    int item = -1;
    bool operator==(const RunIndexPath&) const = default;
};

// The flat rows of an activity log's table over its day groups: each group gives its own row,
// then one row per session in the group's order. A session listed under two days (it crosses
// midnight) has two rows; questions about a session answer with its first listing.
//
// Made once per list of groups: every answer is a lookup, so painting a row never walks the
// groups.
class RunGroupRowIndex {
public:
    RunGroupRowIndex() = default;
    explicit RunGroupRowIndex(RunGroupList groups);

    const RunGroupList& groups() const { return m_groups; }
    int numberOfRows() const { return int(m_paths.size()); }
    // The row of each group's own row, by group.
    const std::vector<int>& groupRowIndexes() const { return m_groupRows; }
    bool isGroupRow(int row) const;
    // (group, -1) for a group row, (group, item) for a session row, none outside the rows.
    std::optional<RunIndexPath> indexPath(int row) const;
    // The first listing of `run` (the very same object); none when it is not listed.
    std::optional<RunIndexPath> indexPath(const TavrinRun& run) const;
    // The row of the first listing of `run`.
    std::optional<int> row(const TavrinRun& run) const;
    // The row of a place; none outside the groups.
    std::optional<int> row(RunIndexPath path) const;
    // The group whose own row is the last one not beyond `row`; 0 when there is none.
    int sectionIndex(int row) const;
    // The session of a session row; null for a group row and outside the rows.
    std::shared_ptr<TavrinRun> run(int row) const;
    // The session at a place; null outside the groups and for item -1.
    std::shared_ptr<TavrinRun> run(RunIndexPath path) const;
    // The group of a section; null outside the groups.
    std::shared_ptr<RunGroup> group(int section) const;

private:
    RunGroupList m_groups;
    std::vector<int> m_groupRows;
    std::vector<RunIndexPath> m_paths;
    std::unordered_map<const TavrinRun*, RunIndexPath> m_firstListing;
};
