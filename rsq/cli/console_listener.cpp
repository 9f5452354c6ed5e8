// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/cli/console_listener.h"

#include "rsq/cli/duration_text.h"
#include "rsq/cli/interrupt.h"
#include "rsq/engine/common/size_format.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include <unistd.h>

namespace recovery::cli {

// Whether stderr is a terminal is decided once, here; it picks between redrawn lines and logged
// lines for the whole run.
ConsoleListener::ConsoleListener(Answer answer, bool mediaCheck)
    : answer_(answer), terminal_(::isatty(STDERR_FILENO) != 0), media_(mediaCheck)
{
}

void ConsoleListener::totalSectors(std::uint64_t sectors)
{
    total_ = sectors;
    // Forced, so the total is shown at once whatever the throttle says.
    draw(true);
}

void ConsoleListener::progress(std::uint64_t sector, int percent)
{
    sector_ = sector;
    percent_ = percent;
    // The 100 % report is always drawn, so the last figures show even inside the throttle
    // interval.
    draw(percent == 100);
}

void ConsoleListener::picturesFound(std::uint64_t count)
{
    // Only stored; the count appears in the next progress line.
    found_ = count;
}
void ConsoleListener::repairProgress(std::uint64_t done, std::uint64_t total, int percent)
{
    repaired_ = done;
    toRepair_ = total;
    repairPercent_ = percent;
    // The first and last repair reports bypass the throttle.
    drawRepair(done == 0 || done == total);
}

// The stage after the pass: the broken pictures tried so far.
void ConsoleListener::drawRepair(bool force)
{
    auto now = std::chrono::steady_clock::now();
    // At most one line per 100 ms, also when stderr is a log, where each drawing is a new line.
    if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    // On a terminal, "\r\x1b[K" goes back to the line's start and erases it, so a shorter line
    // leaves no old characters.
    std::fprintf(stderr, "%smending broken pictures: %llu of %llu  %3d %%%s", terminal_ ? "\r\x1b[K" : "",
                 static_cast<unsigned long long>(repaired_), static_cast<unsigned long long>(toRepair_), repairPercent_,
                 terminal_ ? " " : "\n");
    // A line stays open only on a terminal; elsewhere each line already ends with a newline.
    lineOpen_ = terminal_;
    lastDraw_ = now;
}

// A read failed: the source is mapped, its readable areas first, before the pass
// goes on. The time left counts the failing reads still to come.
void ConsoleListener::mappingSource(const RescueProgress& p)
{
    const auto now = std::chrono::steady_clock::now();
    const bool last = p.leftBytes == 0;
    // The last report, with nothing left to map, always prints; other reports wait 100 ms on a
    // terminal and 5 s in a log.
    if (!last && now - lastDraw_ < std::chrono::milliseconds(terminal_ ? 100 : 5000)) return;
    std::fprintf(stderr, "%smapping the unreadable areas: read %s  unreadable %s  left %s  time left %s%s",
                 terminal_ ? "\r\x1b[K" : "", FormatSize(p.goodBytes).c_str(), FormatSize(p.badBytes).c_str(),
                 FormatSize(p.leftBytes).c_str(), DurationText(p.secondsLeft).c_str(), terminal_ ? " " : "\n");
    lineOpen_ = terminal_;
    lastDraw_ = now;
}

void ConsoleListener::readErrors(std::uint64_t sectors)
{
    // Only stored, like the picture count; shown at the next drawing.
    errors_ = sectors;
}

void ConsoleListener::mediaProgress(const MediaCheckFigures& figures)
{
    figures_ = figures;
    sector_ = figures.sector;
    percent_ = figures.percent;
    draw(figures.percent == 100);
}

void ConsoleListener::MediaCheckCanceled()
{
    finishLine();
    std::cerr << "Stopped.\n";
}

void ConsoleListener::draw(bool force)
{
    auto now = std::chrono::steady_clock::now();
    if (media_) {
        // On a terminal, throttled by time; in a log, one line per tenth: with 37 last logged, 42
        // prints (tenths 3 and 4), while 45 against 42 is skipped.
        if (terminal_ ? (!force && now - lastDraw_ < std::chrono::milliseconds(100))
                      : (!force && percent_ / 10 == lastLoggedPercent_ / 10))
            return;
        lastLoggedPercent_ = percent_;
        std::fprintf(stderr, "%ssector %llu of %llu  %3d %%  empty %llu  with data %llu  used %s  unreadable %llu %s",
                     terminal_ ? "\r" : "", static_cast<unsigned long long>(sector_),
                     static_cast<unsigned long long>(total_), percent_,
                     static_cast<unsigned long long>(figures_.emptySectors),
                     static_cast<unsigned long long>(figures_.dataSectors), figures_.usedShare.c_str(),
                     static_cast<unsigned long long>(errors_), terminal_ ? "" : "\n");
        lineOpen_ = terminal_;
        lastDraw_ = now;
        return;
    }
    if (terminal_) {
        // Unlike drawRepair, this line only returns the cursor and ends with a space to cover
        // shorter leftovers.
        if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) return;
        std::fprintf(stderr, "\rsector %llu of %llu  %3d %%  pictures %llu  unreadable sectors %llu ",
                     static_cast<unsigned long long>(sector_), static_cast<unsigned long long>(total_), percent_,
                     static_cast<unsigned long long>(found_), static_cast<unsigned long long>(errors_));
        lineOpen_ = true;
    } else {
        // Not a terminal (a log or a pipe): one line per tenth of the way.
        if (!force && percent_ / 10 == lastLoggedPercent_ / 10) return;
        lastLoggedPercent_ = percent_;
        std::fprintf(stderr, "sector %llu of %llu  %d %%  pictures %llu  unreadable sectors %llu\n",
                     static_cast<unsigned long long>(sector_), static_cast<unsigned long long>(total_), percent_,
                     static_cast<unsigned long long>(found_), static_cast<unsigned long long>(errors_));
    }
    lastDraw_ = now;
}

