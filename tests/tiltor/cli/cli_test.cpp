#include "batch_run.h"
#include "json_report.h"
#include "picture_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace tiltor::cli {
namespace {

using namespace imaging::testing;

std::string FacadeJpeg(const ScratchDir& dir, const std::string& name)
{
    auto exif = makeIfd();
    exif->shortValue(0xA405, 35);  // FocalLengthIn35mmFilm
    auto first = makeIfd();
    first->sub(0x8769, exif);
    const std::string path = dir.file(name);
    EXPECT_TRUE(writeFile(path, EncodeJpeg(FacadePicture(800, 600, 0.0, 0.2, 35), 92, {{0xE1, exifPayload(*first, false)}})));
    return path;
}

TEST(CorrectPicture, FacadeIsCorrectedAndWritten)
{
    ScratchDir dir;
    const std::string input = FacadeJpeg(dir, "house.jpg");
    Settings settings;
    settings.resultTypes = 7;
    NullProgress progress;
    CollectedReports reports;
    const PictureReport report = CorrectPicture(input, settings, {dir.path(), 2}, progress, reports.context());
    ASSERT_TRUE(report.loaded) << report.error;
    ASSERT_TRUE(report.corrected);
    EXPECT_FALSE(report.Failed());
    EXPECT_EQ(report.focalLength, 35);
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
    EXPECT_EQ(report.outputs[2].path, dir.file("house_Tiltor.jpg"));
    EXPECT_LE(report.outputWidth, 800);
}

TEST(CorrectPicture, PlainPictureIsNotCorrectedAndWrittenNowhere)
{
    ScratchDir dir;
    RawPicture plain = MakeRaw(64, 48, 3);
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
    EXPECT_EQ(JsonNumber(-2.5e-7), "-2.5e-07");
    const double awkward = 0.14777200000000004;
    EXPECT_EQ(std::strtod(JsonNumber(awkward).c_str(), nullptr), awkward);
    EXPECT_EQ(JsonString("a\"b\\\n"), "\"a\\\"b\\\\\\n\"");

    PictureReport report;
    report.input = "x.jpg";
    report.error = "Cannot open 'x.jpg' for reading.";
    const std::string json = PictureReportJson(report);
    EXPECT_NE(json.find("\"loaded\":false"), std::string::npos);
    EXPECT_NE(json.find("\"error\":"), std::string::npos);
}

int RunCli(const std::string& arguments, std::string& output)
{
    const std::string command = std::string(TILTOR_CLI_PATH) + " " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CliProgram, ExitCodeAndOneJsonRecordPerPicture)
{
    ScratchDir dir;
    const std::string good = FacadeJpeg(dir, "good.jpg");
    const std::string settingsFile = dir.file("Tiltor.ini");
    ASSERT_TRUE(writeFile(settingsFile, {}));
    std::string output;
    const int status = RunCli(good + " " + dir.file("missing.jpg") + " --out " + dir.file("out") + " --settings " +
                                  settingsFile + " --types jpg,bmp --suffix _c --jobs 2 --json",
                              output);
    EXPECT_EQ(status, 1) << "a picture failed to load";
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 2);
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/good_c.jpg")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/good_c.bmp")));

    std::string info;
    EXPECT_EQ(RunCli("--info " + good + " --settings " + settingsFile, info), 0);
    EXPECT_NE(info.find("Focal length used: 35 mm (tag)"), std::string::npos) << info;
}

}  // namespace
}  // namespace tiltor::cli
