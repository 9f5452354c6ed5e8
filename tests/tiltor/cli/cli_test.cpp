// SPDX-License-Identifier: GPL-3.0-or-later
#include "lens_fixtures.h"
#include "phone_fixtures.h"
#include "picture_fixtures.h"
#include "test_support.h"
#include "tiltor/cli/batch_run.h"
#include "tiltor/cli/json_report.h"
#include "tiltor/cli/stderr_progress.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tiffio.h>

namespace tiltor::cli {
namespace {

using namespace imaging::testing;

std::string FacadeJpeg(const ScratchDir& dir, const std::string& name)
{
    // The focal length tag sits in a sub-IFD that the first IFD points to through tag 0x8769, the
    // Exif IFD pointer.
    auto exif = makeIfd();
    exif->shortValue(0xA405, 35);  // FocalLengthIn35mmFilm
    auto first = makeIfd();
    first->sub(0x8769, exif);
    const std::string path = dir.file(name);
    // EXPECT rather than ASSERT, since a fatal gtest assertion can only be used in a function that
    // returns void; the Exif block goes in as an APP1 (0xE1) segment.
    EXPECT_TRUE(
        writeFile(path, EncodeJpeg(FacadePicture(800, 600, 0.0, 0.2, 35), 92, {{0xE1, exifPayload(*first, false)}})));
    return path;
}

TEST(CorrectPicture, FacadeIsCorrectedAndWritten)
{
    ScratchDir dir;
    const std::string input = FacadeJpeg(dir, "house.jpg");
    Settings settings;
    // A value of 7 gives three result files, as the check of outputs below shows.
    settings.resultTypes = 7;
    NullProgress progress;
    CollectedReports reports;
    const PictureReport report = CorrectPicture(input, settings, {dir.path(), 2}, progress, reports.context());
    ASSERT_TRUE(report.loaded) << report.error;
    ASSERT_TRUE(report.corrected);
    EXPECT_FALSE(report.Failed());
    EXPECT_EQ(report.focalLength, 35);
    // "tag" says the focal length came from the Exif tag; the plain picture without Exif reports
    // "default".
    EXPECT_EQ(report.focalSource, "tag");
    EXPECT_GE(report.lines.usable, 2);
    // The estimate moves most of the way toward the keystone the picture was made with.
    EXPECT_GT(report.keystone, 0.08);
    EXPECT_LT(report.keystone, 0.3);
    ASSERT_EQ(report.outputs.size(), 3u);
    for (const auto& file : report.outputs) {
        EXPECT_TRUE(file.ok) << file.error;
        EXPECT_TRUE(std::filesystem::exists(file.path));
    }
    // The third output takes the input's stem plus the _Tiltor suffix and lands in the output
    // directory.
    EXPECT_EQ(report.outputs[2].path, dir.file("house_Tiltor.jpg"));
    // The correction never widens the result beyond the 800-pixel input.
    EXPECT_LE(report.outputWidth, 800);
}

// The command line names the phases in English.
TEST(CorrectPicture, ProgressNamesThePhasesInEnglish)
{
    ScratchDir dir;
    const std::string input = FacadeJpeg(dir, "house.jpg");
    Settings settings;
    settings.resultTypes = 2;
    // Each phase is written to stderr as the picture name, a colon and the phase name, one line
    // per phase.
    StderrProgress progress("house.jpg");
    ::testing::internal::CaptureStderr();
    const PictureReport report = CorrectPicture(input, settings, {dir.path(), 1}, progress);
    const std::string lines = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(report.corrected) << report.error;
    for (const char* phase : {"house.jpg: Computation of gradients\n", "house.jpg: Line detection\n",
                              "house.jpg: Homography estimation\n"}) {
        EXPECT_NE(lines.find(phase), std::string::npos) << phase << " missing in:\n" << lines;
    }
    // Comparing the positions where the phases appear in the captured text checks the order in
    // which they were reported.
    EXPECT_LT(lines.find("Computation of gradients"), lines.find("Line detection"));
    EXPECT_LT(lines.find("Line detection"), lines.find("Homography estimation"));
}

// A facade taken through a lens with barrel distortion: the lens database's distortion
// stands in while the settings give none, is reported, and brings the correction close to
// the truth, which the bent edges keep it from otherwise.
TEST(CorrectPicture, LensDistortionFromTheDatabase)
{
    ScratchDir dir;
    const struct {
        double rotation, keystone;
    } cases[] = {{0.03, 0.2}, {-0.02, 0.1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("rotation " + std::to_string(c.rotation) + ", keystone " + std::to_string(c.keystone));
        const std::string input = dir.file("bent.jpg");
        // At 18 mm the test zoom bends the straight facade edges with barrel distortion, which the
        // lens entry for this zoom describes.
        const RawPicture bent = ThroughTestZoom(SoftFacadePicture(1200, 800, c.rotation, c.keystone), 18);
        // The make, body, lens name and 18 mm focal length are what the test lens database is
        // searched with.
        const Bytes exif = LensExif("Testmaker", "Testmaker Body 1", "Testmaker 18-55mm f/3.5-5.6", 18);
        ASSERT_TRUE(writeFile(input, EncodeJpeg(bent, 92, {{0xE1, exif}})));
        Settings settings;
        settings.resultTypes = 2;
        NullProgress progress;
        CollectedReports reports;
        imaging::MetadataContext context = reports.context();
        // Without a database on the context, no distortion could be looked up for the lens.
        context.lensDatabase = &TestLensDatabase();
        BatchOptions options{dir.path(), 2};
        const PictureReport withLens = CorrectPicture(input, settings, options, progress, context);
        // Same input and context, with lens distortion switched off: the only difference between
        // the two reports.
        options.lensDistortion = false;
        const PictureReport without = CorrectPicture(input, settings, options, progress, context);
        for (const PictureReport* report : {&withLens, &without}) {
            ASSERT_TRUE(report->corrected) << report->error;
            EXPECT_EQ(report->lens.name, "Testmaker 18-55mm f/3.5-5.6");
            // Both runs find the lens and its database distortion; only the first run uses it.
            ASSERT_TRUE(report->lens.database);
        }
        EXPECT_GT(withLens.lens.used, 0) << "barrel";
        EXPECT_EQ(withLens.lens.used, *withLens.lens.database);
        EXPECT_EQ(without.lens.used, 0.0);

        const double keystoneError = std::fabs(withLens.keystone - c.keystone);
        EXPECT_LT(keystoneError, 0.005);
        // With the database distortion the keystone error stays below 0.005, and without it the
        // error is at least five times larger.
        EXPECT_LT(5 * keystoneError, std::fabs(without.keystone - c.keystone));
        EXPECT_LT(std::fabs(withLens.rotation - c.rotation), 0.002);

        const std::string json = PictureReportJson(withLens);
        // The expected text is built with JsonNumber itself, so the number in the JSON must be
        // formatted exactly as JsonNumber formats it.
        EXPECT_NE(
            json.find("\"lens\":{\"name\":\"Testmaker 18-55mm f/3.5-5.6\",\"distortion\":" +
                      JsonNumber(withLens.lens.used) + "},\"radialDistortion\":" + JsonNumber(withLens.lens.used)),
            std::string::npos)
            << json;
        EXPECT_NE(PictureReportJson(without).find("\"radialDistortion\":0,"), std::string::npos);
    }
}

TEST(CorrectPicture, PlainPictureIsNotCorrectedAndWrittenNowhere)
{
    ScratchDir dir;
    RawPicture plain = MakeRaw(64, 48, 3);
    // A uniform gray of 128 has no edges, so no lines are found and nothing is corrected; this is
    // not counted as a failure.
    std::fill(plain.samples.begin(), plain.samples.end(), std::uint8_t{128});
    const std::string input = dir.file("plain.jpg");
    ASSERT_TRUE(writeFile(input, EncodeJpeg(plain, 90)));
    NullProgress progress;
    const PictureReport report = CorrectPicture(input, Settings{}, {dir.path(), 1}, progress);
    EXPECT_TRUE(report.loaded);
    EXPECT_FALSE(report.corrected);
    EXPECT_FALSE(report.Failed());
    EXPECT_TRUE(report.outputs.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("plain_Tiltor.jpg")));
    EXPECT_EQ(report.focalSource, "default");
}

TEST(JsonReport, NumbersRoundTripAndRecordsCarryTheFields)
{
    EXPECT_EQ(JsonNumber(0.1), "0.1");
    // Numbers are written in the shortest form that reads back, with a two-digit exponent where
    // one is needed.
    EXPECT_EQ(JsonNumber(-2.5e-7), "-2.5e-07");
    const double awkward = 0.14777200000000004;
    // A value that needs 17 significant digits must still parse back to the identical double.
    EXPECT_EQ(std::strtod(JsonNumber(awkward).c_str(), nullptr), awkward);
    // Quote, backslash and newline each get a backslash escape.
    EXPECT_EQ(JsonString("a\"b\\\n"), "\"a\\\"b\\\\\\n\"");

    PictureReport report;
    report.input = "x.jpg";
    // A report with only an input and an error still carries "loaded":false and an error field.
    report.error = "Cannot open 'x.jpg' for reading.";
    const std::string json = PictureReportJson(report);
    EXPECT_NE(json.find("\"loaded\":false"), std::string::npos);
    EXPECT_NE(json.find("\"error\":"), std::string::npos);
}

TEST(JsonReport, StringsAreAlwaysValidUtf8)
{
    const struct {
        const char* name;
        std::string text;
        InvalidBytes invalid;
        std::string json;
    } cases[] = {
        {"byte FF in a file name",
         "a\xFF"
         "b",
         InvalidBytes::Replace,
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"Latin-1 camera make", "Caf\xE9", InvalidBytes::Latin1, "\"Caf\xC3\xA9\""},
        {"valid UTF-8 stays as it is", "Caf\xC3\xA9", InvalidBytes::Latin1, "\"Caf\xC3\xA9\""},
        {"valid four-byte character", "\xF0\x9F\x93\xB7", InvalidBytes::Replace, "\"\xF0\x9F\x93\xB7\""},
        {"overlong slash", "\xC0\xAF", InvalidBytes::Replace, "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"surrogate half", "\xED\xA0\x80", InvalidBytes::Replace, "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"cut sequence at the end", "x\xE2\x82", InvalidBytes::Replace, "\"x\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"Latin-1 mixed with UTF-8", "\xC3\xA9\xE9", InvalidBytes::Latin1, "\"\xC3\xA9\xC3\xA9\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json = JsonString(c.text, c.invalid);
        EXPECT_EQ(json, c.json);
        EXPECT_TRUE(IsValidUtf8(json));
    }

    EXPECT_EQ(Base64(""), "");
    // Standard Base64 padding: one input byte gives two '=' signs, two bytes give one, three give
    // none.
    EXPECT_EQ(Base64("f"), "Zg==");
    EXPECT_EQ(Base64("fo"), "Zm8=");
    EXPECT_EQ(Base64("foo"), "Zm9v");
    PictureReport report;
    report.input = "x\xFF.jpg";
    const std::string json = PictureReportJson(report);
    EXPECT_TRUE(IsValidUtf8(json)) << json;
    // The raw bytes of the file name, 78 FF 2E 6A 70 67, are also written in Base64, so the exact
    // name can be recovered from the JSON.
    EXPECT_NE(json.find("\"inputBytes\":\"eP8uanBn\""), std::string::npos) << json;
    InfoReport info;
    info.input = "plain.jpg";
    info.loaded = true;
    info.exifInfoText = "Camera make  : Caf\xE9\n";
    const std::string infoJson = InfoReportJson(info);
    // The Latin-1 é in the Exif text appears as UTF-8 in the info JSON.
    EXPECT_NE(infoJson.find("Caf\xC3\xA9"), std::string::npos) << infoJson;
    // A file name that is valid UTF-8 gets no inputBytes field.
    EXPECT_EQ(infoJson.find("inputBytes"), std::string::npos);
}

// Runs the built program through the shell with stderr discarded, collects its stdout in output
// and returns its exit code, or -1 if the pipe cannot be opened or the program did not exit
// normally.
int RunCli(const std::string& arguments, std::string& output)
{
    const std::string command = std::string(TILTOR_CLI_PATH) + " " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A program killed by a signal does not count as having exited, so the result is -1 rather
    // than a status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CliProgram, ExitCodeAndOneJsonRecordPerPicture)
{
    ScratchDir dir;
    const std::string good = FacadeJpeg(dir, "good.jpg");
    const std::string settingsFile = dir.file("Tiltor.ini");
    // An empty settings file is given with --settings for every run.
    ASSERT_TRUE(writeFile(settingsFile, {}));
    std::string output;
    const int status = RunCli(good + " " + dir.file("missing.jpg") + " --out " + dir.file("out") + " --settings " +
                                  settingsFile + " --types jpg,bmp --suffix _c --jobs 2 --json",
                              output);
    // missing.jpg cannot be loaded, so the exit code is 1 even though good.jpg is corrected.
    EXPECT_EQ(status, 1) << "a picture failed to load";
    // One newline-terminated JSON record per picture, the failed one included.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 2);
    // --suffix _c and --types jpg,bmp give one file of each type, named good_c, in the --out
    // directory.
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/good_c.jpg")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/good_c.bmp")));

