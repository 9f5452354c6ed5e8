// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of loading, rendering and writing a 12-megapixel picture, against a plain
// libjpeg decode of the same file, and of a whole headless run of one picture.

#include "exif_builder.h"
#include "picture_fixtures.h"
#include "tiltor/cli/batch_run.h"
#include "tiltor/engine/correction/correction_model.h"
#include "tiltor/imaging/read/picture_loader.h"
#include "tiltor/imaging/write/render_result.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <jpeglib.h>

namespace {

using namespace tiltor;
using namespace tiltor::imaging;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// The 12-megapixel facade as a JPEG file in a scratch folder, written when missing,
// with the given segments after the start-of-image marker.
std::string FacadeJpeg(const std::string& name, const std::vector<testing::Segment>& segments)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tiltor-picture-bench";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / name).string();
    if (!std::filesystem::exists(file)) {
        const auto picture = testing::FacadePicture(kWidth, kHeight, 0.02, 0.15, 28);
        testing::writeFile(file, testing::EncodeJpeg(picture, 92, segments));
    }
    return file;
}

const std::string& FacadeFile()
{
    static const std::string path = FacadeJpeg("facade12mp.jpg", {});
    return path;
}

// The same picture as a camera held upright writes it: stored sideways, with EXIF
// orientation 6 (turn 90° clockwise when shown).
const std::string& TurnedFacadeFile()
{
    static const std::string path = [] {
        testing::Ifd ifd0;
        ifd0.shortValue(0x0112, 6);
        return FacadeJpeg("facade12mp-turned.jpg", {{0xE1, testing::exifPayload(ifd0, false)}});
    }();
    return path;
}

// A plain libjpeg decode into a buffer that is reused: the yardstick for loading.
void DecodePlain(std::vector<std::uint8_t>& pixels)
{
    std::FILE* file = std::fopen(FacadeFile().c_str(), "rb");
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + static_cast<std::size_t>(info.output_scanline) * kWidth * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    benchmark::DoNotOptimize(pixels.data());
}

void PlainLibjpegDecode(benchmark::State& state)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (auto _ : state) DecodePlain(pixels);
}
BENCHMARK(PlainLibjpegDecode)->Unit(benchmark::kMillisecond)->Iterations(5);

void LoadPictureJpeg(benchmark::State& state)
{
    TiltorSession session;
    PictureSource source;
    NullProgress progress;
    for (auto _ : state) {
        const Result<PictureFormat> result = LoadPicture(FacadeFile(), session, source, progress);
        if (!result) state.SkipWithError(result.error().c_str());
    }
}
BENCHMARK(LoadPictureJpeg)->Unit(benchmark::kMillisecond)->Iterations(5);

void LoadPictureJpegTurned(benchmark::State& state)
{
    TiltorSession session;
    PictureSource source;
    NullProgress progress;
    session.settings.useExifOrientation = 1;
    for (auto _ : state) {
        const Result<PictureFormat> result = LoadPicture(TurnedFacadeFile(), session, source, progress);
        if (!result || session.image.width != kHeight) state.SkipWithError("not loaded turned");
    }
}
BENCHMARK(LoadPictureJpegTurned)->Unit(benchmark::kMillisecond)->Iterations(5);

// Both, taken in turns so that both see the same machine; the counters hold the fastest
// time of each and their ratio (the time shown is that of the loads).
void LoadVersusPlainDecode(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 3);
    TiltorSession session;
    PictureSource source;
    NullProgress progress;
    double plainBest = 1e9;
    double loadBest = 1e9;
    for (auto _ : state) {
        const auto start = Clock::now();
        DecodePlain(pixels);
        const auto middle = Clock::now();
        const Result<PictureFormat> result = LoadPicture(FacadeFile(), session, source, progress);
        const auto end = Clock::now();
        if (!result) state.SkipWithError(result.error().c_str());
        plainBest = std::min(plainBest, std::chrono::duration<double, std::milli>(middle - start).count());
        const double load = std::chrono::duration<double, std::milli>(end - middle).count();
        loadBest = std::min(loadBest, load);
        state.SetIterationTime(load / 1000.0);
    }
    state.counters["plain_ms"] = plainBest;
    state.counters["load_ms"] = loadBest;
    state.counters["ratio"] = loadBest / plainBest;
}
BENCHMARK(LoadVersusPlainDecode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

// The part of loading that is not decoding: the engine's zero-filled working image
// (about 23 bytes per pixel).
void AllocateWorkingImage12MP(benchmark::State& state)
{
    TiltorSession session;
    for (auto _ : state) {
        if (const Status status = BeginPictureLoad(session, kWidth, kHeight); !status)
            state.SkipWithError(status.error().c_str());
        benchmark::DoNotOptimize(session.image.pictureBits.data());
    }
}
BENCHMARK(AllocateWorkingImage12MP)->Unit(benchmark::kMillisecond)->Iterations(5);

TiltorSession& LoadedSession()
{
    static TiltorSession* session = [] {
        auto* s = new TiltorSession;
        PictureSource source;
        NullProgress progress;
        const Result<PictureFormat> loaded = LoadPicture(FacadeFile(), *s, source, progress);
        if (!loaded) std::fprintf(stderr, "%s\n", loaded.error().c_str());
        BuildFinalCorrection(s->matrices, s->Model(), 0.02, 0.15);
        s->correctionValid = 1;
        return s;
    }();
    return *session;
}

// The whole picture through the inverse correction, bicubic; the argument is the
// number of threads.
void RenderBicubicWhole(benchmark::State& state)
{
    TiltorSession& session = LoadedSession();
    session.settings.bicubicResampling = 1;
    const OutputRegion region = WholePictureRegion(kWidth, kHeight);
    OutputPicture out;
    NullProgress progress;
    for (auto _ : state) {
        ResampleOutput(session, region, out, progress, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(out.bgr.data());
    }
}
BENCHMARK(RenderBicubicWhole)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

void TrimRectangleSearch(benchmark::State& state)
{
    TiltorSession& session = LoadedSession();
    for (auto _ : state) benchmark::DoNotOptimize(FindTrimRectangle(session.matrices, kWidth, kHeight));
}
BENCHMARK(TrimRectangleSearch)->Unit(benchmark::kMillisecond);

// Load, automatic correction, render and JPEG at the default quality, as tiltor-cli
// does for one picture on two cores.
void WholeRunOnePicture(benchmark::State& state)
{
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "tiltor-picture-bench" / "out";
    std::filesystem::create_directories(out);
    Settings settings;
    NullProgress progress;
    for (auto _ : state) {
        const cli::PictureReport report = cli::CorrectPicture(FacadeFile(), settings, {out.string(), 2}, progress,
                                                              {&CameraTable::standard(), [](const std::string&) {}});
        if (!report.corrected || report.Failed()) state.SkipWithError("the run did not write a corrected picture");
    }
}
BENCHMARK(WholeRunOnePicture)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
