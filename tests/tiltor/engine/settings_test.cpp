// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/common/settings.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace tiltor {
namespace {

namespace fs = std::filesystem;

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own folder, named by the process id and the test name, so runs in
        // parallel and different tests never share a settings file.
        folder_ = fs::temp_directory_path() / ("tiltor_settings_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing the folder first removes anything left by an earlier run that stopped before
        // TearDown, so each test starts with an empty folder.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        file_ = folder_ / kSettingsFileName;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Binary mode puts the text into the file byte for byte, so the "\r\n" case below really
    // reaches the reader with carriage returns.
    void WriteText(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
    std::string ReadText() const
    {
        std::ifstream in(file_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Reading starts from a default-constructed Settings, so any field the file does not reach, or
    // whose value is refused, keeps its built-in default. A failing status is recorded as a
    // non-fatal failure, and the settings are still returned for the caller's checks.
    Settings Read()
    {
        Settings settings;
        const Status status = ReadSettings(file_, settings);
        EXPECT_TRUE(status) << status.error();
        return settings;
    }

    fs::path folder_;
    fs::path file_;
};

// Splits on '\n' only: a final newline adds no empty last element, and a '\r' stays at the end of
// its line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(SettingsFile, MissingFileKeepsDefaultsAndFirstWriteCreatesTwentySevenLines)
{
    // With no file at all, reading still succeeds and every field keeps its default.
    const Settings settings = Read();
    EXPECT_EQ(settings.redWeight, 30);
    EXPECT_EQ(settings.fileNameSuffix, "_Tiltor");
    EXPECT_EQ(settings.currentFocalLength, 28);
    EXPECT_EQ(settings.useExifOrientation, 1);

    const Status status = WriteSettings(file_, settings);
    ASSERT_TRUE(status) << status.error();
    const auto lines = Lines(ReadText());
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines[0], "30\tred\tdefault: 30");
    EXPECT_EQ(lines[13], "1\tsharpen \tdefault: 1");
    EXPECT_EQ(lines[14], "1\tamount of correction\tdefault: 1");
    EXPECT_EQ(lines[15], "1.3\tsharpen parameter\tdefault: 1.3");
    EXPECT_EQ(lines[20], "1\trely on EXIF orientation tag\tdefault: 1");
    EXPECT_EQ(lines[21], "0\tdistortion parameter\tdefault: 0.0");
    EXPECT_EQ(lines[23], "_Tiltor\tsuffix added to the filename\tdefault: _Tiltor");
    EXPECT_EQ(lines[26], "0\tparameter for horizontal resolution\tdefault: 0");
    // Nothing but the settings file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(SettingsFile, WrittenFileReadsBackToTheSameValues)
{
    // The values need every digit (sin 25°, 1e-7, -0.125) and the suffix starts with a blank, so
    // exact equality shows the writer keeps full precision and does not trim the suffix.
    Settings settings;
    settings.minLineLength = 40;
    settings.minRegionSize = 80;
    settings.maxTangentialDeviation = std::sin(25 * 3.14159265358979323846 / 180);
    settings.correctionAmount = 0.37;
    settings.distortion = -0.125;
    settings.fileNameSuffix = " my copy";
    settings.horizontalParameter = 1e-7;
    const Status status = WriteSettings(file_, settings);
    ASSERT_TRUE(status) << status.error();
    const Settings back = Read();
    EXPECT_EQ(back.minLineLength, 40);
    EXPECT_EQ(back.minRegionSize, 80);
    EXPECT_EQ(back.maxTangentialDeviation, settings.maxTangentialDeviation);
    EXPECT_EQ(back.correctionAmount, 0.37);
    EXPECT_EQ(back.distortion, -0.125);
    EXPECT_EQ(back.fileNameSuffix, " my copy");
    EXPECT_EQ(back.horizontalParameter, 1e-7);
}

// Turning pictures by their orientation tag is on by default, but a file that switched
// it off (or on) keeps its choice, as does a file too short to reach that line.
TEST_F(SettingsFile, OrientationLineKeepsTheFilesChoice)
{
    struct Case {
        const char* name;
        const char* value;  // line 21, or nullptr for a file that ends before it
        int expected;
    };
    const Case cases[] = {{"stored 0", "0", 0}, {"stored 1", "1", 1}, {"file ends before line 21", nullptr, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto lines = Lines(FormatSettings(Settings{}));
        if (c.value) {
            lines[20] = std::string(c.value) + "\trely on EXIF orientation tag\tdefault: 1";
        } else {
            // resize(20) keeps indices 0 to 19, so the file stops just before the orientation line
            // and the default 1 has to survive.
            lines.resize(20);
        }
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        WriteText(text);
        EXPECT_EQ(Read().useExifOrientation, c.expected);
    }
}

TEST_F(SettingsFile, RegionSizeIsWrittenAsZeroWithAutomaticLineLength)
{
    Settings settings;
    settings.minLineLength = 0;
    settings.minRegionSize = 110;
    // Index 9 is the region-size line: with a minimum line length of 0, the writer stores 0 there
    // whatever minRegionSize holds, here 110.
    EXPECT_EQ(Lines(FormatSettings(settings))[9].substr(0, 2), "0\t");
}

TEST_F(SettingsFile, ReadingHandlesShortAndOddFiles)
{
    struct Case {
        const char* name;
        std::string text;
        std::function<void(const Settings&)> check;
    };
    // full is the file written for the defaults. withLine swaps one 0-based line of it and joins
    // the lines again with '\n'.
    std::string full = FormatSettings(Settings{});
    const auto withLine = [&full](int index, const std::string& line) {
        auto lines = Lines(full);
        lines[index] = line;
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        return text;
    };
    // Each case writes its own text and checks only what it changes. Orientation segments are kept
    // from 1 to 127, while 0 and 128 fall back to 10.
    const Case cases[] = {
        {"only ten lines", "1\n2\n3\n4\n0\n0\n0\n7\n9\n14\n",
         [](const Settings& s) {
             // Ten bare numbers with no tab or comment fill the first ten fields, from redWeight
             // to minRegionSize, so fields after them, such as jpegQuality and the suffix, keep
             // their defaults.
             EXPECT_EQ(s.redWeight, 1);
             EXPECT_EQ(s.minLineContrast, 9);
             EXPECT_EQ(s.minRegionSize, 14);
             EXPECT_EQ(s.neighborhoodType, 0);
             EXPECT_EQ(s.jpegQuality, 100);
             EXPECT_EQ(s.fileNameSuffix, "_Tiltor");
         }},
        {"suffix line starting with a tab", withLine(23, "\tsuffix"),
         [](const Settings& s) {
             // The suffix is the text before the first tab, so a line starting with a tab gives an
             // empty suffix and reading goes on to the lines after it.
             EXPECT_EQ(s.fileNameSuffix, "");
             EXPECT_EQ(s.showGrid, 0);
         }},
        {"suffix without a tab ends the reading", withLine(23, "abc") + "",
         [](const Settings& s) {
             // With no tab on the suffix line, the suffix and every later line, such as the focal
             // length, keep their defaults.
             EXPECT_EQ(s.fileNameSuffix, "_Tiltor");
             EXPECT_EQ(s.defaultFocalLength, 28);
         }},
        {"text instead of a number ends the reading", withLine(8, "many\tminimum line contrast"),
         [](const Settings& s) {
             // A word where a number belongs stops the reading there: minLineContrast and later
             // fields like sharpenParameter keep their defaults, while earlier lines were still
             // read.
             EXPECT_EQ(s.minLineLength, 0);
             EXPECT_EQ(s.minLineContrast, 3);
             EXPECT_EQ(s.sharpenParameter, 1.3);
         }},
        {"leading blanks and a real on an integer line", withLine(7, "  12.7\tx"),
         [](const Settings& s) { EXPECT_EQ(s.minLineLength, 12); }},
        {"focal length from the file", withLine(22, "35\tdefault focal length"),
         [](const Settings& s) {
             // A focal length read from the file is copied into the current focal length as well.
             EXPECT_EQ(s.defaultFocalLength, 35);
             EXPECT_EQ(s.currentFocalLength, 35);
         }},
        {"weights without a positive sum", "0\n0\n0\n",
         [](const Settings& s) {
             // The three weights fall back together when their sum is not positive (0+0+0). In the
             // next case -10+20+0 = 10 is positive, so the negative red weight is kept.
             EXPECT_EQ(s.redWeight, 30);
             EXPECT_EQ(s.greenWeight, 59);
             EXPECT_EQ(s.blueWeight, 11);
         }},
        {"negative weights with a positive sum stay", "-10\n20\n0\n",
         [](const Settings& s) { EXPECT_EQ(s.redWeight, -10); }},
        {"no orientation segments", "30\n59\n11\n0\n", [](const Settings& s) { EXPECT_EQ(s.orientationSegments, 10); }},
        {"too many orientation segments", "30\n59\n11\n128\n",
         [](const Settings& s) { EXPECT_EQ(s.orientationSegments, 10); }},
        {"largest orientation segments", "30\n59\n11\n127\n",
         [](const Settings& s) { EXPECT_EQ(s.orientationSegments, 127); }},
        {"windows line ends", "31\r\n60\r\n", [](const Settings& s) { EXPECT_EQ(s.greenWeight, 60); }},
        {"largest usable line length", withLine(7, "32767\tx"),
         [](const Settings& s) { EXPECT_EQ(s.minLineLength, 32767); }},
        {"line length whose region size overflows", withLine(7, "2000000000\tx"),
         [](const Settings& s) { EXPECT_EQ(s.minLineLength, 0); }},
        {"focal length of 0", withLine(22, "0\tdefault focal length"),
         [](const Settings& s) {
             // Here 32767 is accepted as a line length, while 2000000000 falls back to 0 because
             // the region size derived from it would overflow. A focal length of 0 falls back to
             // 28 for both focal fields.
             EXPECT_EQ(s.defaultFocalLength, 28);
             EXPECT_EQ(s.currentFocalLength, 28);
         }},
        {"reals at the ends of their ranges stay",
         [&] {
             // Each value sits exactly on a bound of its range, so the bounds must be inclusive
             // for these values to be kept.
             auto lines = Lines(full);
             lines[14] = "2\tx";
             lines[15] = "0\tx";
             lines[18] = "1\tx";
             lines[21] = "-1\tx";
             lines[26] = "-5\tx";
             std::string text;
             for (const auto& l : lines) text += l + "\n";
             return text;
         }(),
         [](const Settings& s) {
             EXPECT_EQ(s.correctionAmount, 2);
             EXPECT_EQ(s.sharpenParameter, 0);
             EXPECT_EQ(s.maxTangentialDeviation, 1);
             EXPECT_EQ(s.distortion, -1);
             EXPECT_EQ(s.horizontalParameter, -5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(c.text);
        c.check(Read());
    }
}

TEST_F(SettingsFile, RealsThatAreNotFiniteOrOutOfRangeTakeTheirDefaults)
{
    const Settings defaults;
    const std::string full = FormatSettings(defaults);
    // A pointer to member lets one loop read and compare each real field against its default.
    const struct {
        int line;  // 0-based line of the file
        double Settings::*field;
    } fields[] = {
        {14, &Settings::correctionAmount},       {15, &Settings::sharpenParameter},
        {16, &Settings::minGradientMagnitude},   {17, &Settings::minRegionSupport},
        {18, &Settings::maxTangentialDeviation}, {21, &Settings::distortion},
        {26, &Settings::horizontalParameter},
    };
    for (const auto& field : fields) {
        // Non-finite values, values of huge magnitude, and 1000, which lies outside the range of
        // each of these fields, must all be replaced by the default rather than ending the
        // reading.
        for (const char* value : {"nan", "-nan", "inf", "-inf", "1e308", "-1e308", "1000"}) {
            SCOPED_TRACE("line " + std::to_string(field.line + 1) + " = " + value);
            auto lines = Lines(full);
            lines[field.line] = std::string(value) + "\tcomment";
            std::string text;
            for (const auto& l : lines) text += l + "\n";
            WriteText(text);
            const Settings read = Read();
            EXPECT_EQ(read.*field.field, defaults.*field.field);
            // The reading went on past the replaced value.
            EXPECT_EQ(read.useExifDate, defaults.useExifDate);
        }
    }
}

TEST_F(SettingsFile, UnreachableFileKeepsDefaultsWithOneReason)
{
    // Run as an unprivileged user, a folder without search permission hides the file;
    // root passes every permission check, so only the missing-file case is checked then.
    Settings settings;
    // A non-default value makes it visible whether a read that finds no file leaves the settings
    // untouched.
    settings.redWeight = 1;
    Status status;
    // A missing file counts as success with an empty error text, because the defaults are the
    // intended result.
    status = ReadSettings(folder_ / "missing" / kSettingsFileName, settings);
    EXPECT_TRUE(status) << status.error();
    EXPECT_TRUE(status.error().empty());
    // A file name under a regular file is as absent as a missing one.
    WriteText("31\n");
    // The path runs through a regular file, which cannot contain anything, so it is treated like a
    // missing file and also succeeds.
    status = ReadSettings(file_ / kSettingsFileName, settings);
    EXPECT_TRUE(status) << status.error();
    // Root passes every permission check, so the unreadable-folder case cannot be produced as
    // root.
    if (::geteuid() == 0) return;
    fs::create_directories(folder_ / "closed");
    std::ofstream(folder_ / "closed" / kSettingsFileName) << "31\n";
    fs::permissions(folder_ / "closed", fs::perms::none);
    settings = Settings{};
    status = ReadSettings(folder_ / "closed" / kSettingsFileName, settings);
    EXPECT_FALSE(status);
    // Permissions are restored before the remaining checks so that TearDown's remove_all can enter
    // the folder again.
    fs::permissions(folder_ / "closed", fs::perms::owner_all);
    // The failed read leaves the defaults in place and explains in its error text that they are
    // used.
    EXPECT_EQ(settings.redWeight, 30);
    EXPECT_NE(status.error().find("the default settings are used"), std::string::npos) << status.error();
}

TEST_F(SettingsFile, FailedWriteLeavesNoTemporaryFileBehind)
{
    // A non-empty directory where the file should go makes the final rename fail.
    const fs::path blocked = folder_ / "sub";
    // The target path is a directory holding a file, so no rename onto it can succeed.
    fs::create_directories(blocked / kSettingsFileName);
    std::ofstream(blocked / kSettingsFileName / "keep") << "x";
    const Status status = WriteSettings(blocked / kSettingsFileName, Settings{});
    EXPECT_FALSE(status);
    EXPECT_NE(status.error().find("Could not save the settings"), std::string::npos);
    EXPECT_TRUE(fs::exists(blocked / kSettingsFileName / "keep"));
    // Only the blocking directory itself is left in sub, so no temporary file remains after the
    // failure.
    EXPECT_EQ(std::distance(fs::directory_iterator(blocked), fs::directory_iterator()), 1);
}

// Sets environment variables for one scope and puts the old values back.
class ScopedEnvironment {
public:
    // Only the first Set for a name records the old value, so the destructor restores the value
    // from before the scope even after several Sets. A null value unsets the variable.
    void Set(const char* name, const char* value)
    {
        if (saved_.find(name) == saved_.end()) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Restores every recorded variable, setting it back or unsetting it when it had no value
    // before.
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    // nullopt records that the variable was unset before the first Set.
    std::map<std::string, std::optional<std::string>> saved_;
};

// An installed program keeps its settings in the user's configuration folder even where it
// could write beside itself (as root); only a program in its build tree, marked by the
// build, keeps them next to it.
TEST_F(SettingsFile, KeptBesideTheProgramOnlyInTheBuildTree)
{
    const fs::path program = folder_ / "bin";
    const fs::path config = folder_ / "config";
    const fs::path home = folder_ / "home";
    fs::create_directories(program);
    ScopedEnvironment environment;
    // HOME is pointed into the temporary folder so the fallback ~/.config path stays under it.
    environment.Set("HOME", home.c_str());
    struct Case {
        const char* what;
        bool buildTree;
        const char* configHome;  // XDG_CONFIG_HOME, nullptr: unset
        fs::path folder;
    };
    const Case cases[] = {
        {"installed, XDG_CONFIG_HOME", false, config.c_str(), config / "Tiltor"},
        {"installed, no XDG_CONFIG_HOME", false, nullptr, home / ".config" / "Tiltor"},
        {"installed, a relative XDG_CONFIG_HOME is ignored", false, "relative", home / ".config" / "Tiltor"},
        {"build tree", true, config.c_str(), program},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The marker is created or removed in every case, so the outcome of one case does not
        // depend on the case before it.
        if (c.buildTree)
            std::ofstream(program / kBuildTreeMarker) << "";
        else
            fs::remove(program / kBuildTreeMarker);
        environment.Set("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(RunsFromBuildTree(program), c.buildTree);
        EXPECT_EQ(SettingsFolder(program), c.folder);
        EXPECT_EQ(SettingsFilePath(program), c.folder / kSettingsFileName);
    }

    // Writing there creates the folder.
    const Status status = WriteSettings(folder_ / "Tiltor" / kSettingsFileName, Settings{});
    ASSERT_TRUE(status) << status.error();
    EXPECT_TRUE(fs::exists(folder_ / "Tiltor" / kSettingsFileName));
}

// Reading: the user's own file, else the defaults for every user in $XDG_CONFIG_DIRS, else a
// file beside the program, else the user's (missing) file, which gives the built-in defaults.
TEST_F(SettingsFile, InstalledProgramReadsSharedDefaultsUntilItHasItsOwn)
{
    const fs::path program = folder_ / "bin";
    const fs::path own = folder_ / "config" / "Tiltor" / kSettingsFileName;
    const fs::path first = folder_ / "site1" / "Tiltor" / kSettingsFileName;
    const fs::path second = folder_ / "site2" / "Tiltor" / kSettingsFileName;
    const fs::path beside = program / kSettingsFileName;
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", (folder_ / "config").c_str());
    // The leading "relative" entry in XDG_CONFIG_DIRS is skipped, so site1 is the first shared
    // folder that counts.
    const std::string dirs = "relative:" + (folder_ / "site1").string() + ":" + (folder_ / "site2").string();
    environment.Set("XDG_CONFIG_DIRS", dirs.c_str());
    struct Case {
        const char* what;
        std::vector<fs::path> present;
        fs::path reads;
    };
    // Each case adds one more file to the previous set, so every row shows the newly added file
    // winning over all the files before it.
    const Case cases[] = {
        {"nothing: the user's file, missing", {}, own},
        {"beside the program only", {beside}, beside},
        {"the later shared folder", {beside, second}, second},
        {"the first shared folder", {beside, second, first}, first},
        {"the user's own", {beside, second, first, own}, own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Everything is removed and rebuilt for each case, so only the files listed in present
        // exist.
        fs::remove_all(folder_);
        fs::create_directories(program);
        for (const fs::path& file : c.present) {
            fs::create_directories(file.parent_path());
            std::ofstream(file) << "31\n";
        }
        EXPECT_EQ(SettingsFileToRead(program), c.reads);
        // Whatever was read, the settings are written to the user's own file.
        EXPECT_EQ(SettingsFilePath(program), own);
    }
    // In the build tree only the file beside the program counts.
    std::ofstream(program / kBuildTreeMarker) << "";
    EXPECT_EQ(SettingsFileToRead(program), beside);
}

TEST(SettingsReal, ShortestSixDigitFormOrExact)
{
    EXPECT_EQ(FormatSettingsReal(1.3), "1.3");
    EXPECT_EQ(FormatSettingsReal(1.0), "1");
    EXPECT_EQ(FormatSettingsReal(0.0), "0");
    EXPECT_EQ(FormatSettingsReal(0.6), "0.6");
    EXPECT_EQ(FormatSettingsReal(-0.25), "-0.25");
    // sin(0.3) has no six-digit form that converts back exactly, so the text must carry enough
    // digits for stod to return the same double.
    const double odd = std::sin(0.3);
    EXPECT_EQ(std::stod(FormatSettingsReal(odd)), odd);
}

}  // namespace
}  // namespace tiltor