    std::string info;
    EXPECT_EQ(RunCli("--info " + good + " --settings " + settingsFile, info), 0);
    EXPECT_NE(info.find("Focal length used: 35 mm (tag)"), std::string::npos) << info;
}

// PNG and HEIF pictures go through the program like JPEG ones, whatever their names say:
// the reader is chosen by the first bytes.
TEST(CliProgram, PngAndHeifPicturesAreCorrected)
{
    ScratchDir dir;
    const RawPicture picture = FacadePicture(360, 270, 0.03, 0.2, 28);
    const std::string png = dir.file("facade.png");
    ASSERT_TRUE(writeFile(png, EncodePng(PngFromRaw(picture))));
    std::vector<std::string> pictures = {png};
    // The HEIF file is renamed to .jpg, so only its first bytes can tell the program what it is.
    const std::string misnamed = dir.file("phone.jpg");
    // Without a HEIF encoder the test runs with the PNG alone, and the checks below follow the
    // number of pictures.
    if (HeifEncoderAvailable()) {
        ASSERT_TRUE(EncodeHeifWithTool(png, dir.file("phone.heic"), 90));
        std::filesystem::rename(dir.file("phone.heic"), misnamed);
        pictures.push_back(misnamed);
    }
    const std::string settingsFile = dir.file("Tiltor.ini");
    ASSERT_TRUE(writeFile(settingsFile, {}));
    std::string arguments;
    for (const std::string& path : pictures) arguments += path + " ";
    std::string output;
    EXPECT_EQ(RunCli(arguments + "--out " + dir.file("out") + " --settings " + settingsFile + " --json", output), 0)
        << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), static_cast<long>(pictures.size()));
    // No record may report a picture left uncorrected.
    EXPECT_EQ(output.find("\"corrected\":false"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/facade_Tiltor.jpg")));
    if (pictures.size() > 1) {
        EXPECT_TRUE(std::filesystem::exists(dir.file("out/phone_Tiltor.jpg")));
    }
}

int TiffBitsPerSample(const std::string& path)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    // Returns 0 when the file cannot be opened, and that differs from each expected bit count.
    if (!tiff) return 0;
    std::uint16_t bits = 0;
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFClose(tiff);
    return bits;
}