// Ends an open progress line so that the message after it starts on a line of its own.
void ConsoleListener::finishLine()
{
    if (lineOpen_) std::fputc('\n', stderr);
    lineOpen_ = false;
}

bool ConsoleListener::confirm(SearchQuestion question)
{
    switch (question) {
        case SearchQuestion::NtfsFastUnavailable:
            return ask(
                "The fast search is not available for NTFS.\n"
                "OK goes on with the intensive search (sector by sector); Cancel stops here.");
        case SearchQuestion::TooDamaged:
            return ask(
                "The source is too damaged for the fast search: no FAT or exFAT volume is recognised on it.\n"
                "OK goes on with the intensive search (sector by sector); Cancel stops here.");
    }
    // A question not handled above is answered Cancel.
    return false;
}

bool ConsoleListener::ask(const std::string& question)
{
    finishLine();
    std::cerr << question << "\n";
    // --yes wins over everything, and --no or a stdin that is not a terminal cancels without
    // reading input, so unattended runs never block here.
    if (answer_ == Answer::Yes) {
        std::cerr << "-> OK (--yes)\n";
        return true;
    }
    if (answer_ == Answer::No || ::isatty(STDIN_FILENO) == 0) {
        std::cerr << "-> Cancel" << (answer_ == Answer::No ? " (--no)" : " (no terminal to ask; pass --yes to go on)")
                  << "\n";
        return false;
    }
    // An ExitOnInterrupt lives for as long as the prompt waits for its reply.
    ExitOnInterrupt interrupt;
    std::cerr << "[O]K or [C]ancel? ";
    std::string reply;
    std::getline(std::cin, reply);
    // A reply starting with o or y, in either case, means OK; an empty line or end of input means
    // Cancel.
    return !reply.empty() && (reply[0] == 'o' || reply[0] == 'O' || reply[0] == 'y' || reply[0] == 'Y');
}

void ConsoleListener::inform(SearchNotice notice)
{
    // The progress line is closed even for a notice that prints nothing.
    finishLine();
    switch (notice) {
        case SearchNotice::NoFilesFound:
            std::cerr << "The fast search found no files on the source; the intensive search follows.\n";
            return;
    }
}

void ConsoleListener::RecoCanceled()
{
    finishLine();
    std::cerr << "Stopped.\n";
}

void PostCheckReport::noValidDir()
{
    folderMissing = true;
    std::error_code ec;
    // The error_code overload does not throw; if the check itself fails, the folder is reported as
    // not existing.
    if (std::filesystem::exists(folder_, ec))
        std::cout << "Post-check: " << folder_ << " is not a folder; nothing was checked.\n";
    else
        std::cout << "Post-check: the folder " << folder_ << " does not exist; nothing was checked.\n";
}

void PostCheckReport::folderNotReadable(const std::string& reason)
{
    folderMissing = true;
    std::cout << "Post-check: the folder " << folder_ << " cannot be read (" << reason << "); nothing was checked.\n";
}

void PostCheckReport::PostCheckCanceled(std::size_t checked, std::size_t left)
{
    stopped = true;
    std::cout << "Post-check stopped: " << checked << " file(s) checked, " << left
              << " left unchecked at their full length.\n";
}

void PostCheckReport::noFilesFound()
{
    std::cout << "Post-check: no ." << ext_ << " files to check in " << folder_ << ".\n";
}

void PostCheckReport::couldNotOpenFile(bool forReading, const std::string& fileName)
{
    // failures counts files left as they were because they could not be opened, read or cut.
    ++failures;
    std::cout << "Post-check: " << fileName << ": cannot be opened for " << (forReading ? "reading" : "cutting")
              << "; left as it was.\n";
}

void PostCheckReport::couldNotReadFile(const std::string& fileName)
{
    ++failures;
    std::cout << "Post-check: " << fileName << ": cannot be read; left as it was.\n";
}

void PostCheckReport::couldNotWriteFile(const std::string& fileName)
{
    ++failures;
    std::cout << "Post-check: " << fileName << ": could not be cut; left as it was.\n";
}

void PostCheckReport::endStringNotFound(const std::string& fileName)
{
    // withoutMarker counts both kinds of missing end: here and in mainImageEndNotFound.
    ++withoutMarker;
    std::cout << "Post-check: " << fileName << ": no end marker found; left as it was.\n";
}

void PostCheckReport::mainImageEndNotFound(const std::string& fileName)
{
    ++withoutMarker;
    std::cout << "Post-check: " << fileName
              << ": the main picture has no end marker (it may have lost its end); left as found.\n";
}

void PostCheckReport::shortened(const std::string& fileName, std::uint64_t oldSize, std::uint64_t newSize)
{
    // cut counts only files that were actually shortened.
    ++cut;
    std::cout << "Post-check: " << fileName << ": cut from " << oldSize << " to " << newSize << " bytes.\n";
}

}  // namespace recovery::cli
