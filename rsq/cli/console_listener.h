// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line's side of a search: a one-line progress display on stderr and
// the engine's questions answered by a flag or asked on the terminal.

#include "rsq/engine/search/post_check.h"
#include "rsq/engine/search/search_listener.h"
#include "rsq/engine/source/media_check.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace recovery::cli {

enum class Answer { Ask, Yes, No };

class ConsoleListener : public SearchListener, public MediaCheckListener {
public:
    // mediaCheck: the progress line shows the media-check figures instead of the search's.
    explicit ConsoleListener(Answer answer, bool mediaCheck = false);

    void totalSectors(std::uint64_t sectors) override;
    void progress(std::uint64_t sector, int percent) override;
    void picturesFound(std::uint64_t count) override;
    void repairProgress(std::uint64_t done, std::uint64_t total, int percent) override;
    void readErrors(std::uint64_t sectors) override;
    void mappingSource(const RescueProgress& progress) override;
    bool confirm(SearchQuestion question) override;
    void inform(SearchNotice notice) override;
    void RecoCanceled() override;
    void mediaProgress(const MediaCheckFigures& figures) override;
    void MediaCheckCanceled() override;

    // Ends the progress line so that later output starts on a fresh line.
    void finishLine();
    // Prints question and takes the answer from the flag or the terminal; true for OK.
    bool ask(const std::string& question);

private:
    void draw(bool force);
    void drawRepair(bool force);

    Answer answer_;
    bool terminal_;
    std::uint64_t total_ = 0, sector_ = 0, found_ = 0, errors_ = 0;
    int percent_ = 0, lastLoggedPercent_ = -1;
    bool lineOpen_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
    bool media_ = false;
    std::uint64_t repaired_ = 0, toRepair_ = 0;  // broken pictures tried and to try after the pass
    int repairPercent_ = 0;
    MediaCheckFigures figures_;
};

// Prints the post-check's report, one line per file it concerns, on stdout.
class PostCheckReport : public PostCheckListener {
public:
    explicit PostCheckReport(std::string folder, std::string ext) : folder_(std::move(folder)), ext_(std::move(ext)) {}
    void noValidDir() override;
    void noFilesFound() override;
    void folderNotReadable(const std::string& reason) override;
    void couldNotOpenFile(bool forReading, const std::string& fileName) override;
    void couldNotReadFile(const std::string& fileName) override;
    void couldNotWriteFile(const std::string& fileName) override;
    void endStringNotFound(const std::string& fileName) override;
    void mainImageEndNotFound(const std::string& fileName) override;
    void shortened(const std::string& fileName, std::uint64_t oldSize, std::uint64_t newSize) override;
    void PostCheckCanceled(std::size_t checked, std::size_t left) override;

    int failures = 0;  // files that could not be checked
    int cut = 0;
    int withoutMarker = 0;
    bool folderMissing = false;  // missing, not a folder or not readable
    bool stopped = false;

private:
    std::string folder_, ext_;
};

}  // namespace recovery::cli
