#pragma once

#include "platform/Time.h"

#include <optional>

// The time window that the session editor's range slider spans, and the arithmetic between
// the slider's whole units and the session's dates: the unit, the available range, the
// window's lead-in, the knob values, the range read back from the knobs and the zoom. It
// knows no widget: the editor feeds it what the slider shows and applies what it answers.
//
// Values in units that lie within a millionth of a unit of a whole number count as that
// number: dates near today carry about 2e-7 s of rounding, which must not cost a unit.
class RunEditorWindow {
public:
    // The longest window outside zoom mode at first: the longest session, 8 hours.
    static constexpr double defaultMaxZoom = 8 * 3600.0;
    // The longest window in zoom mode: one day.
    static constexpr double zoomWindowLimit = 24 * 3600.0;

    // The knob values of one placement of the window, in units.
    struct Placement {
        double maxValue = 0;
        double start = 0;
        double end = 0;
    };

    // The slider's unit in seconds: `minimumRunTime` when it is above 1 s, else 1 s; a value
    // that is not finite (or missing, read as 0) counts as 1 s.
    static double unit(double minimumRunTime);
    // The same for the stored setting, read afresh.
    static double unit();

    // The span the session may occupy: from the limit of the earlier neighbour (or half a
    // window before the session) to the limit of the later one (or half a window after it,
    // but not after now). None when those make no interval (the end lies before the start).
    static std::optional<DateInterval> formAvailableRange(const DateInterval& range,
        std::optional<Date> minimumStart, std::optional<Date> maximumEnd, double windowLimit,
        Date now);

    // Rounding toward zero and away from zero, in whole units and whole seconds.
    static double wholeUnits(double seconds, double unit);
    static double roundedAwayFromZero(double value);

    // ---- State ----
    std::optional<DateInterval> range;
    DateInterval availableRange;
    // Length of the window the slider shows, in seconds.
    double maxDuration = 0;
    // Longest window outside zoom mode.
    double maxZoom = defaultMaxZoom;
    bool useZoom = false;
    bool autoZoom = false;
    // Start of the window.
    Date referenceTimeOffset = 0;
    // Share of the window within which a knob near an edge makes the window re-zoom.
    double euristicToleranceRatio = 0.1;

    // One day in zoom mode, else maxZoom.
    double windowLimit() const { return useZoom ? zoomWindowLimit : maxZoom; }
    // Seconds of the available range before and after the range; 0 without a range.
    double timeBefore() const;
    double timeAfter() const;

    // The seconds of the window before the session's start; 0 without a range.
    double leadIn() const;
    // Places the window around the range (referenceTimeOffset) and gives the slider's
    // maximum and the knob values; all 0 without a range. Remembered as the last placement.
    Placement layOut(double unit);
    // Forgets the last placement (a new session, or none).
    void forgetPlacement() { m_placed.reset(); }
    const std::optional<Placement>& lastPlacement() const { return m_placed; }

    // The range the knobs stand for: a whole number of units after the window's start and a
    // whole number of units long. A knob that still stands where the last placement put it
    // keeps that placement's own date, so an untouched session is read back unchanged.
    DateInterval rangeFromSlider(double start, double end, double unit) const;

    // The window length a zoom asks for; none when the window stays as it is. With the
    // heuristic (after a drag) a new length is taken only when a knob has come within the
    // tolerance of an edge of the window beyond which there is room.
    std::optional<double> zoomedSpan(
        bool useHeuristic, double sliderStart, double sliderEnd, double unit) const;
    // The zoom slider's bounds: from the session's length to the longest window that fits.
    double zoomMinimum() const { return range ? range->duration() : 0; }
    double zoomMaximum() const;

private:
    std::optional<Placement> m_placed;
    DateInterval m_placedRange;
};
