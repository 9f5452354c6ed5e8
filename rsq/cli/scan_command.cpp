// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/cli/commands.h"
#include "rsq/cli/console_listener.h"
#include "rsq/cli/interrupt.h"
#include "rsq/engine/common/size_format.h"
#include "rsq/engine/formats/configuration.h"
#include "rsq/engine/output/destination_name.h"
#include "rsq/engine/output/picture_sheet.h"
#include "rsq/engine/search/rsq.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

#include <unistd.h>

namespace recovery::cli {
namespace fs = std::filesystem;

namespace {

bool parseThumbnails(const std::string& text, ThumbnailOption& out)
{
    if (text == "auto")
        out = ThumbnailOption::Automatic;
    else if (text == "with")
        out = ThumbnailOption::With;
    else if (text == "without")
        out = ThumbnailOption::Without;
    else
        return false;
    return true;
}

// The folder part of the destination must exist (it is created when missing) and be writable.
Status prepareDestination(const std::string& destination)
{
    fs::path folder = fs::path(destination).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) return Status::Failure("Cannot create the destination folder " + folder.string() + ": " + ec.message());
        std::cerr << "Created the destination folder " << folder.string() << "\n";
    }
    if (!fs::is_directory(folder, ec))
        return Status::Failure("The destination folder " + folder.string() + " is not a folder.");
    if (::access(folder.c_str(), W_OK) != 0)
        return Status::Failure("The destination folder " + folder.string() + " is not writable.");
    return Status();
}

// The base name must give visible file names that the destination can hold, up
// to the number a run could reach: numbered on after the files already there, one
// picture per 512-byte sector of the source.
std::string destinationNameProblem(const rsq& engine, const std::string& type, ThumbnailOption thumbnails)
{
    std::size_t extension = 0;
    for (const std::string& name : BuildCandidateNames(engine.formatTable(), type, thumbnails))
        for (const FormatRecord& r : engine.formatTable())
            if (r.name == name) extension = std::max(extension, r.ext.size());
    std::uint64_t sourceBytes = engine.volume.source() ? engine.volume.source()->sizeBytes() : 0;
    std::uint64_t highest =
        HighestRecoveredNumber(engine.settings.destination) + std::max<std::uint64_t>(1, sourceBytes / 512);
    return DestinationNameProblem(engine.settings.destination, highest, extension);
}

std::string freeSpaceQuestion(rsq& engine)
{
    std::string room = "an unknown amount";
    if (auto free = FreeBytesAt(DestinationFolder(engine.settings.destination))) room = FormatSize(*free);
    return "The destination has less free space (" + room + ") than the source holds (" + engine.DriveSpace() +
           ").\nRecovered files may fill it up. OK searches anyway; Cancel stops here.";
}

// Cuts the files this run wrote (and no other file of the folder) after their
// type's end marker and prints a line per file concerned. False when Ctrl+C stopped it.
bool runPostCheck(const rsq& engine)
{
    PostCheckReport report(DestinationFolder(engine.settings.destination), engine.CurrentFormat().ext);
    cPostCheck check(&report);
    engine.PreparePostCheck(check);
    if (check.onlyFiles && check.onlyFiles->empty() && !engine.RunFiles().empty()) {
        std::cout << "Post-check: every file ended at its true end; nothing to cut.\n";
        return true;
    }
    {
        StopOnInterrupt interrupt(check.StopPostCheck);
        check.processFiles();
    }
    std::cout << "Post-check: " << report.cut << " file(s) cut after their end marker, " << report.withoutMarker
              << " without end marker, " << report.failures << " could not be checked.\n";
    return !report.stopped;
}

const char* methodName(SearchMethod m)
{
    return m == SearchMethod::Fast ? "fast" : "intensive";
}

// The options that need no source and no list to be judged; kUsage when one is wrong.
int checkOptions(const ScanOptions& o, ThumbnailOption& thumbnails)
{
    if (!parseThumbnails(o.thumbnails, thumbnails)) {
        std::cerr << "--thumbnails must be auto, with or without\n";
        return kUsage;
    }
    if (!(o.maxSizeMb > 0) || o.maxSizeMb > 2047) {
        std::cerr << "--max-size must be a number of megabytes above 0 and at most 2047\n";
        return kUsage;
    }
    return kOk;
}

