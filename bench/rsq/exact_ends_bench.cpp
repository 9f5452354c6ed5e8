// SPDX-License-Identifier: GPL-3.0-or-later
// The intensive search closing each picture at its true end, against plain
// carving (each file runs to the next start or the size limit), over a cached
// image of old random bytes holding camera-style JPEG files at cluster
// boundaries: 60 distinct pictures of about 3 MB, each stored three times, on a
// 2 GiB image; on a smaller image (RSQ_BENCH_EXACT_MIB, default 256) as many as
// fit at the same density. The image is made once in $TMPDIR (default /tmp) and
// read once before timing.
//
// A second image holds real pictures (made by libjpeg, so that they decode)
// laid out the same way, every third file stored in two parts with free
// clusters of old bytes between them: the search puts those back together
// after its pass, and the time it takes shows against plain carving.
//
// RSQ_BENCH_LIST names a format list (plain XML, as resources/rsq/formatlist.source.xml)
// to search with instead of JPG and EXIF alone: with the shipped list, every type
// the program knows is looked for at each sector.

#include "bench_support.h"
#include "rsq/engine/search/rsq.h"
#include "tests/rsq/encoded_jpeg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace fs = std::filesystem;
using namespace recovery;
using namespace recovery::bench;

namespace {

constexpr std::uint64_t kCluster = 32 * 1024;

std::uint64_t imageBytes()
{
    const char* mib = std::getenv("RSQ_BENCH_EXACT_MIB");
    std::uint64_t n = mib && *mib ? std::strtoull(mib, nullptr, 10) : 256;
    return std::max<std::uint64_t>(n, 64) << 20;
}

void put16(std::vector<std::uint8_t>& b, std::size_t n)
{
    b.push_back(static_cast<std::uint8_t>(n >> 8));
    b.push_back(static_cast<std::uint8_t>(n));
}

// SOI, an Exif APP1 segment holding a thumbnail JPEG, tables, one scan of
// entropy-coded bytes with stuffed FF 00 and restart markers as a camera writes
// them, EOI.
std::vector<std::uint8_t> cameraJpeg(std::size_t entropyBytes, std::mt19937_64& rng)
{
    auto scan = [&rng](std::size_t n) {
        std::vector<std::uint8_t> s = {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0};
        std::size_t restart = 0;
        for (std::size_t i = 0; i < n; ++i) {
            auto b = static_cast<std::uint8_t>(rng());
            s.push_back(b);
            if (b == 0xFF) s.push_back(0x00);
            if (i % 4096 == 4095) {
                s.push_back(0xFF);
                s.push_back(static_cast<std::uint8_t>(0xD0 + restart++ % 8));
            }
        }
        return s;
    };
    std::vector<std::uint8_t> tables = {0xFF, 0xDB, 0, 67, 0};
    tables.resize(tables.size() + 64, 3);
    std::vector<std::uint8_t> frame = {0xFF, 0xC0, 0, 11, 8, 0x0B, 0xB8, 0x0F, 0xA0, 1, 1, 0x11, 0};
    std::vector<std::uint8_t> huffman = {0xFF, 0xC4, 0, 31};
    huffman.resize(huffman.size() + 29, 1);
    std::vector<std::uint8_t> thumb = {0xFF, 0xD8};
    for (auto* part : {&tables, &frame, &huffman}) thumb.insert(thumb.end(), part->begin(), part->end());
    auto thumbScan = scan(6000);
    thumb.insert(thumb.end(), thumbScan.begin(), thumbScan.end());
    thumb.push_back(0xFF);
    thumb.push_back(0xD9);

    std::vector<std::uint8_t> j = {0xFF, 0xD8, 0xFF, 0xE1};
    const std::uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0};
    put16(j, 2 + sizeof exif + thumb.size());
    j.insert(j.end(), exif, exif + sizeof exif);
    j.insert(j.end(), thumb.begin(), thumb.end());
    for (auto* part : {&tables, &frame, &huffman}) j.insert(j.end(), part->begin(), part->end());
    auto main = scan(entropyBytes);
    j.insert(j.end(), main.begin(), main.end());
    j.push_back(0xFF);
    j.push_back(0xD9);
    return j;
}

struct Image {
    std::string path;
    std::uint64_t pictures = 0;
    std::uint64_t split = 0;  // files stored in two parts
};

