/*
 * Holds one day's runs and decides which belong, where a new one goes and how much of the day they
 * fill. add() asks contains(), accepts() and insertionIndex() in turn and touches m_runs only when
 * all agree. Because accepts() uses the fixed window and duration() the calendar day, a group can
 * hold a run that adds nothing to its total. appendToDayGroups() writes m_runs directly, without
 * those checks.
 */
#include "store/RunGroup.h"

#include "platform/RunLoop.h"
#include "store/DayCalendar.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

RunGroup::RunGroup(
    Date date, RunList runs, std::shared_ptr<TavrinTask> task, std::optional<Mode> mode)
    : m_date(date)
    , m_runs(std::move(runs))
    , m_task(std::move(task))
    , m_mode(mode)
{
}

RunGroup::~RunGroup() = default;

Date RunGroup::dayEnd() const
{
    if (!m_dayEnd)
        m_dayEnd = DayCalendar::startOfNextDay(m_date);
    return *m_dayEnd;
}

double RunGroup::duration() const
{
    // One clock reading serves the whole sum, so every running run is cut at the same instant.
    const Date at = now();
    const DateInterval day(m_date, DayCalendar::startOfNextDay(m_date));
    // Rounding up happens once, after the sum: two parts of 0.4 s make 800000 microseconds and
    // give 1 s, not 2, while exactly 2000000 stays 2 s.
    int64_t micros = 0;
    for (const auto& run : m_runs) {
        const auto part = run->dateInterval(at).intersection(day);
        if (part)
            micros += std::llround(part->duration() * 1e6);
    }
    // Away from zero to whole seconds.
    const int64_t seconds = micros >= 0 ? (micros + 999'999) / 1'000'000 : micros / 1'000'000;
    return double(seconds);
}

std::shared_ptr<TavrinRun> RunGroup::runningRun() const
{
    for (const auto& run : m_runs) {
        if (run->isRunning())
            return run;
    }
    return nullptr;
}

bool RunGroup::accepts(const TavrinRun& run) const
{
    if (m_task && run.task() != m_task)
        return false;
    return run.dateInterval().intersects(window());
}

std::optional<RunGroupError> RunGroup::add(const std::shared_ptr<TavrinRun>& run)
{
    if (!run || contains(*run) || !accepts(*run))
        return RunGroupError::addError;
    const std::optional<int> position = insertionIndex(*run);
    if (!position)
        return RunGroupError::addError;
    m_runs.insert(m_runs.begin() + *position, run);
    return std::nullopt;
}

bool RunGroup::membershipIsCurrent(const TavrinRun& run) const
{
    return accepts(run) == contains(run);
}

std::optional<int> RunGroup::insertionIndex(const TavrinRun& run) const
{
    const Date start = run.start();
    // With runs 9-10 and 11-12 held, a run 10-10:30 gets 1, since the first run ends at its start
    // and not after it. A run 13-14 finds no later end, so the second loop answers 0.
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
        if (m_runs[i]->end() > start)
            return int(i);
    }
    const Date end = run.end();
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
        if (m_runs[i]->start() < end)
            return int(i);
    }
    return std::nullopt;
}

bool RunGroup::contains(const TavrinRun& run) const
{
    return std::any_of(
        m_runs.begin(), m_runs.end(), [&](const auto& held) { return held.get() == &run; });
}

bool groupDayIntersects(const RunGroup& group, const DateInterval& interval)
{
    return group.window().intersects(interval);
}

bool runMatchesDay(const TavrinRun& run, std::optional<Mode> mode, Date date)
{
    if (mode && run.mode() != *mode)
        return false;
    return run.dateInterval().intersects(DayCalendar::dayInterval(date));
}

void appendToDayGroups(RunGroupList& groups, const std::shared_ptr<TavrinRun>& run,
    const std::shared_ptr<TavrinTask>& task, std::optional<Mode> mode)
{
    const Date start = run->start();
    RunGroup* last = groups.empty() ? nullptr : groups.back().get();
    Date day;
    Date nextDay;
    // The day is half-open here: a run starting exactly at midnight belongs to the new day, not to
    // the last group.
    if (last && start >= last->m_date && start < last->dayEnd()) {
        day = last->m_date;
        nextDay = last->dayEnd();
        last->m_runs.push_back(run);
    } else {
        const DateInterval interval = DayCalendar::dayInterval(start);
        day = interval.start;
        nextDay = interval.end;
        if (last && last->m_date == day) {
            last->m_runs.push_back(run);
        } else {
            auto group = std::make_shared<RunGroup>(day, RunList { run }, task, mode);
            // Hands over the day end already computed, so dayEnd() need not ask the calendar for
            // this group.
            group->m_dayEnd = nextDay;
            groups.push_back(std::move(group));
        }
    }
    // Spans more than one day: the end is known and lies outside the start's calendar day.
    const Date end = run->end();
    // A run 23:00-01:00 is listed on both days, and so is one ending exactly at midnight. The
    // added group becomes the last one, so the next run handed over joins it when it starts on
    // that day.
    if (end != Dates::distantFuture && (end < day || end >= nextDay))
        groups.push_back(std::make_shared<RunGroup>(nextDay, RunList { run }, task, mode));
}