// TIFF output keeps a 16-bit source's depth unless --depth says otherwise; JPEG beside it
// is written as always.
TEST(CliProgram, DepthChoosesTheBitsOfTiffOutput)
{
    ScratchDir dir;
    const RawPicture picture = FacadePicture(360, 270, 0.03, 0.2, 28);
    ASSERT_TRUE(WriteTiffFile(dir.file("eight.tif"), picture));
    ASSERT_TRUE(WriteDeepTiff(dir.file("deep.tif"), DeepCopy(picture)));
    const std::string settingsFile = dir.file("Tiltor.ini");
    ASSERT_TRUE(writeFile(settingsFile, {}));
    const struct {
        const char* option;
        int eightBits;
        int deepBits;
    } cases[] = {{"", 8, 16}, {"--depth source", 8, 16}, {"--depth 8", 8, 8}, {"--depth 16", 16, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string out = dir.file("out");
        // Clearing the directory keeps files from an earlier case from passing this one.
        std::filesystem::remove_all(out);
        std::string output;
        EXPECT_EQ(RunCli(dir.file("eight.tif") + " " + dir.file("deep.tif") + " --out " + out + " --settings " +
                             settingsFile + " --types tif,jpg --jobs 2 " + c.option,
                         output),
                  0);
        EXPECT_EQ(TiffBitsPerSample(out + "/eight_Tiltor.tif"), c.eightBits);
        EXPECT_EQ(TiffBitsPerSample(out + "/deep_Tiltor.tif"), c.deepBits);
        // The JPEG from the 16-bit source is written in every case.
        EXPECT_TRUE(std::filesystem::exists(out + "/deep_Tiltor.jpg"));
    }
}

}  // namespace
}  // namespace tiltor::cli