// Reads the format list (the installed one unless --formatlist names another)
// and checks that it offers the picture type asked for.
int loadFormatList(const ScanOptions& o, const Configuration& config, rsq& engine)
{
    std::string listPath = o.formatList.empty() ? FormatListPath(ProgramFolder()) : o.formatList;
    if (Status read = engine.ReadFormatList(listPath, config.passPhrase); !read) {
        std::cerr << "The format list cannot be loaded (" << read.error() << ").\n";
        return kBadInput;
    }
    for (const auto& p : engine.formatList().problems) std::cerr << "Format list: " << p << "\n";
    auto types = engine.pictureTypes();
    if (std::find(types.begin(), types.end(), o.type) == types.end()) {
        std::cerr << "Unknown picture type \"" << o.type << "\". Choose one of:";
        for (const auto& t : types) std::cerr << " \"" << t << "\"";
        std::cerr << "\n";
        return kUsage;
    }
    return kOk;
}

// Opens the source and makes sure the destination can take the recovered files
// without endangering the source; asks before a search that may fill the disk.
int prepareSourceAndDestination(const ScanOptions& o, ThumbnailOption thumbnails, rsq& engine,
                                ConsoleListener& listener)
{
    if (Status opened = engine.OpenVolume(o.source); !opened) {
        std::cerr << opened.error() << "\n";
        return kBadInput;
    }
    engine.settings.destination = o.destination;
    if (Status safe = engine.CheckDestination(); !safe) {
        std::cerr << "The destination lies on the source: writing there could overwrite what is being recovered.\n"
                  << safe.error() << "\nChoose a destination on another drive.\n";
        return kBadInput;
    }
    if (std::string problem = destinationNameProblem(engine, o.type, thumbnails); !problem.empty()) {
        std::cerr << problem << "\n";
        return kBadInput;
    }
    if (Status prepared = prepareDestination(o.destination); !prepared) {
        std::cerr << prepared.error() << "\n";
        return kBadInput;
    }
    if (!engine.checkFreeDiskSpace() && !listener.ask(freeSpaceQuestion(engine))) {
        std::cout << "Nothing was searched: the destination may not have room for what the source holds.\n";
        return kNotDone;
    }
    return kOk;
}

// Runs the search; Ctrl+C stops it at its next chunk, keeping what was written.
SearchOutcome runSearch(const ScanOptions& o, ThumbnailOption thumbnails, bool plainCarving, rsq& engine)
{
    engine.settings.pictureChoice = o.type;
    engine.SelectPictureType(o.type);
    engine.settings.thumbnails = thumbnails;
    engine.settings.MaxFileSize = static_cast<std::uint64_t>(std::llround(o.maxSizeMb * 1024 * 1024));
    engine.settings.plainCarving = plainCarving;
    engine.settings.originalNames = o.names != "numbered";
    engine.PrepareRun();
    StopOnInterrupt interrupt(engine.StopReco);
    auto candidates = engine.CandidateNames();
    return o.method == "intensive" ? engine.SectorSearch(candidates) : engine.ClusterSearch(candidates);
}

