// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/filesystems/fat_entry_decoding.h"

#include "rsq/engine/common/byte_order.h"
#include "rsq/engine/filesystems/fat_entries.h"
#include "rsq/engine/filesystems/utf16_names.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <string_view>

namespace recovery {
namespace fat {
namespace {

// A character a short name can hold: upper-case letters, digits, the allowed
// punctuation, the padding space and the bytes of a code page.
constexpr std::array<bool, 256> kShortNameCharacters = [] {
    std::array<bool, 256> table{};
    for (int c = 0x80; c < 0x100; ++c) table[static_cast<std::size_t>(c)] = true;
    for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
    for (char c : std::string_view(" !#$%&'()-@^_`{}~")) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool ShortNameCharacter(std::uint8_t c)
{
    return kShortNameCharacters[c];
}

}  // namespace

std::uint8_t ShortNameChecksum(const std::uint8_t* name)
{
    std::uint8_t sum = 0;
    for (int i = 0; i < 11; ++i) sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + name[i]);
    return sum;
}

// The 13 UTF-16 units of a long-name entry, in their three places.
void LongNameUnits(const std::uint8_t* entry, std::vector<std::uint16_t>& out, bool& ended)
{
    static constexpr int kPlaces[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (int at : kPlaces) {
        if (ended) return;
        auto unit = static_cast<std::uint16_t>(Le16(entry + at));
        if (unit == 0) {
            ended = true;
            return;
        }
        out.push_back(unit);
    }
}

bool EndsName(const std::uint8_t* entry)
{
    std::vector<std::uint16_t> units;
    bool ended = false;
    LongNameUnits(entry, units, ended);
    return ended;
}

// The short name as text: base and extension without their padding, in lower
// case where the entry's flags say so. Bytes outside ASCII (a code page this
// reader does not know) become '_'.
std::string ShortName(const std::uint8_t* entry, std::uint8_t firstByte)
{
    auto text = [&](int from, int to, bool lower) {
        std::string s;
        for (int i = from; i < to; ++i) {
            std::uint8_t c = i == 0 ? firstByte : entry[i];
            if (i == 0 && c == 0x05) c = kDeletedMark;  // a name really beginning with 0xE5
            char ch = c < 0x20 || c >= 0x7F ? '_' : static_cast<char>(c);
            if (lower && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            s += ch;
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    std::string base = text(0, 8, (entry[12] & 0x08) != 0);
    std::string ext = text(8, 11, (entry[12] & 0x10) != 0);
    return ext.empty() ? base : base + "." + ext;
}

// FAT keeps the time as the camera's clock showed it, with no time zone. It is
// taken as local time on this computer (mktime with daylight saving left to the
// C library), so a listing here shows the same date and clock time the card
// recorded. Two-second steps; an impossible date gives no time.
std::optional<std::int64_t> FatTime(std::uint32_t date, std::uint32_t time)
{
    if (date == 0) return std::nullopt;
    std::tm tm{};
    tm.tm_year = static_cast<int>(1980 + (date >> 9)) - 1900;
    tm.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>(date & 0x1F);
    tm.tm_hour = static_cast<int>(time >> 11);
    tm.tm_min = static_cast<int>((time >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>((time & 0x1F) * 2);
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday == 0 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59)
        return std::nullopt;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

// A live name's parts carry their numbers (1 next to the short entry, the last
// one marked) and the short name's checksum; a deleted name's numbers are
// overwritten, and its checksum gives back the first character of the short
// name the deletion overwrote. The name's parts are those right before the short
// entry with the same checksum.
std::string LongName(const std::uint8_t* shortEntry, const std::vector<const std::uint8_t*>& parts,
                     std::uint8_t& firstByte)
{
    if (parts.empty()) return {};
    const std::uint8_t sum = parts.back()[13];
    std::size_t from = parts.size();
    while (from > 0 && parts[from - 1][13] == sum && parts[from - 1][12] == 0 && Le16(parts[from - 1] + 26) == 0)
        --from;
    bool sound = from < parts.size();
    if (shortEntry[0] == kDeletedMark) {
        std::uint8_t name[11];
        std::copy(shortEntry, shortEntry + 11, name);
        for (int c = 0; c < 256; ++c) {
            name[0] = static_cast<std::uint8_t>(c);
            if (ShortNameChecksum(name) == sum) {
                firstByte = static_cast<std::uint8_t>(c);
                break;
            }
        }
    } else {
        sound = sound && from == 0 && ShortNameChecksum(shortEntry) == sum;
        for (std::size_t i = 0; sound && i < parts.size(); ++i) {
            std::uint8_t expected = static_cast<std::uint8_t>(parts.size() - i);
            if ((parts[i][0] & 0x1F) != expected || ((parts[i][0] & 0x40) != 0) != (i == 0)) sound = false;
        }
    }
    if (!sound) return {};
    std::vector<std::uint16_t> units;
    bool ended = false;
    for (std::size_t i = parts.size(); i-- > from;) LongNameUnits(parts[i], units, ended);
    return Utf16ToUtf8(units);
}

bool BeginsDirectory(const std::uint8_t* bytes, std::uint64_t cluster, bool fat32)
{
    if (std::string_view(reinterpret_cast<const char*>(bytes), 11) != ".          ") return false;
    if ((bytes[11] & kDirectoryAttribute) == 0) return false;
    std::uint64_t self = Le16(bytes + 26) | (fat32 ? static_cast<std::uint64_t>(Le16(bytes + 20)) << 16 : 0);
    return self == cluster;
}

}  // namespace fat

bool LooksLikeDirectoryEntries(const std::uint8_t* bytes, std::size_t length)
{
    if (length < 32 || bytes[0] == 0) return false;
    for (std::size_t at = 0; at + 32 <= length; at += 32) {
        const std::uint8_t* e = bytes + at;
        if (e[0] == 0) return true;
        if (e[11] == fat::kLongNameAttributes) {
            std::uint8_t order = e[0] & 0xBF;
            if (e[12] != 0 || Le16(e + 26) != 0 || (e[0] != fat::kDeletedMark && (order == 0 || order > 20)))
                return false;
            continue;
        }
        if ((e[11] & 0xC0) != 0 || e[0] == ' ') return false;
        if (e[0] == '.') {
            if (at >= 64) return false;
            continue;
        }
        if (e[0] != fat::kDeletedMark && e[0] != 0x05 && !fat::ShortNameCharacter(e[0])) return false;
        for (int i = 1; i < 11; ++i)
            if (!fat::ShortNameCharacter(e[i])) return false;
    }
    return true;
}

}  // namespace recovery
