// tiltor-cli: corrects converging lines in photographs of buildings, file to file.
#include "batch_run.h"
#include "json_report.h"
#include "output_names.h"
#include "stderr_progress.h"

#include "tiltor/engine/settings.h"

#include <CLI/CLI.hpp>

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

std::filesystem::path ExecutableFolder()
{
    std::error_code ignored;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return self.empty() ? std::filesystem::current_path() : self.parent_path();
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
    CLI::App app{"Corrects converging lines in photographs of buildings (JPEG, TIFF, BMP), file to file."};
    std::vector<std::string> pictures;
    std::string outputFolder;
    std::string types;
    std::string suffix;
    bool suffixGiven = false;
    std::string settingsFile;
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bool json = false;
    bool info = false;
    app.add_option("pictures", pictures, "Pictures to correct")->required();
    app.add_option("--out", outputFolder, "Destination folder of the corrected pictures");
    app.add_option("--types", types, "Output types, e.g. jpg,bmp,tif (default: from the settings)");
    app.add_option_function<std::string>("--suffix", [&](const std::string& value) { suffix = value; suffixGiven = true; },
                                         "Text added to the file name (default: from the settings; may be empty)");
    app.add_option("--settings", settingsFile, "Settings file (default: Tiltor.ini of the program)");
    app.add_option("--jobs", jobs, "Pictures corrected at the same time")->check(CLI::Range(1, 256));
    app.add_flag("--json", json, "One JSON record per picture on standard output");
    app.add_flag("--info", info, "Print the metadata and the focal length of each picture; correct nothing");
    CLI11_PARSE(app, argc, argv);

    Settings settings;
    std::string error;
    const std::filesystem::path settingsPath =
        settingsFile.empty() ? SettingsFilePath(ExecutableFolder()) : std::filesystem::path(settingsFile);
    if (!settingsFile.empty() && !std::filesystem::exists(settingsPath)) {
        std::fprintf(stderr, "The settings file '%s' does not exist.\n", settingsFile.c_str());
        return 2;
    }
    if (!ReadSettings(settingsPath, settings, error)) std::fprintf(stderr, "%s Using the defaults.\n", error.c_str());
    if (suffixGiven) settings.fileNameSuffix = suffix;
    if (!types.empty() && !ParseTypes(types, settings.resultTypes, error)) {
        std::fprintf(stderr, "%s\n", error.empty() ? "No output type given." : error.c_str());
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
    if (!std::filesystem::is_directory(outputFolder)) {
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
    std::atomic<std::size_t> next{0};
    std::atomic<bool> anyFailed{false};
    const auto work = [&] {
        for (;;) {
            const std::size_t index = next.fetch_add(1);
            if (index >= pictures.size()) return;
            const std::string& picture = pictures[index];
            cli::StderrProgress progress(std::filesystem::path(picture).filename().string());
            const cli::PictureReport report = cli::CorrectPicture(picture, settings, options, progress);
            if (report.Failed()) anyFailed = true;
            PrintLine(json ? cli::PictureReportJson(report) : HumanReport(report));
        }
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < workers; ++i) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
    return anyFailed ? 1 : 0;
}
