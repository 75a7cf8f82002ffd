// Paints a 400 px day dial with 0, 48 and 200 slices. The 48-slice paint may cost at most four
// times the empty dial, and the cost per slice must not grow with the number of slices. "Warm"
// repaints an unchanged dial (a hover, an animation frame); "cold" paints new slice objects each
// time, as after the day dial rebuilds its slices.
#include "BenchReport.h"

#include "kit/SliceColors.h"
#include "kit/SliceEditor.h"
#include "timerui/FlowingSlice.h"
#include "timerui/PulsingSliceEditor.h"
#include "timerui/TavrinButton.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {
std::vector<SlicePtr> makeSlices(int count)
{
    std::vector<SlicePtr> slices;
    const double span = 360.0 / std::max(count, 1);
    for (int i = 0; i < count; ++i) {
        auto slice = std::make_shared<Slice>(i * span, i * span + span * 0.8);
        slice->setGradient(i % 2 ? SliceGradient(SliceColors::rgb(0.184, 0.58, 0.819),
                               SliceColors::rgb(0.137, 0.47, 0.745))
                                 : SliceGradient(SliceColors::rgb(0.749, 0.352, 0.949),
                                     SliceColors::rgb(0.6, 0.333, 0.733)));
        slices.push_back(slice);
    }
    return slices;
}

std::shared_ptr<SliceEditor> makeDial(int count)
{
    auto editor = std::make_shared<SliceEditor>();
    // Dressed as the day dial: a faint radial crown and radial session gradients.
    editor->setCrownGradient(
        SliceGradient(SliceColors::grey(0.71224135, 0.05), SliceColors::grey(0.87864393, 0.05)));
    editor->setSlices(makeSlices(count));
    return editor;
}

void BM_PaintDial(benchmark::State& state)
{
    auto editor = makeDial(static_cast<int>(state.range(0)));
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        editor->paint(painter, QSizeF(400, 400));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintDial)
    ->Arg(0)
    ->Arg(48)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_PaintDialCold(benchmark::State& state)
{
    auto editor = makeDial(0);
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        editor->setSlices(makeSlices(static_cast<int>(state.range(0))));
        state.ResumeTiming();
        image.fill(Qt::white);
        QPainter painter(&image);
        editor->paint(painter, QSizeF(400, 400));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintDialCold)
    ->Arg(0)
    ->Arg(48)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// One frame of the work button's breathing ring, as a running session draws it: the pulse and
// the flow move on a step, and the ring is drawn into a picture of its size.
void BM_RingFrame(benchmark::State& state)
{
    TavrinButton button;
    button.setRemainingPercentage(70);
    PulsingSliceEditor& ring = button.runningTimeSliceEditor();
    const QSize size = ring.size().toSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    ring.startPulse();
    FlowingSlice& slice = button.progressSlice();
    double t = 0;
    for (auto _ : state) {
        // 15 steps a second of the 3 s breath.
        t += 1.0 / 15.0;
        const double phase = std::fmod(t, 3.0);
        const double amplitude = ring.baseThickness() * ring.pulseGrowRate();
        const double value
            = phase < 1.0 ? amplitude * phase : amplitude * (1.0 - (phase - 1.0) / 2.0);
        ring.animationLoop().progressHandler()(value);
        (void)slice;
        image.fill(Qt::white);
        QPainter painter(&image);
        ring.paint(painter, QSizeF(size));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    ring.stopPulse();
}
BENCHMARK(BM_RingFrame)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

// Keeps the median time of each run for the figures.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name + '/' + run.run_name.args]
                    = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    // CPU time: the figures should not depend on how busy the machine is.
    bool any = false;
    for (const char* kind : { "BM_PaintDial", "BM_PaintDialCold" }) {
        const std::string base = kind;
        const std::string label = base == "BM_PaintDial" ? "warm" : "cold";
        const double empty = collector.medians[base + "/0"];
        const double d48 = collector.medians[base + "/48"];
        const double d200 = collector.medians[base + "/200"];
        if (empty <= 0 || d48 <= 0 || d200 <= 0)
            continue; // filtered out
        any = true;
        benchLine("slice_paint_" + label + "_400px_0_slices", empty, "us");
        benchRatio("slice_paint_" + label + "_400px_48_slices", d48, "us", empty, 4.0);
        benchLine("slice_paint_" + label + "_400px_200_slices", d200, "us");
        // Linear growth at worst: 200 slices against 48 cost no more than 200 / 48 times as much.
        benchRatio("slice_paint_" + label + "_growth_200_vs_48", d200, "us", d48, 200.0 / 48.0);
    }
    (void)any;
    if (const double frame = collector.medians["BM_RingFrame/"]; frame > 0)
        benchLine("ring_frame_paint_120px", frame, "us");
    return 0;
}