// split: real pictures, every third file in two parts; otherwise made-up ones, whole.
const Image& image(bool split)
{
    static Image made[2];
    Image& im = made[split ? 1 : 0];
    if (!im.path.empty()) return im;
    {
        const std::uint64_t size = imageBytes();
        im.path =
            TmpFolder() + (split ? "/rsq-bench-split-" : "/rsq-bench-exact-") + std::to_string(size >> 20) + "M.img";
        // 180 files on 2 GiB: 60 distinct pictures, each three times.
        const std::uint64_t files = std::max<std::uint64_t>(3, 180 * size / (2048ull << 20)) / 3 * 3;
        im.pictures = files;
        im.split = split ? files / 3 : 0;
        if (fs::exists(im.path) && fs::file_size(im.path) == size) {
            ReadAll(im.path);
            return im;
        }
        std::mt19937_64 rng(2024);
        std::vector<std::uint8_t> card(size);
        for (std::size_t i = 0; i + 8 <= card.size(); i += 8) {
            std::uint64_t w = rng();
            std::memcpy(card.data() + i, &w, 8);
        }
        std::vector<std::vector<std::uint8_t>> distinct;
        for (std::uint64_t k = 0; k < files / 3; ++k) {
            if (split)
                distinct.push_back(recovery::testing::EncodedJpeg(1600 + static_cast<int>(rng() % 400),
                                                                  1200 + static_cast<int>(rng() % 300),
                                                                  static_cast<unsigned>(rng())));
            else
                distinct.push_back(cameraJpeg(2'200'000 + static_cast<std::size_t>(rng() % 1'600'000), rng));
        }
        // Spread the files evenly with whole clusters of old bytes between them.
        const std::uint64_t slot = size / files / kCluster * kCluster;
        for (std::uint64_t f = 0; f < files; ++f) {
            const auto& pic = distinct[f % distinct.size()];
            std::uint64_t at = f * slot + kCluster * (1 + rng() % 8);
            // In two parts: the first whole clusters of the picture, free
            // clusters of old bytes, the rest.
            std::uint64_t firstPart = split && f % 3 == 2 ? pic.size() / 2 / kCluster * kCluster : pic.size();
            std::uint64_t gap = firstPart < pic.size() ? kCluster * (1 + rng() % 8) : 0;
            if (at + pic.size() + gap > size) break;
            std::memcpy(card.data() + at, pic.data(), firstPart);
            std::memcpy(card.data() + at + firstPart + gap, pic.data() + firstPart, pic.size() - firstPart);
        }
        FILE* out = std::fopen(im.path.c_str(), "wb");
        std::fwrite(card.data(), 1, card.size(), out);
        std::fclose(out);
        ReadAll(im.path);
    }
    return im;
}

std::string benchList()
{
    const char* path = std::getenv("RSQ_BENCH_LIST");
    if (!path || !*path) return kBenchList;
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void search(benchmark::State& state, bool plain, bool split)
{
    const Image& im = image(split);
    const std::string list = benchList();
    SearchOutcome last;
    for (auto _ : state) {
        state.PauseTiming();
        fs::path out = fs::path(TmpFolder()) / "rsq-bench-exact-out";
        fs::remove_all(out);
        fs::create_directories(out);
        rsq engine;
        static_cast<void>(engine.ApplyFormatList(list));
        static_cast<void>(engine.OpenVolume(im.path));
        engine.settings.destination = (out / "rec").string();
        engine.settings.plainCarving = plain;
        engine.PrepareRun();
        auto names = engine.CandidateNames();
        state.ResumeTiming();
        last = engine.SectorSearch(names);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * imageBytes()));
    state.counters["pictures_on_image"] = static_cast<double>(im.pictures);
    state.counters["found"] = static_cast<double>(last.found);
    state.counters["true_end"] = static_cast<double>(last.exactEnds);
    state.counters["end_not_found"] = static_cast<double>(last.endNotFound);
    state.counters["stored_in_parts"] = static_cast<double>(im.split);
    state.counters["put_together"] = static_cast<double>(last.reassembled);
    state.counters["incomplete"] = static_cast<double>(last.incomplete);
}

void BM_IntensiveExactEnds(benchmark::State& state)
{
    search(state, false, false);
}
void BM_IntensivePlainCarving(benchmark::State& state)
{
    search(state, true, false);
}
void BM_IntensiveSplitPlainCarving(benchmark::State& state)
{
    search(state, true, true);
}
void BM_IntensiveSplitPutTogether(benchmark::State& state)
{
    search(state, false, true);
}

}  // namespace

BENCHMARK(BM_IntensivePlainCarving)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_IntensiveExactEnds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_IntensiveSplitPlainCarving)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IntensiveSplitPutTogether)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