// Prints the summary, runs the post-check the picture type asks for and gives
// the exit code.
int reportScan(const ScanOptions& o, rsq& engine, const SearchOutcome& out)
{
    std::string fileSystem = engine.volume.GetFileSystemName();
    const PictureVolume& partition = engine.volume.pictureVolume();
    if (fileSystem.empty() && partition.boot.recognised())
        fileSystem = partition.boot.fileSystem + " in the partition at byte " + std::to_string(partition.offset);
    std::cout << "Source: " << o.source << " (" << (fileSystem.empty() ? "no file system recognised" : fileSystem)
              << ")\n";
    std::cout << "Search: " << methodName(out.method) << "\n";
    std::cout << "Pictures recovered: " << out.found << "\n";
    if (engine.settings.plainCarving) {
        std::cout << "Carving: plain (each file runs to the next start or the size limit)\n";
    } else {
        std::cout << "Ended at their true end: " << out.exactEnds << "\n";
        if (out.damagedPictures != 0)
            std::cout << "  of which whole by their entry, picture data damaged: " << out.damagedPictures << "\n";
        std::cout << "Put back together from fragments: " << out.reassembled << "\n";
        std::cout << "Incomplete (fragments missing, written as found): " << out.incomplete << "\n";
        std::cout << "End not found: " << out.endNotFound << "\n";
    }
    if (engine.settings.originalNames) std::cout << "Original name and date: " << out.originalNames << "\n";
    if (!out.files.empty()) std::cout << "Files: " << out.files.front() << " to " << out.files.back() << "\n";
    std::cout << "Unreadable sectors: " << out.readErrors << "\n";
    // As after a run from the window: also after a stop, not after a failure.
    bool searched = out.status == SearchStatus::Finished || out.status == SearchStatus::Stopped;
    bool postCheckStopped = false;
    if (searched && engine.PostCheckDue()) {
        if (o.noPostcheck)
            std::cout << "Post-check skipped (--no-postcheck).\n";
        else
            postCheckStopped = !runPostCheck(engine);
    } else if (out.status == SearchStatus::Failed && engine.PostCheckDue() && !o.noPostcheck) {
        std::cout
            << "Post-check skipped after the failure; run \"rsq-cli postcheck\" on the folder to cut the files.\n";
    }
    // Last, as the post-check rewrites the files it cuts.
    engine.SetRecoveredFileTimes();
    switch (out.status) {
        case SearchStatus::Finished:
            return postCheckStopped ? kInterrupted : kOk;
        case SearchStatus::Stopped:
            std::cout << "The search was stopped; the files written so far are kept.\n";
            return kInterrupted;
        case SearchStatus::Declined:
            std::cout << "The fast search cannot be used on this source; run with --method intensive or --yes.\n";
            return kNotDone;
        case SearchStatus::Failed:
            std::cerr << "The search ended early: " << out.error << "\nThe files written before it are kept.\n";
            return kRunFailed;
    }
    return kOk;
}

// Writes the picture sheet of the run's files into the destination folder, after
// the post-check so that it shows the files as they stay. Ctrl+C stops it and
// leaves nothing of it.
int writeSheet(const rsq& engine, const SearchOutcome& out)
{
    SheetRun run;
    run.files = out.files;
    run.states = out.states;
    run.exactEnds = out.exactEnds;
    run.reassembled = out.reassembled;
    run.incomplete = out.incomplete;
    run.endNotFound = out.endNotFound;
    run.plainCarving = engine.settings.plainCarving;
    if (engine.settings.originalNames) run.originalNames = out.originalNames;
    std::atomic<bool> stop{false};
    Result<SheetWritten> written = [&] {
        StopOnInterrupt interrupt(stop);
        return WritePictureSheet(DestinationFolder(engine.settings.destination), run, &stop);
    }();
    if (!written) {
        std::cerr << "No picture sheet: " << written.error() << "\n";
        return stop.load() ? kInterrupted : kRunFailed;
    }
    std::cout << "Picture sheet: " << written.value().page << " (" << written.value().previews << " preview(s), "
              << written.value().broken << " broken, " << written.value().clips << " video clip(s), "
              << written.value().unsupported << " without preview)\n";
    return kOk;
}

}  // namespace

int RunScan(const ScanOptions& o)
{
    ThumbnailOption thumbnails;
    if (int code = checkOptions(o, thumbnails); code != kOk) return code;
    ConsoleListener listener(o.yes ? Answer::Yes : (o.no ? Answer::No : Answer::Ask));
    rsq engine(&listener);
    Configuration config = LoadConfiguration(ProgramFolder());
    if (int code = loadFormatList(o, config, engine); code != kOk) return code;
    if (int code = prepareSourceAndDestination(o, thumbnails, engine, listener); code != kOk) return code;
    SearchOutcome out = runSearch(o, thumbnails, o.plain || config.plainCarving, engine);
    listener.finishLine();
    int code = reportScan(o, engine, out);
    // A stop (of the search or of the post-check) ends the run: a sheet would
    // make previews of files left as found, and keep the user waiting.
    const bool stopped = out.status == SearchStatus::Stopped || code == kInterrupted;
    if (o.sheet && stopped) {
        std::cout << "No picture sheet: the run was stopped.\n";
    } else if (o.sheet && out.status == SearchStatus::Finished) {
        int sheet = writeSheet(engine, out);
        if (code == kOk) code = sheet;
    }
    return code;
}

}  // namespace recovery::cli
