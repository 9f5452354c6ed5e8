// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/metadata/exif_text.h"

#include "tiltor/imaging/metadata/focal_length.h"

#include <cstdarg>
#include <cstdio>

namespace tiltor::imaging {

namespace {

// Renders an ExifInfo as the "EXIF info:" text, one "Label        : value" line per field worth
// showing. exifInfoText writes the file date, then calls addCameraLines, addExposureLines and
// addModeLines in that fixed order. Most fields are skipped while they hold their absent value: 0,
// -1, empty, or a code with no name. TextBuilder gathers the lines, cutting each formatted line at
// 255 characters, and the finished text is cut to kMaxExifInfoText. kBaselineProcess is the
// start-of-frame code the text leaves unnamed.
constexpr int kBaselineProcess = 0xC0;

class TextBuilder {
public:
    // Each call formats into a 256-byte buffer, so one line longer than 255 characters is
    // truncated; long comment text goes through append instead.
    void add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text_ += line;
    }
    void append(const std::string& text) { text_ += text; }
    // Moves the text out, leaving the builder's contents unspecified, so call it once, at the end.
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

const char* orientationName(int orientation)
{
    // Indexed directly by the orientation code. Codes 0 and 1 map to empty, and only values above
    // 1 are printed.
    static const char* const kNames[] = {"",          "",          "flip horizontal", "rotate 180", "flip vertical",
                                         "transpose", "rotate 90", "transverse",      "rotate 270"};
    return orientation >= 0 && orientation <= 8 ? kNames[orientation] : "";
}

const char* flashDetail(int flash)
{
    // Only odd codes arrive here from addFlash; codes not listed add nothing after "Yes".
    switch (flash) {
        case 5:
            return " (Strobe light not detected)";
        case 7:
            return " (Strobe light detected) ";
        case 9:
            return " (manual)";
        case 13:
            return " (manual, return light not detected)";
        case 15:
            return " (manual, return light  detected)";
        case 25:
            return " (auto)";
        case 29:
            return " (auto, return light not detected)";
        case 31:
            return " (auto, return light detected)";
        case 65:
            return " (red eye reduction mode)";
        case 69:
            return " (red eye reduction mode return light not detected)";
        case 71:
            return " (red eye reduction mode return light  detected)";
        case 73:
            return " (manual, red eye reduction mode)";
        case 77:
            return " (manual, red eye reduction mode, return light not detected)";
        case 79:
            return " (red eye reduction mode, return light detected)";
        case 89:
            return " (auto, red eye reduction mode)";
        case 93:
            return " (auto, red eye reduction mode, return light not detected)";
        case 95:
            return " (auto, red eye reduction mode, return light detected)";
        default:
            return "";
    }
}

const char* lightSourceName(int lightSource)
{
    // Codes without a name, including the default 0, return null, and the Light Source line is
    // then left out.
    switch (lightSource) {
        case 1:
            return "Daylight";
        case 2:
            return "Fluorescent";
        case 3:
            return "Incandescent";
        case 4:
            return "Flash";
        case 9:
            return "Fine weather";
        case 11:
            return "Shade";
        default:
            return nullptr;
    }
}

const char* meteringModeName(int meteringMode)
{
    // The absent value -1 and unlisted codes return null, which leaves the line out.
    switch (meteringMode) {
        case 2:
            return "center weight";
        case 3:
            return "spot";
        case 5:
            return "matrix";
        default:
            return nullptr;
    }
}

const char* exposureProgramName(int program)
{
    switch (program) {
        case 1:
            return "Manual";
        case 2:
            return "program (auto)";
        case 3:
            return "aperture priority (semi-auto)";
        case 4:
            return "shutter priority (semi-auto)";
        case 5:
            return "Creative Program (based towards depth of field)";
        case 6:
            return "Action program (based towards fast shutter speed)";
        case 7:
            return "Portrait Mode";
        case 8:
            return "LandscapeMode ";
        default:
            return nullptr;
    }
}

const char* processName(int process)
{
    // Keys are start-of-frame marker codes from C0 to CF; C4, C8 and CC are not among them and
    // fall to "Unknown".
    switch (process) {
        case 0xC0:
            return "Baseline";
        case 0xC1:
            return "Extended sequential";
        case 0xC2:
            return "Progressive";
        case 0xC3:
            return "Lossless";
        case 0xC5:
            return "Differential sequential";
        case 0xC6:
            return "Differential progressive";
        case 0xC7:
            return "Differential lossless";
        case 0xC9:
            return "Extended sequential, arithmetic coding";
        case 0xCA:
            return "Progressive, arithmetic coding";
        case 0xCB:
            return "Lossless, arithmetic coding";
        case 0xCD:
            return "Differential sequential, arithmetic coding";
        case 0xCE:
            return "Differential progressive, arithmetic coding";
        case 0xCF:
            return "Differential lossless, arithmetic coding";
        default:
            return "Unknown";
    }
}

void addFlash(TextBuilder& text, int flash)
{
    // An odd code means the flash fired. For example, 25 prints "Yes (auto)", 24 prints "No
    // (auto)" and 16 prints just "No".
    if (flash % 2 == 1) {
        text.add("Flash used   : Yes%s\n", flashDetail(flash));
    } else {
        text.add("Flash used   : No%s\n", flash == 24 ? " (auto)" : "");
    }
}

void addExposureTime(TextBuilder& text, float exposureTime)
{
    // Below 1/100 s four decimals are shown, otherwise three; 0.004 prints "0.0040 s".
    if (exposureTime < 0.01f) {
        text.add("Exposure time: %6.4f s ", static_cast<double>(exposureTime));
    } else {
        text.add("Exposure time: %5.3f s ", static_cast<double>(exposureTime));
    }
    if (exposureTime <= 0.5f) {
        // For times up to half a second the reciprocal is added. 0.5 is added first, so a float
        // reciprocal of 249.99998 for 0.004 s still reads "(1/250)".
        text.add(" (1/%d)", truncateToInt(0.5 + 1.0 / exposureTime));
    }
    text.add("\n");
}

void addComment(TextBuilder& text, const std::string& comment)
{
    // Each newline starts a new labelled line, but a trailing newline adds no empty label:
    // "a\nb\n" gives two Comment lines.
    std::string lines = "Comment      : ";
    for (std::size_t i = 0; i < comment.size(); ++i) {
        if (comment[i] == '\n') {
            lines += i + 1 < comment.size() ? "\nComment      : " : "\n";
        } else {
            lines += comment[i];
        }
    }
    // Appended without formatting, so a comment of up to 2000 characters is not cut at 255 as
    // add's lines are.
    text.append(lines + "\n");
}

void addCameraLines(TextBuilder& text, const ExifInfo& info)
{
    // The model is printed only when a make is known.
    if (!info.cameraMake.empty()) {
        text.add("Camera make  : %s\n", info.cameraMake.c_str());
        text.add("Camera model : %s\n", info.cameraModel.c_str());
    }
    if (!info.dateTime.empty()) {
        text.add("Date/Time    : %s\n", info.dateTime.c_str());
    }
    // Always printed, so a picture with no size shows "0 x 0".
    text.add("Resolution   : %d x %d\n", info.width, info.height);
    if (info.orientation > 1) {
        text.add("Orientation  : %s\n", orientationName(info.orientation));
    }
    // isColor defaults to false, so a JPEG with no frame segment is reported as black and white.
    if (!info.isColor) {
        text.add("Color/bw     : Black and white\n");
    }
    if (info.flash >= 0) {
        addFlash(text, info.flash);
    }
}

void addExposureLines(TextBuilder& text, const ExifInfo& info)
{
    // The 35 mm equivalent is shown only on a focal length line, never alone.
    if (info.focalLength != 0) {
        text.add("Focal length : %4.1fmm", static_cast<double>(info.focalLength));
        if (info.focalLength35mm != 0) {
            text.add("  (35mm equivalent: %dmm)", info.focalLength35mm);
        }
        text.add("\n");
    }
    // Ratios of 1 or less, including 0 when absent, are left out.
    if (info.digitalZoomRatio > 1) {
        text.add("Digital Zoom : %1.3fx\n", static_cast<double>(info.digitalZoomRatio));
    }
    if (info.ccdWidth != 0) {
        text.add("CCD width    : %4.2fmm\n", static_cast<double>(info.ccdWidth));
    }
    if (info.exposureTime != 0) {
        addExposureTime(text, info.exposureTime);
    }
    if (info.aperture != 0) {
        text.add("Aperture     : f/%3.1f\n", static_cast<double>(info.aperture));
    }
    if (info.subjectDistance != 0) {
        // A negative subject distance is shown as infinite.
        if (info.subjectDistance < 0) {
            text.add("Focus dist.  : Infinite\n");
        } else {
            text.add("Focus dist.  : %4.2fm\n", static_cast<double>(info.subjectDistance));
        }
    }
    if (info.isoEquivalent != 0) {
        // %2d only pads to two characters, so ISO 100 prints in full as 100.
        text.add("ISO equiv.   : %2d\n", info.isoEquivalent);
    }
    if (info.exposureBias != 0) {
        text.add("Exposure bias: %4.2f\n", static_cast<double>(info.exposureBias));
    }
}

void addModeLines(TextBuilder& text, const ExifInfo& info)
{
    // The absent value -1 and values other than 0 and 1 print nothing.
    if (info.whiteBalance == 0) {
        text.add("Whitebalance : Auto\n");
    } else if (info.whiteBalance == 1) {
        text.add("Whitebalance : Manual\n");
    }
    if (const char* name = lightSourceName(info.lightSource)) {
        text.add("Light Source : %s\n", name);
    }
    if (const char* name = meteringModeName(info.meteringMode)) {
        text.add("Metering Mode: %s\n", name);
    }
    if (const char* name = exposureProgramName(info.exposureProgram)) {
        text.add("Exposure     : %s\n", name);
    }
    // Mode 0 and any other value print nothing.
    if (info.exposureMode == 1) {
        text.add("Exposure Mode: Manual\n");
    } else if (info.exposureMode == 2) {
        text.add("Exposure Mode: Auto bracketing\n");
    }
    // No frame marker at all means the picture is no JPEG (PNG, HEIF, TIFF): there
    // is no coding process to name.
    if (info.process != 0 && info.process != kBaselineProcess) {
        text.add("Jpeg process : %s\n", processName(info.process));
    }
    if (info.gpsPresent) {
        // Latitude and longitude are printed whenever gpsPresent is set, even when they are
        // unknown.
        text.add("GPS Latitude : %s\n", info.gpsLatitude.c_str());
        text.add("GPS Longitude: %s\n", info.gpsLongitude.c_str());
        if (!info.gpsAltitude.empty()) {
            text.add("GPS Altitude : %s\n", info.gpsAltitude.c_str());
        }
    }
    if (!info.comment.empty()) {
        addComment(text, info.comment);
    }
}

}  // namespace

std::string exifInfoText(const ExifInfo& info)
{
    TextBuilder text;
    text.add("EXIF info:\n");
    // The date stays empty when localtime_r fails, leaving the File date line blank after the
    // label.
    char date[32] = "";
    struct tm local {};
    if (localtime_r(&info.fileTime, &local) != nullptr) {
        std::strftime(date, sizeof date, "%Y:%m:%d %H:%M:%S", &local);
    }
    text.add("File date    : %s\n", date);
    addCameraLines(text, info);
    addExposureLines(text, info);
    addModeLines(text, info);
    text.add("\n");
    std::string result = text.take();
    // The cut counts bytes after all lines are built, so the text can end mid-line.
    if (result.size() > kMaxExifInfoText) {
        result.resize(kMaxExifInfoText);
    }
    return result;
}

}  // namespace tiltor::imaging
