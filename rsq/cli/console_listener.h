#pragma once
// The command line's side of a search: a one-line progress display on stderr and
// the engine's questions answered by a flag or asked on the terminal.

#include "search_listener.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace recovery::cli {

enum class Answer { Ask, Yes, No };

class ConsoleListener : public SearchListener {
public:
    explicit ConsoleListener(Answer answer);

    void totalSectors(std::uint64_t sectors) override;
    void progress(std::uint64_t sector, int percent) override;
    void picturesFound(std::uint64_t count) override;
    void readErrors(std::uint64_t sectors) override;
    bool confirm(const std::string& title, const std::string& text) override;
    void inform(const std::string& title, const std::string& text) override;
    void RecoCanceled() override;

    // Ends the progress line so that later output starts on a fresh line.
    void finishLine();

private:
    void draw(bool force);

    Answer answer_;
    bool terminal_;
    std::uint64_t total_ = 0, sector_ = 0, found_ = 0, errors_ = 0;
    int percent_ = 0, lastLoggedPercent_ = -1;
    bool lineOpen_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace recovery::cli
