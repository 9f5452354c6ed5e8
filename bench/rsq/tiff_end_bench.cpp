// SPDX-License-Identifier: GPL-3.0-or-later
// The TIFF end finder on a crafted 10 MB TIFF: a million two-byte strips, then
// 4,000 directories chained one after the other at the end of the file, fed a
// sector at a time as the intensive search feeds it; and the intensive search
// with the type Auto over an image holding that TIFF, against plain carving.

#include "bench_support.h"
#include "rsq/engine/pictures/picture_end.h"
#include "rsq/engine/search/rsq.h"
#include "tests/rsq/picture_builders.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace fs = std::filesystem;
using namespace recovery;
using namespace recovery::bench;

namespace {

constexpr std::uint32_t kStrips = 1000000;
constexpr std::uint32_t kChained = 4000;

std::vector<std::uint8_t> craftedTiff()
{
    return recovery::testing::ChainedTiff(kStrips, kChained);
}

// Each round builds a fresh finder and feeds it 512-byte pieces in order, the last one shorter
// when the TIFF is not a whole number of sectors, so the timing covers the walk through every
// strip and chained directory.
void BM_TiffEndFinderBySector(benchmark::State& state)
{
    const std::vector<std::uint8_t> tiff = craftedTiff();
    std::uint64_t end = 0;
    for (auto _ : state) {
        auto finder = MakePictureEndFinder(tiff, 15ull << 20);
        for (std::size_t at = 0; at < tiff.size(); at += 512)
            finder->feed(std::span(tiff).subspan(at, std::min<std::size_t>(512, tiff.size() - at)));
        // A finder that has not reached Ended counts as no end, so end stays 0 and end_found below
        // reports 0.
        end = finder->status() == WalkStatus::Ended ? finder->end() : 0;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tiff.size()));
    state.counters["tiff_bytes"] = static_cast<double>(tiff.size());
    // Only an end landing exactly on the crafted TIFF's last byte counts as found; any other
    // position, including 0, gives 0.
    state.counters["end_found"] = end == tiff.size() ? 1 : 0;
}

// Only Auto and one real type, whose four signature bytes sit at offset 0 of the crafted TIFF, so
// the image holds exactly one start.
const char* kTiffList =
    "<formatlist><formatlistversion>1</formatlistversion><appversion>1</appversion><formats>"
    "<format><name>Auto</name><dummy>true</dummy><ext>dat</ext><arrlength>0</arrlength><strlength>0</strlength>"
    "<selectable>1</selectable><postCheck>false</postCheck></format>"
    "<format><name>TIFF (Little Endian)</name><dummy>false</dummy><ext>tif</ext><arrlength>4</arrlength>"
    "<strlength>4</strlength><selectable>1</selectable><postCheck>false</postCheck><string><val pos=\"0\">49</val>"
    "<val pos=\"1\">49</val><val pos=\"2\">2A</val><val pos=\"3\">00</val></string></format></formats></formatlist>";

void search(benchmark::State& state, bool plain)
{
    const std::string image = TmpFolder() + "/rsq-bench-tiff.img";
    // The image is written only when the file is missing; an existing one is reused as it stands.
    if (!fs::exists(image)) {
        std::vector<std::uint8_t> card = craftedTiff();
        // Rounds down to whole sectors and adds 2048 zero sectors (1 MiB); a 10,000,100-byte TIFF
        // gives (19,531 + 2,048) × 512 = 11,048,448 bytes, so the file always ends in zeros after
        // the TIFF.
        card.resize((card.size() / 512 + 2048) * 512, 0);
        FILE* out = std::fopen(image.c_str(), "wb");
        std::fwrite(card.data(), 1, card.size(), out);
        std::fclose(out);
    }
    // Reading the image once before timing puts it in the page cache for every round.
    ReadAll(image);
    SearchOutcome last;
    for (auto _ : state) {
        // Clearing the output folder, building the engine and listing names all run with the clock
        // paused, so only SectorSearch is measured.
        state.PauseTiming();
        fs::path out = fs::path(TmpFolder()) / "rsq-bench-tiff-out";
        fs::remove_all(out);
        fs::create_directories(out);
        rsq engine;
        static_cast<void>(engine.ApplyFormatList(kTiffList));
        static_cast<void>(engine.OpenVolume(image));
        engine.settings.destination = (out / "rec").string();
        engine.settings.pictureChoice = "Auto";
        engine.settings.plainCarving = plain;
        engine.settings.originalNames = false;
        engine.PrepareRun();
        auto names = engine.CandidateNames();
        state.ResumeTiming();
        last = engine.SectorSearch(names);
    }
    // Only the last round's outcome is reported.
    state.counters["true_end"] = static_cast<double>(last.exactEnds);
}

void BM_IntensiveTiffAuto(benchmark::State& state)
{
    search(state, false);
}
void BM_IntensiveTiffPlainCarving(benchmark::State& state)
{
    search(state, true);
}

}  // namespace

BENCHMARK(BM_TiffEndFinderBySector)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IntensiveTiffPlainCarving)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IntensiveTiffAuto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
