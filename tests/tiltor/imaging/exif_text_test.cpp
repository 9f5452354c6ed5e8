// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of the metadata summary and their conditions.

#include "tiltor/imaging/metadata/exif_text.h"

#include <cfloat>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

namespace tiltor::imaging {
namespace {

// Splits the text at each newline with getline, so a trailing newline adds no empty element:
// "a\n\n" gives {"a", ""}. The minimal summary therefore splits into four lines: header, file
// date, resolution and one empty line.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Every case starts from this picture. With it the expected minimal text has no colour line and no
// JPEG process line, so each case shows only the lines its own change adds.
ExifInfo baseInfo()
{
    ExifInfo info;
    info.width = 640;
    info.height = 480;
    info.isColor = true;
    info.process = 0xC0;
    return info;
}

TEST(ExifInfoText, MinimalPictureShowsFileDateAndResolution)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ExifInfo info = baseInfo();
    // One day, one hour, one minute and one second after the epoch (86400 + 3600 + 61). With TZ
    // set to UTC above, local time equals UTC, so this prints as 1970:01:02 01:01:01.
    info.fileTime = 86400 + 3600 + 61;
    EXPECT_EQ(exifInfoText(info), "EXIF info:\nFile date    : 1970:01:02 01:01:01\nResolution   : 640 x 480\n\n");
}

TEST(ExifInfoText, EachValueGivesItsLine)
{
    struct Case {
        const char* name;
        std::function<void(ExifInfo&)> set;
        std::vector<std::string> lines;  // the lines between the resolution and the final empty line
    };
    // Each case changes baseInfo in one way and lists the lines expected between the first two
    // lines and the final empty line, with the resolution line taken out. The expected strings
    // keep any trailing blanks exactly, and an empty list means the value adds no line.
    const Case cases[] = {
        {"exposure mode manual", [](ExifInfo& i) { i.exposureMode = 1; }, {"Exposure Mode: Manual"}},
        {"flash auto, not fired", [](ExifInfo& i) { i.flash = 24; }, {"Flash used   : No (auto)"}},
        {"flash fired, detail", [](ExifInfo& i) { i.flash = 7; }, {"Flash used   : Yes (Strobe light detected) "}},
        {"flash fired, no detail", [](ExifInfo& i) { i.flash = 1; }, {"Flash used   : Yes"}},
        {"flash not fired", [](ExifInfo& i) { i.flash = 0; }, {"Flash used   : No"}},
        {"long exposure", [](ExifInfo& i) { i.exposureTime = 2; }, {"Exposure time: 2.000 s "}},
        {"half second", [](ExifInfo& i) { i.exposureTime = 0.5f; }, {"Exposure time: 0.500 s  (1/2)"}},
        {"focus at infinity", [](ExifInfo& i) { i.subjectDistance = -1; }, {"Focus dist.  : Infinite"}},
        {"focal length without equivalent", [](ExifInfo& i) { i.focalLength = 50; }, {"Focal length : 50.0mm"}},
        {"zoom of 1 is not shown", [](ExifInfo& i) { i.digitalZoomRatio = 1; }, {}},
        {"orientation 1 is not shown", [](ExifInfo& i) { i.orientation = 1; }, {}},
        {"orientation 8", [](ExifInfo& i) { i.orientation = 8; }, {"Orientation  : rotate 270"}},
        {"automatic white balance", [](ExifInfo& i) { i.whiteBalance = 0; }, {"Whitebalance : Auto"}},
        {"landscape program", [](ExifInfo& i) { i.exposureProgram = 8; }, {"Exposure     : LandscapeMode "}},
        {"grey progressive",
         [](ExifInfo& i) {
             i.isColor = false;
             i.process = 0xC2;
         },
         {"Color/bw     : Black and white", "Jpeg process : Progressive"}},
        {"unknown process", [](ExifInfo& i) { i.process = 0xC4; }, {"Jpeg process : Unknown"}},
        {"no JPEG frame (another file type)", [](ExifInfo& i) { i.process = 0; }, {}},
        {"GPS without altitude",
         [](ExifInfo& i) {
             i.gpsPresent = true;
             i.gpsLatitude = "? ?";
             i.gpsLongitude = "? ?";
         },
         {"GPS Latitude : ? ?", "GPS Longitude: ? ?"}},
        {"camera without model",
         [](ExifInfo& i) { i.cameraMake = "Maker"; },
         {"Camera make  : Maker", "Camera model : "}},
        {"comment over lines",
         [](ExifInfo& i) { i.comment = "one\ntwo\n"; },
         {"Comment      : one", "Comment      : two", ""}},
    };
    // SCOPED_TRACE tags any failure with the case name, since all cases share one test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExifInfo info = baseInfo();
        c.set(info);
        std::vector<std::string> lines = linesOf(exifInfoText(info));
        // At least four lines are needed so that skipping two at the front and one at the back
        // still leaves a valid range.
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines.back(), "");
        // Drops the header and the second line (the file date in the minimal text) and the final
        // empty line. For the comment case, the comment's own closing newline leaves one more
        // empty line before the last.
        std::vector<std::string> shown(lines.begin() + 2, lines.end() - 1);
        // Camera lines come before the resolution; everything else after it.
        std::erase(shown, "Resolution   : 640 x 480");
        EXPECT_EQ(shown, c.lines);
    }
}

// These values push each number and the comment to their limits. Without a bound, 2000 newlines
// would mean about 2000 comment lines. The text must still fit kMaxExifInfoText and keep the
// exposure line.
TEST(ExifInfoText, ExtremeValuesStayWithinTheBuffer)
{
    ExifInfo info = baseInfo();
    info.exposureTime = -FLT_MAX;
    info.focalLength = FLT_MAX;
    info.subjectDistance = FLT_MAX;
    info.comment = std::string(2000, '\n');
    const std::string text = exifInfoText(info);
    EXPECT_LE(text.size(), kMaxExifInfoText);
    EXPECT_NE(text.find("Exposure time: "), std::string::npos);
}

}  // namespace
}  // namespace tiltor::imaging
