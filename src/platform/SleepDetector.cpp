/*
 * Measures sleep as the growth of boot time minus monotonic time against a stored baseline, which
 * check() moves forward unless a hold is running.
 */
#include "platform/SleepDetector.h"

#include "platform/RunLoop.h"

SleepDetector::SleepDetector(double threshold)
    : m_threshold(threshold)
    , m_baseline(gap())
{
}

double SleepDetector::gap()
{
    const RunLoop& loop = RunLoop::main();
    return loop.bootTime() - loop.monotonic();
}

double SleepDetector::check()
{
    if (m_holdUntil) {
        if (RunLoop::main().monotonic() < *m_holdUntil)
            return 0;
        m_holdUntil.reset();
    }
    const double slept = sleptSinceBaseline();
    // The baseline moves even when the gap is under the threshold, so small gaps do not add up:
    // with a threshold of 1.0, two of 0.6 s give 0 twice, not 1.2.
    reset();
    return slept > m_threshold ? slept : 0;
}

double SleepDetector::sleptSinceBaseline() const
{
    return gap() - m_baseline;
}

void SleepDetector::reset()
{
    m_baseline = gap();
}

void SleepDetector::holdOff(double limit)
{
    m_holdUntil = RunLoop::main().monotonic() + limit;
}

void SleepDetector::endHoldOff()
{
    m_holdUntil.reset();
    reset();
}
