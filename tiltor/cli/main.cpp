// tiltor-cli: corrects converging lines in photographs of buildings, file to file.
#include "batch_run.h"
#include "json_report.h"
#include "output_names.h"
#include "stderr_progress.h"

#include "tiltor/engine/settings.h"

#include "tiltor/engine/pending_file.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

using namespace tiltor;

bool ParseTypes(const std::string& text, int& types, std::string& error)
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

// Exit codes besides 0 (every picture corrected and written), 1 (a picture could not be
// read or written) and 2 (the command line or the destination cannot be used).
constexpr int kExitNotCorrected = 3;  // read, but fewer than two usable lines: nothing written

std::filesystem::path ExecutableFolder()
{
    std::error_code ignored;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    if (!self.empty()) return self.parent_path();
    return std::filesystem::current_path(ignored);
}

// Ctrl+C or a termination request while files are written: the temporary files in
// progress are removed, so that nothing half-written is left, and the program ends with
// 128 + the signal number (130 for Ctrl+C).
extern "C" void StopOnSignal(int signal)
{
    RemovePendingFilesNow();
    ::_exit(128 + signal);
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
            std::to_string(report.lines.usable) + " usable lines, " + std::to_string(report.outputWidth) + " x " +
            std::to_string(report.outputHeight);
    for (const imaging::WrittenFile& file : report.outputs) {
        text += file.ok ? "\n  wrote " + file.path : "\n  FAILED " + file.path + ": " + file.error;
        for (const std::string& problem : file.metadataProblems) text += "\n  note: " + problem;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Corrects converging lines in photographs of buildings (JPEG, TIFF, BMP, PNG, HEIF), file to file."};
    app.footer("Exit codes: 0 every picture corrected and written; 1 a picture could not be read or written;\n"
               "2 the command line, the settings or the destination folder cannot be used;\n"
               "3 no picture failed, but at least one was not corrected (fewer than two usable lines)\n"
               "  and nothing was written for it; 130 interrupted by Ctrl+C (143 by a termination request).");
    std::vector<std::string> pictures;
    std::string outputFolder;
    std::string types;
    std::string suffix;
    bool suffixGiven = false;
    std::string settingsFile;
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bool json = false;
    bool info = false;
    bool overwrite = false;
    app.add_option("pictures", pictures, "Pictures to correct")->required();
    app.add_option("--out", outputFolder, "Destination folder of the corrected pictures");
    app.add_option("--types", types, "Output types, e.g. jpg,bmp,tif (default: from the settings)");
    app.add_option_function<std::string>("--suffix", [&](const std::string& value) { suffix = value; suffixGiven = true; },
                                         "Text added to the file name (default: from the settings; may be empty)");
    app.add_option("--settings", settingsFile, "Settings file (default: Tiltor.ini of the program)");
    app.add_option("--jobs", jobs, "Pictures corrected at the same time")->check(CLI::Range(1, 256));
    app.add_flag("--json", json, "One JSON record per picture on standard output");
    app.add_flag("--info", info, "Print the metadata and the focal length of each picture; correct nothing");
    app.add_flag("--overwrite", overwrite,
                 "With an empty suffix, replace a file of the output name that is not the picture itself "
                 "(without it such a picture is not written)");
    CLI11_PARSE(app, argc, argv);

    Settings settings;
    std::string error;
    const std::filesystem::path settingsPath =
        settingsFile.empty() ? SettingsFilePath(ExecutableFolder()) : std::filesystem::path(settingsFile);
    std::error_code settingsState;
    if (!settingsFile.empty() && std::filesystem::status(settingsPath, settingsState).type() ==
                                     std::filesystem::file_type::not_found) {
        std::fprintf(stderr, "The settings file '%s' does not exist.\n", settingsFile.c_str());
        return 2;
    }
    // A file that cannot be reached or read is reported once; the defaults are used.
    if (!ReadSettings(settingsPath, settings, error)) std::fprintf(stderr, "%s\n", error.c_str());
    if (suffixGiven) settings.fileNameSuffix = suffix;
    if (!types.empty() && !ParseTypes(types, settings.resultTypes, error)) {
        std::fprintf(stderr, "%s\n", error.empty() ? "No output type given." : error.c_str());
        return 2;
    }
    if (!info && (settings.resultTypes < 1 || settings.resultTypes > imaging::kOutputAll)) {
        std::fprintf(stderr,
                     "The settings give the output type %d, which writes nothing: it must be 1 to 7 (1 JPEG, 2 BMP, "
                     "4 TIFF, or a sum of them). Give --types or correct the settings file.\n",
                     settings.resultTypes);
        return 2;
    }

    if (info) {
        bool failed = false;
        for (const std::string& picture : pictures) {
            const cli::InfoReport report = cli::PictureInfo(picture, settings);
            failed = failed || !report.loaded;
            if (json) {
                PrintLine(cli::InfoReportJson(report));
            } else if (!report.loaded) {
                PrintLine(picture + ": not loaded: " + report.error);
            } else {
                PrintLine(picture + ":\n" + (report.exifInfoText.empty() ? "(no metadata)\n" : report.exifInfoText) +
                          "Focal length used: " + std::to_string(report.focalLength) + " mm (" + report.focalSource +
                          ")\n");
            }
        }
        return failed ? 1 : 0;
    }

    if (outputFolder.empty()) {
        std::fprintf(stderr, "--out is required: the folder the corrected pictures are written to.\n");
        return 2;
    }
    std::error_code folderError;
    std::filesystem::create_directories(outputFolder, folderError);
    std::error_code statusError;
    if (!std::filesystem::is_directory(outputFolder, statusError)) {
        if (!folderError) folderError = statusError;
        std::fprintf(stderr, "Cannot use '%s' as destination folder%s%s.\n", outputFolder.c_str(),
                     folderError ? ": " : "", folderError ? folderError.message().c_str() : "");
        return 2;
    }

    // Pictures run side by side, each with a session of its own; the cores left over
    // by fewer pictures than jobs go to the rendering of each.
    const int workers = std::min<int>(jobs, static_cast<int>(pictures.size()));
    cli::BatchOptions options;
    options.outputFolder = outputFolder;
    options.renderThreads = std::max(1, jobs / std::max(1, workers));
    options.overwrite = overwrite;
    MemoryBudget memoryBudget(MemoryBudget::DefaultTotal());
    options.memoryBudget = &memoryBudget;
    const std::vector<std::string> baseNames =
        cli::PlanOutputBaseNames(pictures, outputFolder, settings.fileNameSuffix);
    InstallStopHandlers();
    std::atomic<std::size_t> next{0};
    std::atomic<bool> anyFailed{false};
    std::atomic<bool> anyNotCorrected{false};
    const auto work = [&] {
        for (;;) {
            const std::size_t index = next.fetch_add(1);
            if (index >= pictures.size()) return;
            const std::string& picture = pictures[index];
            cli::StderrProgress progress(std::filesystem::path(picture).filename().string());
            const cli::PictureReport report = cli::CorrectPicture(picture, baseNames[index], settings, options, progress);
            if (report.Failed()) anyFailed = true;
            if (report.loaded && !report.corrected) anyNotCorrected = true;
            PrintLine(json ? cli::PictureReportJson(report) : HumanReport(report));
        }
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < workers; ++i) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
    if (anyFailed) return 1;
    return anyNotCorrected ? kExitNotCorrected : 0;
}
