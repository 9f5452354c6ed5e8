// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/source/rescue_map_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace recovery {

namespace {

// At least eight uppercase hex digits after 0x: 4096 becomes 0x00001000.
std::string Hex(std::uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%08" PRIX64, value);
    return text;
}

// Base 0 accepts decimal, 0x hex and leading-zero octal. A sign is refused because strtoull would
// negate after a minus. The whole word must be consumed, and ERANGE rejects values that overflow.
bool ParseNumber(const std::string& word, std::uint64_t& value)
{
    if (word.empty() || word[0] == '-' || word[0] == '+') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(word.c_str(), &end, 0);
    if (errno != 0 || end != word.c_str() + word.size()) return false;
    value = parsed;
    return true;
}

bool IsAreaState(const std::string& word)
{
    return word.size() == 1 && std::strchr("?*/-+", word[0]) != nullptr;
}

bool IsPhase(const std::string& word)
{
    return word.size() == 1 && std::strchr("?*/-FG+", word[0]) != nullptr;
}

// Splits on any whitespace, so columns may be separated by any number of spaces or tabs.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

Status LineError(int number, const std::string& why)
{
    return Status::Failure("Map file line " + std::to_string(number) + ": " + why);
}

}  // namespace

std::string FormatRescueMap(const RescueMap& map)
{
    // Lines beginning with # are skipped by ParseRescueMap, so these header lines read back as
    // nothing.
    std::string text = "# Map of a copy made by rsq-cli image\n# current_pos  current_status\n";
    text += Hex(map.position) + "     " + static_cast<char>(map.phase) + "\n";
    text += "#      pos        size  status\n";
    for (const auto& area : map.areas())
        text += Hex(area.start) + "  " + Hex(area.size) + "  " + static_cast<char>(area.state) + "\n";
    return text;
}

Result<RescueMap> ParseRescueMap(const std::string& text, std::uint64_t sourceSize)
{
    // The map starts all untried; if the area lines stop short of sourceSize, the rest stays
    // untried.
    RescueMap map(sourceSize);
    bool havePosition = false;
    std::uint64_t next = 0;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::vector<std::string> words = Words(line);
        // Blank lines and # comments are skipped anywhere; words[0] is never empty, so indexing it
        // is sound.
        if (words.empty() || words[0][0] == '#') continue;
        if (!havePosition) {
            // The position line; newer files add the number of the pass.
            std::uint64_t pass = 0;
            // The optional third word is checked as a number and then discarded.
            if (words.size() < 2 || words.size() > 3 || !ParseNumber(words[0], map.position) || !IsPhase(words[1]) ||
                (words.size() == 3 && !ParseNumber(words[2], pass)))
                return LineError(number, "expected the current position and status, found \"" + line + "\"");
            map.phase = static_cast<CopyPhase>(words[1][0]);
            havePosition = true;
            continue;
        }
        std::uint64_t start = 0, size = 0;
        if (words.size() != 3 || !ParseNumber(words[0], start) || !ParseNumber(words[1], size) ||
            !IsAreaState(words[2]))
            return LineError(number, "expected start, size and status of an area, found \"" + line + "\"");
        // Areas must start at 0 and each begin where the one before ended: no gaps, no overlaps.
        if (start != next)
            return LineError(
                number, "the area at " + Hex(start) + " does not follow the one before, which ends at " + Hex(next));
        if (size == 0) return LineError(number, "the area at " + Hex(start) + " is empty");
        // Written as two comparisons so start + size cannot overflow: with a 1000-byte source,
        // start 900 and size 200 fail because 900 > 800.
        if (size > sourceSize || start > sourceSize - size)
            return LineError(number, "the area at " + Hex(start) + " of " + Hex(size) +
                                         " bytes ends past the end of the source (" + Hex(sourceSize) + " bytes)");
        // Because areas arrive in order from 0, each mark only overwrites untried bytes at the
        // front of the map.
        map.mark(start, size, static_cast<AreaState>(words[2][0]));
        next = start + size;
    }
    if (!havePosition) return Status::Failure("The map file holds no current position line: not a map file");
    // A position past the end is clamped rather than rejected.
    if (map.position > sourceSize) map.position = sourceSize;
    return map;
}

Result<RescueMap> ReadRescueMap(const std::string& path, std::uint64_t sourceSize)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status::Failure("Cannot read the map file " + path + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    // bad() separates a read error from merely reaching the end of the file.
    if (in.bad()) return Status::Failure("Cannot read the map file " + path);
    Result<RescueMap> map = ParseRescueMap(text.str(), sourceSize);
    if (!map) return Status::Failure(path + ": " + map.error());
    return map;
}

Status WriteRescueMap(const std::string& path, const RescueMap& map)
{
    // The text goes to a temporary file that is renamed over path, so a reader finds either the
    // previous map or the new one whole.
    const std::string temporary = path + ".part";
    const std::string text = FormatRescueMap(map);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Status::Failure("Cannot write the map file " + temporary + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write returning 0 ends the loop; the short count then makes written false.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Saved before fsync and close, which may change errno.
    const int writeErrno = errno;
    // fsync puts the contents on disk before the rename makes path point to them.
    const bool written = done == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // When writing succeeded, the failure came from rename and errno is its error; otherwise
        // the error saved after writing is reported.
        const int why = written ? errno : writeErrno;
        ::unlink(temporary.c_str());
        return Status::Failure("Cannot write the map file " + path + ": " + std::strerror(why));
    }
    return Status();
}

}  // namespace recovery
