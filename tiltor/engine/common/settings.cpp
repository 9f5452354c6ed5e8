// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/common/settings.h"

#include "tiltor/engine/common/pending_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <variant>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tiltor {
namespace {

using Field = std::variant<int Settings::*, double Settings::*, std::string Settings::*>;

struct Line {
    Field field;
    const char* comment;
};

// File order and comments. The blank in "sharpen " is part of the format.
const Line kLines[27] = {
    {&Settings::redWeight, "\tred\tdefault: 30"},
    {&Settings::greenWeight, "\tgreen\tdefault: 59"},
    {&Settings::blueWeight, "\tblue\tdefault: 11"},
    {&Settings::orientationSegments, "\tnumber of orientation segments\tdefault: 10"},
    {&Settings::preprocessing, "\tpreprocessing\tdefault: 1"},
    {&Settings::trimPictures, "\ttrim pictures\tdefault: 1"},
    {&Settings::bicubicResampling, "\tbicubic resampling\tdefault: 1"},
    {&Settings::minLineLength, "\tminimum line length (0: automatic selection)\tdefault: 0"},
    {&Settings::minLineContrast, "\tminimum line contrast\tdefault: 3"},
    {&Settings::minRegionSize, "\tminimum region size (should be 2 x minimum line length)\tdefault: 0"},
    {&Settings::neighborhoodType, "\ttype of neighborhood\tdefault: 0"},
    {&Settings::jpegQuality, "\tJPEG quality\tdefault: 100"},
    {&Settings::resultTypes, "\ttype of result\tdefault: 1"},
    {&Settings::sharpen, "\tsharpen \tdefault: 1"},
    {&Settings::correctionAmount, "\tamount of correction\tdefault: 1"},
    {&Settings::sharpenParameter, "\tsharpen parameter\tdefault: 1.3"},
    {&Settings::minGradientMagnitude, "\tminimum gradient magnitude\tdefault: 1.5"},
    {&Settings::minRegionSupport, "\tminimum region support\tdefault: 0.6"},
    {&Settings::maxTangentialDeviation, "\tmaximum tangential deviation\tdefault: 0.5"},
    {&Settings::correctRotations, "\tcorrect rotations\tdefault: 1"},
    {&Settings::useExifOrientation, "\trely on EXIF orientation tag\tdefault: 1"},
    {&Settings::distortion, "\tdistortion parameter\tdefault: 0.0"},
    {&Settings::defaultFocalLength, "\tdefault focal length\tdefault: 28"},
    {&Settings::fileNameSuffix, "\tsuffix added to the filename\tdefault: _Tiltor"},
    {&Settings::showGrid, "\tshow grid\tdefault: 0"},
    {&Settings::useExifDate, "\tuse EXIF date\tdefault: 1"},
    {&Settings::horizontalParameter, "\tparameter for horizontal resolution\tdefault: 0"},
};

// Numbers are parsed and written with the C++ conversion functions, which ignore the
// locale: a German desktop locale would otherwise turn "1.3" into 1.
const char* SkipBlanks(const char* at, const char* end)
{
    while (at < end && (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\f' || *at == '\v')) ++at;
    if (at < end && *at == '+') ++at;
    return at;
}

template <typename T>
bool ParseLeadingNumber(const std::string& line, T& value)
{
    const char* end = line.data() + line.size();
    const char* at = SkipBlanks(line.data(), end);
    T parsed{};
    const auto result = std::from_chars(at, end, parsed);
    if (result.ec != std::errc() || result.ptr == at) return false;
    value = parsed;
    return true;
}

// Reads one value; false ends the reading.
bool ReadLine(std::istream& in, Settings& settings, const Field& field)
{
    std::string line;
    if (!std::getline(in, line)) return false;
    if (auto* text = std::get_if<std::string Settings::*>(&field)) {
        const auto tab = line.find('\t');
        // Without a tab the suffix keeps its default, and the reading ends there.
        if (tab == std::string::npos) return false;
        settings.*(*text) = line.substr(0, tab);
        return true;
    }
    if (auto* integer = std::get_if<int Settings::*>(&field)) return ParseLeadingNumber(line, settings.*(*integer));
    return ParseLeadingNumber(line, settings.*std::get<double Settings::*>(field));
}

void ReplaceUnusableValues(Settings& settings)
{
    const Settings defaults;
    // The gray value divides by the weight sum and multiplies each weight by up to 255.
    constexpr int kMaxWeight = 1000000;
    const int weights[3] = {settings.redWeight, settings.greenWeight, settings.blueWeight};
    long long sum = 0;
    bool inRange = true;
    for (int weight : weights) {
        sum += weight;
        inRange = inRange && weight >= -kMaxWeight && weight <= kMaxWeight;
    }
    if (sum <= 0 || !inRange) {
        settings.redWeight = defaults.redWeight;
        settings.greenWeight = defaults.greenWeight;
        settings.blueWeight = defaults.blueWeight;
    }
    // Labels must stay below 255, the mark of a queued pixel during region growing.
    if (settings.orientationSegments < 1 || settings.orientationSegments > 127) {
        settings.orientationSegments = defaults.orientationSegments;
    }
    // Twice the line length becomes the region size, which must stay an int.
    if (settings.minLineLength < 0 || settings.minLineLength > 32767) {
        settings.minLineLength = defaults.minLineLength;
    }
    if (settings.defaultFocalLength < 8 || settings.defaultFocalLength > 200) {
        settings.defaultFocalLength = defaults.defaultFocalLength;
    }
    // Reals outside these ranges (or not numbers at all: "nan", "inf", 1e308) would turn
    // the correction matrices into infinities and NaNs. The amount of correction, the
    // horizontal parameter, the distortion and the sharpening take the ranges their
    // dialogs accept; the support fraction and the sine of the tilt 0 to 1; the gradient
    // threshold 0 to 255, the largest difference of two gray values.
    struct RealRange {
        double Settings::*field;
        double lowest;
        double highest;
    };
    constexpr RealRange kRealRanges[] = {
        {&Settings::correctionAmount, 0.0, 2.0},       {&Settings::sharpenParameter, 0.0, 5.0},
        {&Settings::minGradientMagnitude, 0.0, 255.0}, {&Settings::minRegionSupport, 0.0, 1.0},
        {&Settings::maxTangentialDeviation, 0.0, 1.0}, {&Settings::distortion, -1.0, 1.0},
        {&Settings::horizontalParameter, -5.0, 5.0},
    };
    for (const RealRange& range : kRealRanges) {
        const double value = settings.*range.field;
        // Written so that NaN fails the test too.
        if (!(value >= range.lowest && value <= range.highest)) settings.*range.field = defaults.*range.field;
    }
}

void ReadValues(std::istream& in, Settings& settings)
{
    for (const Line& line : kLines) {
        if (!ReadLine(in, settings, line.field)) break;
    }
}

// $HOME, else the home folder of the account (a program started by a service may have no $HOME).
std::filesystem::path HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    const passwd* account = ::getpwuid(::getuid());
    if (account != nullptr && account->pw_dir != nullptr && account->pw_dir[0] != '\0') return account->pw_dir;
    return {};
}

bool IsFile(const std::filesystem::path& file)
{
    std::error_code ignored;
    return std::filesystem::is_regular_file(file, ignored);
}

}  // namespace

bool RunsFromBuildTree(const std::filesystem::path& executableFolder)
{
    std::error_code ignored;
    return !executableFolder.empty() && std::filesystem::exists(executableFolder / kBuildTreeMarker, ignored);
}

std::filesystem::path SettingsFolder(const std::filesystem::path& executableFolder)
{
    if (RunsFromBuildTree(executableFolder)) return executableFolder;
    // XDG folders are used only when given as absolute paths; a relative one is ignored.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') return std::filesystem::path(configHome) / "Tiltor";
    const std::filesystem::path home = HomeFolder();
    if (!home.empty()) return home / ".config" / "Tiltor";
    return {};
}

std::filesystem::path SettingsFilePath(const std::filesystem::path& executableFolder)
{
    const std::filesystem::path folder = SettingsFolder(executableFolder);
    if (folder.empty()) return {};
    return folder / kSettingsFileName;
}

std::filesystem::path SettingsFileToRead(const std::filesystem::path& executableFolder)
{
    const std::filesystem::path own = SettingsFilePath(executableFolder);
    if (RunsFromBuildTree(executableFolder) || IsFile(own)) return own;
    const char* configDirs = std::getenv("XDG_CONFIG_DIRS");
    std::string_view dirs = configDirs != nullptr && configDirs[0] != '\0' ? configDirs : "/etc/xdg";
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        if (!dir.empty() && dir.front() == '/') {
            const std::filesystem::path shared = std::filesystem::path(dir) / "Tiltor" / kSettingsFileName;
            if (IsFile(shared)) return shared;
        }
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    }
    if (!executableFolder.empty() && IsFile(executableFolder / kSettingsFileName)) {
        return executableFolder / kSettingsFileName;
    }
    return own;
}

