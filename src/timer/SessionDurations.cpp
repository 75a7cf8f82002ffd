#include "timer/SessionDurations.h"

#include <cmath>
#include <limits>

int durationPopupIndex(double seconds)
{
    const double minutes = std::trunc(seconds / 60.0);
    // Not finite or outside the integer range: no entry can match.
    if (!std::isfinite(minutes) || minutes < std::numeric_limits<int>::min()
        || minutes > std::numeric_limits<int>::max())
        return 0;
    const int m = static_cast<int>(minutes);
    for (std::size_t i = 0; i < sessionDurationMinutes.size(); ++i) {
        if (sessionDurationMinutes[i] == m)
            return static_cast<int>(i);
    }
    return 0;
}
