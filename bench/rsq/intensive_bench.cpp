// SPDX-License-Identifier: GPL-3.0-or-later
// The intensive search and the media check over cached 1 GiB images, against
// plain sequential reads (and writes) of the same bytes:
//   - an image of random data without pictures: intensive search and media check
//     against a plain read;
//   - an image full of pictures: intensive search against reading the image plus
//     writing the recovered bytes to files.
// The images are made once in $TMPDIR (default /tmp) and read once before timing.

#include "bench_support.h"
#include "rsq/engine/search/rsq.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace recovery;
using namespace recovery::bench;

namespace {

constexpr std::uint64_t kImageBytes = 1ull << 30;
constexpr std::uint64_t kPictureBytes = 4ull << 20;  // each picture on the full card

// Random bytes; with pictures, an Exif start every kPictureBytes (all sector-aligned).
std::string makeImage(const char* name, bool pictures)
{
    std::string path = TmpFolder() + "/rsq-bench-" + name + "-1024M.img";
    if (!fs::exists(path) || fs::file_size(path) != kImageBytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::mt19937_64 rng(pictures ? 7 : 42);
        std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
        const std::uint8_t start[] = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 0x45, 0x78, 0x69, 0x66};
        for (std::uint64_t done = 0; done < kImageBytes; done += block.size() * 8) {
            for (auto& w : block) w = rng();
            if (pictures && done % kPictureBytes == 0) std::memcpy(block.data(), start, sizeof start);
            std::fwrite(block.data(), 8, block.size(), f);
        }
        std::fclose(f);
    }
    ReadAll(path);
    return path;
}

const std::string& randomImage()
{
    static const std::string path = makeImage("random", false);
    return path;
}

const std::string& picturesImage()
{
    static const std::string path = makeImage("pictures", true);
    return path;
}

fs::path outputFolder()
{
    fs::path out = fs::path(TmpFolder()) / "rsq-bench-intensive-out";
    fs::remove_all(out);
    fs::create_directories(out);
    return out;
}

void BM_PlainRead(benchmark::State& state)
{
    const std::string& path = randomImage();
    for (auto _ : state) ReadAll(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageBytes));
}

SearchOutcome intensiveSearch(const std::string& path, const fs::path& out)
{
    rsq engine;
    static_cast<void>(engine.ApplyFormatList(kBenchList));
    static_cast<void>(engine.OpenVolume(path));
    engine.settings.destination = (out / "rec").string();
    engine.settings.MaxFileSize = 2 * kPictureBytes;
    engine.PrepareRun();
    return engine.SectorSearch(engine.CandidateNames());
}

void BM_IntensiveSearchNoPictures(benchmark::State& state)
{
    const std::string& path = randomImage();
    fs::path out = outputFolder();
    std::uint64_t found = 0;
    for (auto _ : state) found += intensiveSearch(path, out).found;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageBytes));
    state.counters["found"] = static_cast<double>(found);
}

void BM_MediaCheck(benchmark::State& state)
{
    const std::string& path = randomImage();
    std::uint64_t withData = 0;
    for (auto _ : state) {
        rsq engine;
        static_cast<void>(engine.OpenVolume(path));
        withData = engine.MediaCheck().figures.dataSectors;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageBytes));
    state.counters["data_sectors"] = static_cast<double>(withData);
}

// The floor for a full card: read the image and write every byte of it into one
// file per picture, in 1 MiB writes.
void BM_ReadAndWritePictures(benchmark::State& state)
{
    const std::string& path = picturesImage();
    for (auto _ : state) {
        state.PauseTiming();
        fs::path out = outputFolder();
        state.ResumeTiming();
        std::vector<char> buf(1 << 20);
        int in = ::open(path.c_str(), O_RDONLY);
        int file = -1;
        std::uint64_t at = 0;
        ssize_t n;
        while ((n = ::read(in, buf.data(), buf.size())) > 0) {
            if (at % kPictureBytes == 0) {
                if (file >= 0) ::close(file);
                std::string name = (out / ("copy" + std::to_string(at / kPictureBytes + 1) + ".jpg")).string();
                file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            }
            benchmark::DoNotOptimize(::write(file, buf.data(), static_cast<std::size_t>(n)));
            at += static_cast<std::uint64_t>(n);
        }
        ::close(file);
        ::close(in);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageBytes));
}

void BM_IntensiveSearchFullCard(benchmark::State& state)
{
    const std::string& path = picturesImage();
    std::uint64_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::path out = outputFolder();
        state.ResumeTiming();
        found = intensiveSearch(path, out).found;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageBytes));
    state.counters["found"] = static_cast<double>(found);
}

}  // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_IntensiveSearchNoPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_MediaCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ReadAndWritePictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_IntensiveSearchFullCard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

BENCHMARK_MAIN();