namespace {

// What every read ends with: unusable values back to their defaults, and the
// focal length of the next picture starting from the default one.
void FinishSettings(Settings& settings)
{
    ReplaceUnusableValues(settings);
    settings.currentFocalLength = settings.defaultFocalLength;
}

}  // namespace

Status ReadSettings(const std::filesystem::path& file, Settings& settings)
{
    Status outcome;
    std::ifstream in(file, std::ios::binary);
    if (in) {
        ReadValues(in, settings);
        if (in.bad()) {
            settings = Settings{};
            outcome = Status::Failure("Could not read the settings file " + file.string() +
                                      "; the default settings are used.");
        }
    } else {
        // A missing file is the first start. A folder on the way that cannot be entered,
        // or a file without read permission, is reported; the defaults are used either way.
        std::error_code reason;
        const std::filesystem::file_status status = std::filesystem::status(file, reason);
        const bool missing = reason == std::errc::no_such_file_or_directory || reason == std::errc::not_a_directory ||
                             (!reason && status.type() == std::filesystem::file_type::not_found);
        if (!missing) {
            outcome = Status::Failure("Could not open the settings file " + file.string() +
                                      (reason ? " (" + reason.message() + ")" : std::string()) +
                                      "; the default settings are used.");
        }
    }
    FinishSettings(settings);
    return outcome;
}

