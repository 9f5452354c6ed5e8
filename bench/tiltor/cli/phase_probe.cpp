// SPDX-License-Identifier: GPL-3.0-or-later
// One picture corrected file to file in one process, phase by phase, with the time of
// each phase and a digest of what the correction found:
//
//   tiltor_phase_probe PICTURE OUTPUT_BASE [--threads N] [--repeat K] [--no-refine]
//
// prints one line per phase ("phase <name> <milliseconds>", the best of K runs) and
// then "lines", "rotation", "keystone" and "digest" lines that must not change when the
// code is only made faster. The output picture is written as the settings say.

#include "tiltor/cli/batch_run.h"
#include "tiltor/engine/detection/gradient_labels.h"
#include "tiltor/engine/detection/line_extraction.h"
#include "tiltor/engine/session/correction_commands.h"
#include "tiltor/engine/session/session.h"
#include "tiltor/imaging/read/picture_loader.h"
#include "tiltor/imaging/write/render_result.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tiltor;
using Clock = std::chrono::steady_clock;

// FNV-1a over 64 bits, fed word by word.
struct Digest {
    // The FNV-1a 64-bit offset basis; any digest starts from it, so an empty line list digests to
    // this value.
    std::uint64_t value = 1469598103934665603ull;
    void Add(std::int64_t word)
    {
        for (int i = 0; i < 8; ++i) {
            // Bytes go in lowest first, and each word always feeds exactly eight of them: 0x0102
            // feeds 0x02, 0x01 and six zeros. The mask keeps the byte right even for negative
            // words.
            value ^= static_cast<std::uint64_t>(word >> (8 * i)) & 0xFF;
            value *= 1099511628211ull;
        }
    }
};

// Covers every field listed below and every pixel index of every line, in list order, so
// reordering lines or pixels changes the result.
std::uint64_t LineListDigest(const LineList& list)
{
    Digest digest;
    for (const DetectedLine& line : list.lines) {
        // The order of these fields is part of the digest; changing it changes every printed
        // digest.
        for (std::int64_t word :
             {static_cast<std::int64_t>(line.status), std::int64_t{line.partition}, std::int64_t{line.pixelCount},
              std::int64_t{line.borderCount}, std::int64_t{line.boxMin}, std::int64_t{line.boxMax},
              std::int64_t{line.contrast}, std::int64_t{line.label}, std::int64_t{line.support},
              std::int64_t{line.planeX}, std::int64_t{line.planeY}, std::int64_t{line.planeC}, std::int64_t{line.end1},
              std::int64_t{line.end2}}) {
            digest.Add(word);
        }
        // The indices follow each line's own fields, so the digest also holds which pixels belong
        // to which line.
        for (PixelIndex index : list.AllPixels(line)) digest.Add(index);
    }
    return digest.value;
}

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Notes when each stage of the correction begins.
class StageClock final : public Progress {
public:
    // One entry per SetPhase call, in call order; a phase that is set twice gets two entries.
    std::vector<std::pair<CorrectionPhase, Clock::time_point>> stages;
    void Open(int) override {}
    void SetPhase(CorrectionPhase phase) override { stages.emplace_back(phase, Clock::now()); }
    void Advance() override {}
    void Close() override {}
};

// Phases not named here share "correction:other"; since note keeps a minimum, two such stages in
// one run give the shorter one, not their sum.
const char* StageName(CorrectionPhase phase)
{
    switch (phase) {
        case CorrectionPhase::Labelling:
            return "correction:labelling+region-count";
        case CorrectionPhase::LineDetection:
            return "correction:line-recording+fit";
        case CorrectionPhase::Estimation:
            return "correction:estimation";
        default:
            return "correction:other";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PICTURE OUTPUT_BASE [--threads N] [--repeat K] [--no-refine]\n", argv[0]);
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    int threads = 1;
    int repeat = 1;
    bool refine = true;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-refine") == 0) refine = false;
        // A flag with no value after it is ignored; a value atoi cannot read becomes 0.
        if (i + 1 < argc && std::strcmp(argv[i], "--threads") == 0) threads = std::atoi(argv[++i]);
        if (i + 1 < argc && std::strcmp(argv[i], "--repeat") == 0) repeat = std::atoi(argv[++i]);
    }
    // best holds the fastest time per name, and order holds the names in the order first seen,
    // which is the printing order.
    std::map<std::string, double> best;
    std::vector<std::string> order;
    const auto note = [&](const std::string& phase, double ms) {
        if (best.count(phase) == 0) {
            order.push_back(phase);
            best[phase] = ms;
        }
        best[phase] = std::min(best[phase], ms);
    };
    NullProgress progress;
    TiltorSession session;
    imaging::PictureSource source;
    // Runs at least once, even for a repeat of 0 or less.
    for (int run = 0; run < std::max(1, repeat); ++run) {
        // Each run starts from an empty session and source, so every run loads the picture again
        // and times the same work.
        ReleaseWorkingImage(session);
        session = TiltorSession{};
        // The settings are applied first so that the thread count and refine flag from the command
        // line overwrite them.
        ApplySettingsRunValues(session);
        session.settings.threads = threads;
        session.refineCorrection = refine;
        source = imaging::PictureSource{};
        const Clock::time_point start = Clock::now();
        // A failed load ends every run at once with exit code 1.
        if (!imaging::LoadPicture(input, session, source, progress)) {
            std::fprintf(stderr, "cannot load %s\n", input.c_str());
            return 1;
        }
        const Clock::time_point loaded = Clock::now();
        DeriveAnalysisGray(session.image, session.settings.preprocessing, threads);
        const Clock::time_point smoothed = Clock::now();
        // A fresh StageClock per run keeps earlier runs' stages out of this run's split.
        StageClock stages;
        const CorrectionOutcome outcome = OnAutomaticCorrection(session, stages);
        const Clock::time_point corrected = Clock::now();
        note("load", Milliseconds(start, loaded));
        note("analysis-gray", Milliseconds(loaded, smoothed));
        for (std::size_t i = 0; i < stages.stages.size(); ++i) {
            // A stage ends where the next begins, the last at corrected: stages at 10 and 40 ms
            // with corrected at 55 ms give 30 and 15 ms.
            const Clock::time_point end = i + 1 < stages.stages.size() ? stages.stages[i + 1].second : corrected;
            note(StageName(stages.stages[i].first), Milliseconds(stages.stages[i].second, end));
        }
        // Measured from smoothed, so it also holds any time before the first SetPhase.
        note("correction", Milliseconds(smoothed, corrected));
        // Without a correction there is nothing to render; that run notes neither
        // "render-and-write" nor "total".
        if (outcome != CorrectionOutcome::Corrected) continue;
        imaging::RenderRequest request;
        request.path = output;
        request.threads = threads;
        const imaging::RenderOutcome rendered = imaging::RenderResult(session, source, request, progress);
        note("render-and-write", Milliseconds(corrected, Clock::now()));
        if (!rendered.AllWritten()) {
            std::fprintf(stderr, "cannot write %s\n", output.c_str());
            return 1;
        }
        note("total", Milliseconds(start, Clock::now()));
    }
    // The line, rotation, keystone and digest figures below come from the last run's session only.
    for (const std::string& phase : order) std::printf("phase %s %.1f\n", phase.c_str(), best[phase]);
    std::printf("lines %zu\n", session.image.lineList.size());
    // %.17g prints enough digits to round-trip a double, so any change in the result shows.
    std::printf("rotation %.17g\nkeystone %.17g\n", session.correction.rotation, session.correction.perspective);
    std::printf("digest %016" PRIx64 "\n", LineListDigest(session.image.lineList));
    return 0;
}
