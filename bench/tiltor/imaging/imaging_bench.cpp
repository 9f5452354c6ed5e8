// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the metadata module: parsing a camera's EXIF block, the camera-table
// search, reading the lens database and looking a lens up in it, and the in-place rewrite
// of a written picture.

#include "exif_builder.h"
#include "tiltor/imaging/metadata/exif_reader.h"
#include "tiltor/imaging/metadata/lens_database.h"
#include "tiltor/imaging/metadata/metadata_transfer.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

namespace {

using namespace tiltor::imaging;
using testing::Bytes;

Bytes cameraJpeg(std::size_t imageBytes)
{
    auto exif = testing::makeIfd();
    exif->rational(0x829A, 1, 125)
        .rational(0x920A, 74, 10)
        .ascii(0x9003, "2005:06:07 08:09:10")
        .rational(0xA20E, 4000, 1)
        .shortValue(0xA210, 3)
        .longValue(0xA002, 2304);
    auto gps = testing::makeIfd();
    gps->ascii(1, "N").number(2, testing::kRational, {52, 1, 22, 1, 3012, 100});
    testing::Ifd ifd0;
    ifd0.ascii(0x010F, "Canon")
        .ascii(0x0110, "Canon DIGITAL IXUS 30")
        .shortValue(0x0112, 6)
        .sub(0x8769, exif)
        .sub(0x8825, gps);
    Bytes jpeg = testing::buildJpeg({{kMarkerApp1, testing::exifPayload(ifd0, true)}});
    jpeg.insert(jpeg.end() - 2, imageBytes, 0x55);
    return jpeg;
}

void ParseCameraBlock(benchmark::State& state)
{
    const Bytes jpeg = cameraJpeg(0);
    Diagnostics diagnostics("bench.jpg", [](const std::string&) {});
    for (auto _ : state) {
        MemorySource source(jpeg);
        SectionList list;
        readJpegSections(source, kReadMetadata, list, diagnostics);
        benchmark::DoNotOptimize(parseMetadataSections(list, CameraTable::standard(), diagnostics));
    }
}
BENCHMARK(ParseCameraBlock);

void CameraTableSearch(benchmark::State& state)
{
    const CameraTable& table = CameraTable::standard();
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.focal35("Canon DIGITAL IXUS 30", 7.4));
    }
    state.counters["rows"] = static_cast<double>(table.rows().size());
}
BENCHMARK(CameraTableSearch);

// Reading the installed lens database: done once per process, by the first picture that
// names a lens (so this runs once, before the lookups below).
void LensDatabaseRead(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(&LensDatabase::standard());
}
BENCHMARK(LensDatabaseRead)->Iterations(1)->Unit(benchmark::kMillisecond);

// One lookup with the fit of the coefficient, as every picture that names a lens pays.
void LensLookup(benchmark::State& state)
{
    const LensDatabase& database = LensDatabase::standard();
    const LensFacts facts{"Canon", "Canon EOS 550D", "", "EF-S18-55mm f/3.5-5.6 IS II", 18};
    for (auto _ : state) {
        benchmark::DoNotOptimize(database.Distortion(facts, 5184, 3456));
    }
}
BENCHMARK(LensLookup)->Unit(benchmark::kMillisecond);

// Transfer into an output of the given size: read, rewrite through the backup.
void TransferMetadata(benchmark::State& state)
{
    const std::string dir = (std::filesystem::temp_directory_path() / "tiltor-imaging-bench").string();
    std::filesystem::create_directories(dir);
    const std::string source = dir + "/source.jpg";
    const std::string output = dir + "/output.jpg";
    testing::writeFile(source, cameraJpeg(1000));
    const Bytes written = testing::buildJpeg({{kMarkerApp0, testing::jfifPayload()}});
    Bytes large = written;
    large.insert(large.end() - 2, static_cast<std::size_t>(state.range(0)), 0x55);
    const MetadataContext context{&CameraTable::standard(), [](const std::string&) {}};
    const SectionList captured = captureSourceMetadata(source, context).value();
    for (auto _ : state) {
        state.PauseTiming();
        testing::writeFile(output, large);
        state.ResumeTiming();
        benchmark::DoNotOptimize(transferMetadata(captured, output, context));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    std::filesystem::remove_all(dir);
}
BENCHMARK(TransferMetadata)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