void ParseSettings(std::istream& in, Settings& settings)
{
    ReadValues(in, settings);
    FinishSettings(settings);
}

std::string FormatSettingsReal(double value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    std::string text(buffer, result.ptr);
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    if (back == value) return text;
    result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatSettings(const Settings& settings)
{
    Settings written = settings;
    if (written.minLineLength == 0) written.minRegionSize = 0;
    std::string text;
    for (const Line& line : kLines) {
        if (auto* integer = std::get_if<int Settings::*>(&line.field)) {
            text += std::to_string(written.*(*integer));
        } else if (auto* real = std::get_if<double Settings::*>(&line.field)) {
            text += FormatSettingsReal(written.*(*real));
        } else {
            text += written.*std::get<std::string Settings::*>(line.field);
        }
        text += line.comment;
        text += '\n';
    }
    return text;
}

Status WriteSettings(const std::filesystem::path& file, const Settings& settings)
{
    const std::string text = FormatSettings(settings);
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const auto failed = [&](int reason) {
        return Status::Failure("Could not save the settings to " + file.string() + ": " + std::strerror(reason));
    };
    PendingFile pending(file.string());
    const Result<int> created = pending.Create();
    if (!created) return failed(errno);
    const int fd = created.value();
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const int savedErrno = errno;
    const bool complete = written == text.size();
    ::fchmod(fd, 0644);
    if (::close(fd) != 0 || !complete) return failed(complete ? errno : savedErrno);
    // The temporary file is removed when it cannot take the settings file's place.
    if (const Status committed = pending.Commit(); !committed) {
        return Status::Failure("Could not save the settings to " + file.string() + ": " + committed.error());
    }
    return {};
}

}  // namespace tiltor
