// SPDX-License-Identifier: GPL-3.0-or-later
// The fast search over a FAT16 image full of random data (no pictures), against a
// plain sequential read of the same cached file. Memory is reported as the peak
// resident size after each run, for two image sizes, to show it does not grow.
//
// The image is made once in $TMPDIR (default /tmp) and read once before timing,
// so both measurements run from the page cache.

#include "bench_support.h"
#include "rsq/engine/search/rsq.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace recovery;
using namespace recovery::bench;

namespace {

constexpr int kSpc = 32;  // 16 KiB clusters

// A FAT16 boot sector for a volume of `sectors` sectors with 32 sectors per
// cluster, 128 above 1 GiB (FAT16 counts fewer than 65525 clusters).
std::vector<std::uint8_t> bootSector(std::uint64_t sectors)
{
    const int spc = sectors > (1ull << 21) ? 4 * kSpc : kSpc;
    std::vector<std::uint8_t> b(512, 0);
    b[0] = 0xEB;
    b[1] = 0x3C;
    b[2] = 0x90;
    auto put16 = [&](int at, std::uint32_t v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    std::uint32_t clusters = static_cast<std::uint32_t>(sectors / static_cast<std::uint64_t>(spc));
    std::uint32_t fatSectors = (clusters * 2 + 511) / 512;
    put16(11, 512);
    b[13] = static_cast<std::uint8_t>(spc);
    put16(14, 1);
    b[16] = 2;
    put16(17, 512);
    put16(22, fatSectors);
    for (int i = 0; i < 4; ++i) b[32 + i] = static_cast<std::uint8_t>(sectors >> (8 * i));
    b[510] = 0x55;
    b[511] = 0xAA;
    return b;
}

const std::string& image(std::uint64_t bytes)
{
    static std::map<std::uint64_t, std::string> paths;
    std::string& path = paths[bytes];
    if (!path.empty()) return path;
    path = TmpFolder() + "/rsq-bench-" + std::to_string(bytes >> 20) + "M.img";
    if (!fs::exists(path) || fs::file_size(path) != bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::mt19937_64 rng(42);
        std::vector<std::uint64_t> block(1 << 17);
        auto boot = bootSector(bytes / 512);
        for (std::uint64_t done = 0; done < bytes; done += block.size() * 8) {
            for (auto& w : block) w = rng();
            if (done == 0) std::memcpy(block.data(), boot.data(), boot.size());
            std::fwrite(block.data(), 8, block.size(), f);
        }
        std::fclose(f);
    }
    ReadAll(path);
    return path;
}

double peakResidentMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// What `cat image > /dev/null` does: read() in 128 KiB pieces.
// What `cat image > /dev/null` does.
void BM_SequentialRead(benchmark::State& state)
{
    const std::string& path = image(static_cast<std::uint64_t>(state.range(0)) << 20);
    std::uint64_t total = 0;
    for (auto _ : state) total += ReadAll(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(total));
}

// One search of the image into out with the bench format list. With nothing
// found the fast search hands over to the sector search; the listener stops that
// at once so only the fast search is measured.
SearchOutcome RunSearch(const std::string& path, const fs::path& out, bool intensive, bool originalNames)
{
    struct StopOnHandOver : SearchListener {
        rsq* engine = nullptr;
        void inform(SearchNotice) override { engine->StopReco = true; }
    } listener;
    rsq engine(&listener);
    listener.engine = &engine;
    static_cast<void>(engine.ApplyFormatList(kBenchList));
    static_cast<void>(engine.OpenVolume(path));
    engine.settings.destination = (out / "bench").string();
    engine.settings.originalNames = originalNames;
    engine.PrepareRun();
    return intensive ? engine.SectorSearch(engine.CandidateNames()) : engine.ClusterSearch(engine.CandidateNames());
}

void BM_FastSearch(benchmark::State& state)
{
    const std::string& path = image(static_cast<std::uint64_t>(state.range(0)) << 20);
    fs::path out = fs::path(TmpFolder()) / "rsq-bench-out";
    fs::create_directories(out);
    std::uint64_t found = 0;
    for (auto _ : state) {
        // A search numbers its files on after those already there: each round
        // starts with an empty folder, so earlier rounds' files do not pile up.
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        SearchOutcome result = RunSearch(path, out, false, true);  // names on, as by default
        found += result.found;
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (state.range(0) << 20));
    state.counters["found"] = static_cast<double>(found);
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}

// The searches with the card's own names read (the FAT and its directories at
// the start, each unit looked at for directory entries) against without.
// Arguments: image MiB, intensive (0 or 1), names (0 or 1).
void BM_SearchNames(benchmark::State& state)
{
    const std::string& path = image(static_cast<std::uint64_t>(state.range(0)) << 20);
    const bool intensive = state.range(1) != 0;
    fs::path out = fs::path(TmpFolder()) / "rsq-bench-names";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        SearchOutcome result = RunSearch(path, out, intensive, state.range(2) != 0);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (state.range(0) << 20));
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}

}  // namespace

BENCHMARK(BM_SearchNames)
    ->ArgsProduct({{2048}, {0, 1}, {0, 1}})
    ->ArgNames({"MiB", "intensive", "names"})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SequentialRead)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastSearch)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
