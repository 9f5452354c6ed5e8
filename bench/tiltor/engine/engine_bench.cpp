// SPDX-License-Identifier: GPL-3.0-or-later
// Speed and memory of the correction engine on a 4000 × 3000 synthetic facade.
//
//   tiltor_engine_bench                 Google Benchmark timings
//   tiltor_engine_bench --single-run    one load and one automatic correction, for
//                                       measuring peak memory with /usr/bin/time -v

#include "tiltor/engine/detection/gradient_labels.h"
#include "tiltor/engine/detection/line_extraction.h"
#include "tiltor/engine/session/correction_commands.h"
#include "tiltor/engine/session/preview.h"
#include "tiltor/engine/session/session.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

namespace {

using namespace tiltor;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A brick facade of many windows of varying contrast, seen through a
// keystone and a small rotation. t counts rows from the top.
int FacadeGray(double x, double t)
{
    // Gray outside the facade rectangle.
    int gray = 120;
    if (x > 150 && x < 3850 && t > 100 && t < 2950) {
        // Brickwork: mortar rows every 12 rows and joints every 40 columns, offset by half a
        // brick on alternate courses, plus a weak shading ramp.
        const int course = static_cast<int>(t) / 12;
        // A course is 12 rows, the first two of them mortar. Joints fall every 40 columns, shifted
        // 20 on odd courses: at t = 13, x = 21 the course is 1 and (21 + 20) % 40 = 1, so the
        // pixel is mortar.
        const bool mortar = static_cast<int>(t) % 12 < 2 || (static_cast<int>(x) + (course % 2) * 20) % 40 < 2;
        // Base 148 for mortar or 165 for brick, plus a shading step of 0 to 4.
        gray = (mortar ? 148 : 165) + (static_cast<int>(x) / 7 + static_cast<int>(t) / 5) % 5;
        // Windows sit on a grid of cells 92 columns wide and 110 rows high; cx and ct are the
        // position inside the cell.
        const int column = static_cast<int>((x - 150) / 92);
        const int row = static_cast<int>((t - 100) / 110);
        const double cx = x - 150 - column * 92;
        const double ct = t - 100 - row * 110;
        if (cx > 22 && cx < 72 && ct > 20 && ct < 90) {
            // One of nine levels from 30 to 206: column 1, row 2 gives (7 + 6) % 9 = 4, so 30 + 88
            // = 118.
            gray = 30 + ((column * 7 + row * 3) % 9) * 22;
            if (cx > 45 && cx < 49) gray = 200;  // window bar
        }
    }
    return gray;
}

bool LoadFacade(TiltorSession& session)
{
    if (const Status status = BeginPictureLoad(session, kWidth, kHeight); !status) {
        std::fprintf(stderr, "%s\n", status.error().c_str());
        return false;
    }
    ModelInputs inputs;
    inputs.width = kWidth;
    inputs.height = kHeight;
    CorrectionMatrices matrices;
    BuildCorrection(matrices, inputs, 0.02, 0.2);
    WorkingImage& image = session.image;
    for (int y = 0; y < kHeight; ++y) {
        // t is kHeight - 1 on the first row (y = 0) and 0 on the last.
        const double t = (kHeight - 1) - y;
        for (int x = 0; x < kWidth; ++x) {
            double tc, xc;
            // Each output pixel takes the gray at its mapped facade position, without
            // interpolation.
            matrices[0].Apply(t, x, tc, xc);
            std::uint8_t* pixel = &image.pictureBits[image.PixelOffset(x, y)];
            const int gray = FacadeGray(xc, tc);
            pixel[0] = static_cast<std::uint8_t>(gray);
            // Green is 3 above red and blue; the test keeps the sum within a byte.
            pixel[1] = static_cast<std::uint8_t>(gray + (gray < 250 ? 3 : 0));
            pixel[2] = static_cast<std::uint8_t>(gray);
        }
    }
    // The raw gray is derived before FinishPictureLoad, and the analysis gray after it.
    DeriveRawGray(image, session.settings.redWeight, session.settings.greenWeight, session.settings.blueWeight);
    FinishPictureLoad(session);
    DeriveAnalysisGray(image, session.settings.preprocessing);
    return true;
}

// Built and loaded on the first call and never freed; every benchmark then works on this one
// session and sees what earlier ones left in it.
TiltorSession& SharedSession()
{
    static TiltorSession* session = [] {
        auto* s = new TiltorSession;
        LoadFacade(*s);
        return s;
    }();
    return *session;
}

void BM_LabelAndExtract(benchmark::State& state)
{
    TiltorSession& session = SharedSession();
    const Settings& s = session.settings;
    ExtractionParameters p;
    p.minLineLength = EffectiveMinLineLength(s.minLineLength, kWidth, kHeight);
    // The smallest region kept is twice the minimum line length.
    p.minRegionSize = 2 * p.minLineLength;
    int usable = 0;
    for (auto _ : state) {
        NullProgress progress;
        // Labelling is redone in every iteration, so each extraction starts from fresh labels on
        // the shared image.
        LabelGradients(session.image, s.orientationSegments, s.minGradientMagnitude);
        usable = ExtractLines(session.image, p, progress);
    }
    // The counters report the last iteration's extraction.
    state.counters["usable_lines"] = usable;
    state.counters["lines"] = static_cast<double>(session.image.lineList.size());
    state.counters["line_pixels"] = static_cast<double>(session.image.lineList.pixels.size());
}
BENCHMARK(BM_LabelAndExtract)->Unit(benchmark::kMillisecond)->Iterations(3);

// The correction as a file-writing run makes it (no preview), and as the window makes it,
// ending with the preview it shows.
void BM_AutomaticCorrection(benchmark::State& state, Preview preview)
{
    TiltorSession& session = SharedSession();
    for (auto _ : state) {
        // The correction state is reset so that each iteration starts from the same point rather
        // than from the last result.
        session.correction = CorrectionState{};
        NullProgress progress;
        benchmark::DoNotOptimize(OnAutomaticCorrection(session, progress, preview));
    }
    state.counters["rotation"] = session.correction.rotation;
    state.counters["perspective"] = session.correction.perspective;
}
BENCHMARK_CAPTURE(BM_AutomaticCorrection, without_preview, Preview::Skip)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_AutomaticCorrection, with_preview, Preview::Render)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RenderPreview(benchmark::State& state)
{
    TiltorSession& session = SharedSession();
    // The matrices are built once, outside the timed loop, so only the rendering is measured;
    // later benchmarks see these matrices.
    BuildFinalCorrection(session.matrices, session.Model(), 0.02, 0.2);
    for (auto _ : state) {
        NullProgress progress;
        RenderPreview(session, progress);
    }
}
BENCHMARK(BM_RenderPreview)->Unit(benchmark::kMillisecond)->Iterations(3);

// Uses its own session rather than the shared one, so the process holds one picture. The exit code
// is 0 only for a Corrected outcome.
int SingleRun()
{
    TiltorSession session;
    if (!LoadFacade(session)) return 1;
    NullProgress progress;
    const auto start = std::chrono::steady_clock::now();
    const CorrectionOutcome outcome = OnAutomaticCorrection(session, progress);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("outcome %d, rotation %.5f, perspective %.5f, lines %zu, %.3f s\n", static_cast<int>(outcome),
                session.correction.rotation, session.correction.perspective, session.image.lineList.size(),
                seconds.count());
    return outcome == CorrectionOutcome::Corrected ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Checked before benchmark::Initialize, and only as the first argument; Google Benchmark never
    // sees it.
    if (argc > 1 && std::strcmp(argv[1], "--single-run") == 0) return SingleRun();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
