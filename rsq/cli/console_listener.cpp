#include "console_listener.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace recovery::cli {

ConsoleListener::ConsoleListener(Answer answer) : answer_(answer), terminal_(::isatty(STDERR_FILENO) != 0) {}

void ConsoleListener::totalSectors(std::uint64_t sectors) {
    total_ = sectors;
    draw(true);
}

void ConsoleListener::progress(std::uint64_t sector, int percent) {
    sector_ = sector;
    percent_ = percent;
    draw(percent == 100);
}

void ConsoleListener::picturesFound(std::uint64_t count) { found_ = count; }
void ConsoleListener::readErrors(std::uint64_t sectors) { errors_ = sectors; }

void ConsoleListener::draw(bool force) {
    auto now = std::chrono::steady_clock::now();
    if (terminal_) {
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

void ConsoleListener::finishLine() {
    if (lineOpen_) std::fputc('\n', stderr);
    lineOpen_ = false;
}

bool ConsoleListener::confirm(const std::string&, const std::string& text) {
    finishLine();
    std::cerr << text << "\n";
    if (answer_ == Answer::Yes) {
        std::cerr << "-> OK (--yes)\n";
        return true;
    }
    if (answer_ == Answer::No || ::isatty(STDIN_FILENO) == 0) {
        std::cerr << "-> Cancel" << (answer_ == Answer::No ? " (--no)" : " (no terminal to ask; pass --yes to go on)")
                  << "\n";
        return false;
    }
    std::cerr << "[O]K or [C]ancel? ";
    std::string reply;
    std::getline(std::cin, reply);
    return !reply.empty() && (reply[0] == 'o' || reply[0] == 'O' || reply[0] == 'y' || reply[0] == 'Y');
}

void ConsoleListener::inform(const std::string&, const std::string& text) {
    finishLine();
    std::cerr << text << "\n";
}

void ConsoleListener::RecoCanceled() {
    finishLine();
    std::cerr << "Stopped.\n";
}

}  // namespace recovery::cli
