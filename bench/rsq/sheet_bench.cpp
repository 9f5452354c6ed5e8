// SPDX-License-Identifier: GPL-3.0-or-later
// The picture sheet of a run of 1,000 camera pictures of about 5 MB each
// (RSQ_BENCH_SHEET_COUNT to change the number): with the pictures' own Exif
// previews, without them (each picture decoded at an eighth of its size), and
// half and half. The pictures are made once in $TMPDIR (default /tmp): eight
// distinct ones, four with an Exif preview and four without, each linked under
// as many names as the run needs, and read once before timing, so the figures
// are those of a cached folder. They are made in a child process, so that the
// peak memory reported (the process's largest resident size) is the sheet's.

#include "bench_support.h"
#include "rsq/engine/output/picture_sheet.h"
#include "tests/rsq/encoded_jpeg.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace recovery;
using namespace recovery::bench;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kDistinct = 4;  // per kind

int pictureCount()
{
    const char* n = std::getenv("RSQ_BENCH_SHEET_COUNT");
    return n && *n ? std::max(2, std::atoi(n)) : 1000;
}

fs::path folder()
{
    return fs::path(TmpFolder()) / "rsq_sheet_bench";
}

void put(Bytes& b, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The picture with an Exif segment after its start: an empty first directory,
// and a second one that points at a 160 × 120 preview, as cameras write it.
Bytes withExif(const Bytes& picture, const Bytes& preview)
{
    Bytes tiff = {'I', 'I', 42, 0};
    put(tiff, 8, 4);
    put(tiff, 0, 2);
    put(tiff, 14, 4);
    put(tiff, 2, 2);
    for (std::uint32_t tag : {0x0201u, 0x0202u}) {
        put(tiff, tag, 2);
        put(tiff, 4, 2);
        put(tiff, 1, 4);
        put(tiff, tag == 0x0201 ? 44u : static_cast<std::uint32_t>(preview.size()), 4);
    }
    put(tiff, 0, 4);
    tiff.insert(tiff.end(), preview.begin(), preview.end());
    Bytes out = {0xFF, 0xD8, 0xFF, 0xE1};
    const std::size_t length = tiff.size() + 8;
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length));
    for (char c : {'E', 'x', 'i', 'f', '\0', '\0'}) out.push_back(static_cast<std::uint8_t>(c));
    out.insert(out.end(), tiff.begin(), tiff.end());
    out.insert(out.end(), picture.begin() + 2, picture.end());
    return out;
}

fs::path distinctPath(bool exif, int k)
{
    return folder() / "originals" / ((exif ? "exif" : "plain") + std::to_string(k) + "-3680.jpg");
}

// Made in a child process: the encoder's buffers never count in this process's peak.
void makePictures()
{
    if (fs::exists(distinctPath(false, kDistinct - 1))) return;
    pid_t child = ::fork();
    if (child == 0) {
        fs::create_directories(folder() / "originals");
        for (int k = 0; k < kDistinct; ++k) {
            // About 5 MB each at 3,680 × 2,760 pixels (10 megapixels) of fine detail.
            Bytes picture = testing::EncodedJpeg(3680, 2760, static_cast<unsigned>(k + 1));
            Bytes exif = withExif(picture, testing::EncodedJpeg(160, 120, static_cast<unsigned>(k + 100)));
            std::ofstream(distinctPath(false, k), std::ios::binary)
                .write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
            std::ofstream(distinctPath(true, k), std::ios::binary)
                .write(reinterpret_cast<const char*>(exif.data()), static_cast<std::streamsize>(exif.size()));
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

// The run: count files, every second one (or all, or none) with an Exif preview,
// each a link to one of the distinct pictures, all closed at their true end.
SheetRun makeRun(const std::string& kind, int count)
{
    makePictures();
    const fs::path run = folder() / kind;
    fs::remove_all(run);
    fs::create_directories(run);
    SheetRun sheet;
    for (int k = 0; k < count; ++k) {
        const bool exif = kind == "exif" || (kind == "mixed" && k % 2 == 0);
        const fs::path file = run / ("kaart" + std::to_string(k + 1) + ".jpg");
        fs::create_hard_link(distinctPath(exif, k % kDistinct), file);
        sheet.files.push_back(file.string());
        sheet.states.push_back(FileState::Whole);
    }
    sheet.exactEnds = static_cast<std::uint64_t>(count);
    for (const auto& f : sheet.files) ReadAll(f);
    return sheet;
}

void BM_PictureSheet(benchmark::State& state, const std::string& kind)
{
    const int count = pictureCount();
    SheetRun run = makeRun(kind, count);
    const fs::path where = folder() / kind;
    std::uint64_t bytes = 0;
    for (const auto& f : run.files) bytes += fs::file_size(f);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(where / "index.html");
        fs::remove_all(where / "index-thumbnails");
        state.ResumeTiming();
        const auto begun = std::chrono::steady_clock::now();
        Result<SheetWritten> written = WritePictureSheet(where.string(), run);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        if (!written) state.SkipWithError(written.error().c_str());
        benchmark::DoNotOptimize(written);
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["pictures"] = count;
    state.counters["MB_per_picture"] = static_cast<double>(bytes) / count / 1e6;
    state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["ms_per_picture"] = seconds * 1e3 / static_cast<double>(state.iterations()) / count;
    fs::remove_all(where);
}

}  // namespace

// Peak memory only grows: the kinds run from the lightest to the heaviest.
BENCHMARK_CAPTURE(BM_PictureSheet, exif_previews, std::string("exif"))->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PictureSheet, half_and_half, std::string("mixed"))->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PictureSheet, decoded, std::string("plain"))->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
