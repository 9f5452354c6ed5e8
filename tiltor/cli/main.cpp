// SPDX-License-Identifier: GPL-3.0-or-later
// tiltor-cli: corrects converging lines in photographs of buildings, file to file.
#include "tiltor/cli/batch_run.h"
#include "tiltor/cli/json_report.h"
#include "tiltor/cli/stderr_progress.h"
#include "tiltor/engine/common/pending_file.h"
#include "tiltor/engine/common/settings.h"
#include "tiltor/imaging/write/output_names.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include <CLI/CLI.hpp>
#include <unistd.h>

namespace {

using namespace tiltor;

// Reads a comma-separated list of output types ("jpg,tif") into the output-type bits;
// false, with `error` set, for an unknown or empty entry.
bool ParseOutputTypes(const std::string& text, int& types, std::string& error)
{
    types = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::string type = text.substr(start, comma - start);
        std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
        if (type == "jpg" || type == "jpeg") {
            types |= imaging::kOutputJpeg;
        } else if (type == "bmp") {
            types |= imaging::kOutputBmp;
        } else if (type == "tif" || type == "tiff") {
            types |= imaging::kOutputTiff;
        } else {
            error = "Unknown output type '" + type + "': use jpg, bmp and tif, separated by commas.";
            return false;
        }
        start = comma + 1;
    }
    return types != 0;
}

// The exit codes; an interrupt ends the program with 128 + the signal number instead.
constexpr int kExitDone = 0;          // every picture corrected and written
constexpr int kExitFailed = 1;        // a picture could not be read or written
constexpr int kExitUnusable = 2;      // the command line, the settings or the destination cannot be used
constexpr int kExitNotCorrected = 3;  // read, but fewer than two usable lines: nothing written

std::filesystem::path ExecutableFolder()
{
    std::error_code ignored;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    if (!self.empty()) return self.parent_path();
    return std::filesystem::current_path(ignored);
}

// Ctrl+C or a termination request: the pictures in work stop at their next step (the
// engine looks at the flag between its phases and row bands), none is begun after them,
// and the program ends with 128 + the signal number (130 for Ctrl+C). A second request
// does not wait: the temporary files in progress are removed, so that nothing
// half-written is left, and the program ends at once.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");
std::atomic<bool> stopRequested{false};
std::atomic<int> stopSignal{0};

extern "C" void StopOnSignal(int signal)
{
    if (stopRequested) {
        RemovePendingFilesNow();
        ::_exit(128 + signal);
    }
    stopSignal = signal;
    stopRequested = true;
}

void InstallStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = StopOnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void PrintLine(const std::string& text)
{
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The lens the database knows and the distortion it gives, with the one in force when they differ.
std::string LensText(const cli::LensReport& lens)
{
    if (lens.name.empty()) return "not in the lens database; radial distortion " + cli::JsonNumber(lens.used);
    std::string text = lens.name + " (radial distortion " + cli::JsonNumber(*lens.database);
    if (lens.used != *lens.database) text += "; " + cli::JsonNumber(lens.used) + " in force";
    return text + ")";
}

std::string HumanReport(const cli::PictureReport& report)
{
    if (!report.loaded && report.writeFailed) return report.input + ": nothing written: " + report.error;
    if (!report.loaded) return report.input + ": not loaded: " + report.error;
    std::string text = report.input + ": ";
    if (!report.corrected) {
        return text + "not corrected (fewer than two usable lines, " + std::to_string(report.lines.usable) +
               " usable); nothing written";
    }
    text += "rotation " + cli::JsonNumber(report.rotation) + " rad, keystone " + cli::JsonNumber(report.keystone) +
            ", focal length " + std::to_string(report.focalLength) + " mm (" + report.focalSource + "), " +
            (report.lens.name.empty() ? "" : "lens " + LensText(report.lens) + ", ") +
            std::to_string(report.lines.usable) + " usable lines, " + std::to_string(report.outputWidth) + " x " +
            std::to_string(report.outputHeight);
    for (const imaging::WrittenFile& file : report.outputs) {
        text += file.ok ? "\n  wrote " + file.path : "\n  FAILED " + file.path + ": " + file.error;
        for (const std::string& problem : file.metadataProblems) text += "\n  note: " + problem;
    }
    return text;
}

// What the command line asks for.
struct Invocation {
    std::vector<std::string> pictures;
    std::string outputFolder;
    std::string types;
    std::string suffix;
    bool suffixGiven = false;
    std::string settingsFile;
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bool json = false;
    bool info = false;
    bool overwrite = false;
    bool noRefine = false;
    bool noLens = false;
    imaging::OutputDepth depth = imaging::OutputDepth::Source;
};

// Shown by --version: the program, its version and its licence.
constexpr const char* kVersionText =
    "tiltor-cli " PHOTOTOOLS_VERSION
    "\n"
    "Copyright (C) 2026 The PhotoTools developers\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl-3.0.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.";

// Reads the command line into `invocation`. Returns the exit code when the program ends
// here (help shown, or the command line refused), nothing when the run goes on.
std::optional<int> ParseCommandLine(int argc, char** argv, Invocation& invocation)
{
    CLI::App app{"Corrects converging lines in photographs of buildings (JPEG, TIFF, BMP, PNG, HEIF), file to file."};
    app.footer(
        "Exit codes: 0 every picture corrected and written; 1 a picture could not be read or written;\n"
        "2 the command line, the settings or the destination folder cannot be used;\n"
        "3 no picture failed, but at least one was not corrected (fewer than two usable lines)\n"
        "  and nothing was written for it; 130 interrupted by Ctrl+C (143 by a termination request).");
    app.set_version_flag("--version", kVersionText);
    app.add_option("pictures", invocation.pictures, "Pictures to correct")->required();
    app.add_option("--out", invocation.outputFolder, "Destination folder of the corrected pictures");
    app.add_option("--types", invocation.types, "Output types, e.g. jpg,bmp,tif (default: from the settings)");
    app.add_option_function<std::string>(
        "--suffix",
        [&invocation](const std::string& value) {
            invocation.suffix = value;
            invocation.suffixGiven = true;
        },
        "Text added to the file name (default: from the settings; may be empty)");
    app.add_option("--settings", invocation.settingsFile, "Settings file (default: the Tiltor.ini the window uses)");
    app.add_option("--jobs", invocation.jobs, "Pictures corrected at the same time")->check(CLI::Range(1, 256));
    app.add_option("--threads", invocation.threads,
                   "Threads in all (default: one per core); the pictures corrected at the same time share them. "
                   "The results are the same for every count")
        ->check(CLI::Range(1, 256));
    app.add_option_function<std::string>(
           "--depth",
           [&invocation](const std::string& value) {
               invocation.depth = value == "8"    ? imaging::OutputDepth::Eight
                                  : value == "16" ? imaging::OutputDepth::Sixteen
                                                  : imaging::OutputDepth::Source;
           },
           "Bits a sample of TIFF output: 8, 16, or source (the default: 16 when the picture has more than 8, "
           "else 8); JPEG and BMP are always written at 8")
        ->check(CLI::IsMember({"8", "16", "source"}));
    app.add_flag("--json", invocation.json, "One JSON record per picture on standard output");
    app.add_flag("--info", invocation.info, "Print the metadata and the focal length of each picture; correct nothing");
    app.add_flag("--no-refine", invocation.noRefine,
                 "Keep the line estimation's rotation and keystone; skip the refinement that fits them to the lines");
    app.add_flag("--no-lens", invocation.noLens,
                 "Leave out the radial distortion the lens database gives for the picture's lens (it stands in "
                 "while the settings give no distortion)");
    app.add_flag("--overwrite", invocation.overwrite,
                 "With an empty suffix, replace a file of the output name that is not the picture itself "
                 "(without it such a picture is not written)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error);
    }
    return std::nullopt;
}

// Reads the settings and applies the command line's choices to them. Returns the exit
// code when they cannot be used, nothing when the run goes on.
std::optional<int> PrepareSettings(const Invocation& invocation, Settings& settings)
{
    std::string error;
    const std::filesystem::path settingsPath = invocation.settingsFile.empty()
                                                   ? SettingsFileToRead(ExecutableFolder())
                                                   : std::filesystem::path(invocation.settingsFile);
    std::error_code settingsState;
    if (!invocation.settingsFile.empty() &&
        std::filesystem::status(settingsPath, settingsState).type() == std::filesystem::file_type::not_found) {
        std::fprintf(stderr, "The settings file '%s' does not exist.\n", invocation.settingsFile.c_str());
        return kExitUnusable;
    }
    // A file that cannot be reached or read is reported once; the defaults are used.
    if (const Status read = ReadSettings(settingsPath, settings); !read)
        std::fprintf(stderr, "%s\n", read.error().c_str());
    if (invocation.suffixGiven) settings.fileNameSuffix = invocation.suffix;
    if (!invocation.types.empty() && !ParseOutputTypes(invocation.types, settings.resultTypes, error)) {
        std::fprintf(stderr, "%s\n", error.empty() ? "No output type given." : error.c_str());
        return kExitUnusable;
    }
    if (!invocation.info && (settings.resultTypes < 1 || settings.resultTypes > imaging::kOutputAll)) {
        std::fprintf(stderr,
                     "The settings give the output type %d, which writes nothing: it must be 1 to 7 (1 JPEG, 2 BMP, "
                     "4 TIFF, or a sum of them). Give --types or correct the settings file.\n",
                     settings.resultTypes);
        return kExitUnusable;
    }
    return std::nullopt;
}

// Makes the destination folder where it is missing. False (with the reason on standard
// error) when it cannot be used.
bool PrepareDestination(const std::string& outputFolder)
{
    if (outputFolder.empty()) {
        std::fprintf(stderr, "--out is required: the folder the corrected pictures are written to.\n");
        return false;
    }
    std::error_code folderError;
    std::filesystem::create_directories(outputFolder, folderError);
    std::error_code statusError;
    if (!std::filesystem::is_directory(outputFolder, statusError)) {
        if (!folderError) folderError = statusError;
        std::fprintf(stderr, "Cannot use '%s' as destination folder%s%s.\n", outputFolder.c_str(),
                     folderError ? ": " : "", folderError ? folderError.message().c_str() : "");
        return false;
    }
    return true;
}

std::string HumanInfoReport(const cli::InfoReport& report)
{
    if (!report.loaded) return report.input + ": not loaded: " + report.error;
    return report.input + ":\n" + (report.exifInfoText.empty() ? "(no metadata)\n" : report.exifInfoText) +
           "Focal length used: " + std::to_string(report.focalLength) + " mm (" + report.focalSource + ")\n" +
           "Lens: " + LensText(report.lens) + "\n";
}

// --info: the metadata and focal length of every picture; nothing is corrected.
int RunInfo(const Invocation& invocation, const Settings& settings)
{
    bool failed = false;
    for (const std::string& picture : invocation.pictures) {
        const cli::InfoReport report = cli::PictureInfo(picture, settings, !invocation.noLens);
        failed = failed || !report.loaded;
        PrintLine(invocation.json ? cli::InfoReportJson(report) : HumanInfoReport(report));
    }
    return failed ? kExitFailed : kExitDone;
}

// Corrects every picture and reports each as soon as it is done.
int RunCorrections(const Invocation& invocation, const Settings& settings)
{
    const std::vector<std::string>& pictures = invocation.pictures;
    // Pictures run side by side, each with a session of its own; the threads are shared
    // among the pictures that run at the same time.
    const int workers = std::min<int>(invocation.jobs, static_cast<int>(pictures.size()));
    cli::BatchOptions options;
    options.outputFolder = invocation.outputFolder;
    options.threads = std::max(1, invocation.threads / std::max(1, workers));
    options.overwrite = invocation.overwrite;
    options.refine = !invocation.noRefine;
    options.lensDistortion = !invocation.noLens;
    options.depth = invocation.depth;
    MemoryBudget memoryBudget(MemoryBudget::DefaultTotal());
    options.memoryBudget = &memoryBudget;
    options.stop = &stopRequested;
    const std::vector<std::string> baseNames =
        imaging::PlanOutputBaseNames(pictures, invocation.outputFolder, settings.fileNameSuffix);
    InstallStopHandlers();
    std::atomic<std::size_t> nextPicture{0};
    std::atomic<bool> anyFailed{false};
    std::atomic<bool> anyNotCorrected{false};
    const auto correctRemainingPictures = [&] {
        for (;;) {
            if (stopRequested) return;
            const std::size_t index = nextPicture.fetch_add(1);
            if (index >= pictures.size()) return;
            const std::string& picture = pictures[index];
            cli::StderrProgress progress(std::filesystem::path(picture).filename().string());
            const cli::PictureReport report =
                cli::CorrectPicture(picture, baseNames[index], settings, options, progress);
            // A picture the stop request cut short is not reported: the run ends without it.
            if (report.stopped) return;
            if (report.Failed()) anyFailed = true;
            if (report.loaded && !report.corrected) anyNotCorrected = true;
            PrintLine(invocation.json ? cli::PictureReportJson(report) : HumanReport(report));
        }
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < workers; ++i) threads.emplace_back(correctRemainingPictures);
    correctRemainingPictures();
    for (std::thread& thread : threads) thread.join();
    if (stopRequested) {
        // Whatever a writer had begun when the stop came is gone with its temporary file.
        RemovePendingFilesNow();
        return 128 + stopSignal;
    }
    if (anyFailed) return kExitFailed;
    return anyNotCorrected ? kExitNotCorrected : kExitDone;
}

}  // namespace

int main(int argc, char** argv)
{
    Invocation invocation;
    if (const std::optional<int> exitCode = ParseCommandLine(argc, argv, invocation)) return *exitCode;
    Settings settings;
    if (const std::optional<int> exitCode = PrepareSettings(invocation, settings)) return *exitCode;
    if (invocation.info) return RunInfo(invocation, settings);
    if (!PrepareDestination(invocation.outputFolder)) return kExitUnusable;
    return RunCorrections(invocation, settings);
}
