// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/pictures/raw_kind.h"

#include "rsq/engine/common/byte_order.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>

namespace recovery {
namespace {

// Only these three tag numbers are looked at. kMostDirectoryEntries caps the entry count, so a
// garbage count fails at once instead of scanning far past the directory.
constexpr std::uint16_t kMakeTag = 0x010F;
constexpr std::uint16_t kModelTag = 0x0110;
constexpr std::uint16_t kDngVersionTag = 0xC612;
constexpr std::uint16_t kAsciiType = 2;
constexpr std::size_t kMostDirectoryEntries = 1000;

// The parts of the first directory that choose the extension. Make and model stay empty when their
// entry is missing or cannot be read.
struct FirstDirectory {
    std::string make, model;
    bool dngVersion = false;
};

class TiffHead {
public:
    // The first byte 'I' selects little-endian and anything else big-endian. ReadFirstDirectory
    // checks for "II" or "MM" and at least 8 bytes before building one.
    explicit TiffHead(std::span<const std::uint8_t> bytes) : bytes_(bytes), little_(bytes[0] == 'I') {}

    // Written as a subtraction so that at + len cannot wrap around: at = 2^64-1 with len = 2 fails
    // instead of passing.
    bool has(std::uint64_t at, std::uint64_t len) const { return at <= bytes_.size() && len <= bytes_.size() - at; }
    // u16 and u32 do no bounds check, so callers test has() first.
    std::uint32_t u16(std::uint64_t at) const
    {
        const std::uint8_t* p = bytes_.data() + at;
        return little_ ? Le16(p) : Be16(p);
    }
    std::uint32_t u32(std::uint64_t at) const
    {
        const std::uint8_t* p = bytes_.data() + at;
        return little_ ? Le32(p) : Be32(p);
    }
    // An ASCII value up to its first NUL, without trailing spaces.
    std::optional<std::string> ascii(std::uint64_t entry) const
    {
        // An entry is 12 bytes: tag, type, count, then the value or its offset. Up to 4 bytes sit
        // inline at entry + 8; "Canon\0" (count 6) is read from the offset stored there.
        const std::uint32_t type = u16(entry + 2), count = u32(entry + 4);
        if (type != kAsciiType || count == 0) return std::nullopt;
        const std::uint64_t at = count <= 4 ? entry + 8 : u32(entry + 8);
        if (!has(at, count)) return std::nullopt;
        std::string_view text(reinterpret_cast<const char*>(bytes_.data() + at), count);
        // Without a NUL, find gives npos and the whole count is kept.
        text = text.substr(0, text.find('\0'));
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        return std::string(text);
    }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    std::span<const std::uint8_t> bytes_;
    bool little_;
};

// The 16-bit mark at byte 2 is not checked, so TIFF raws that put their own mark there are read
// too.
std::optional<FirstDirectory> ReadFirstDirectory(std::span<const std::uint8_t> head)
{
    if (head.size() < 8 || (head[0] != 'I' && head[0] != 'M') || head[1] != head[0]) return std::nullopt;
    const TiffHead tiff(head);
    const std::uint64_t at = tiff.u32(4);
    if (!tiff.has(at, 2)) return std::nullopt;
    const std::uint64_t entries = tiff.u16(at);
    // With entries at most 1000, 12 * entries cannot overflow. An empty directory, or one reaching
    // past the head, gives no result.
    if (entries == 0 || entries > kMostDirectoryEntries || !tiff.has(at + 2, 12 * entries)) return std::nullopt;
    FirstDirectory dir;
    for (std::uint64_t k = 0; k < entries; ++k) {
        const std::uint64_t entry = at + 2 + 12 * k;
        switch (tiff.u16(entry)) {
            case kMakeTag:
                // A Make that is not ASCII or lies out of range becomes empty, which matches no
                // maker below.
                dir.make = tiff.ascii(entry).value_or("");
                break;
            case kModelTag:
                dir.model = tiff.ascii(entry).value_or("");
                break;
            case kDngVersionTag:
                dir.dngVersion = true;
                break;
            default:
                break;
        }
    }
    return dir;
}

// The casts to unsigned char keep std::tolower defined for bytes above 127.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// The extension a maker's raw files carry, from Make and Model.
std::string MakerExtension(const FirstDirectory& dir, std::span<const std::uint8_t> head)
{
    const std::string& make = dir.make;
    const std::string& model = dir.model;
    // The order of the tests matters. A RICOH make counts only with a PENTAX model, and every
    // maker name is tested before the Panasonic and Canon header tests.
    if (StartsWithNoCase(make, "NIKON")) return StartsWithNoCase(model, "COOLPIX") ? "nrw" : "nef";
    if (StartsWithNoCase(make, "SONY")) return model == "DSC-R1" ? "sr2" : "arw";
    if (StartsWithNoCase(make, "PENTAX")) return "pef";
    if (StartsWithNoCase(make, "RICOH") && StartsWithNoCase(model, "PENTAX")) return "pef";
    if (StartsWithNoCase(make, "SAMSUNG")) return "srw";
    if (StartsWithNoCase(make, "Phase One")) return "iiq";
    if (StartsWithNoCase(make, "Leaf")) return "mos";
    if (StartsWithNoCase(make, "Hasselblad")) return "3fr";
    if (StartsWithNoCase(make, "SEIKO EPSON")) return "erf";
    if (StartsWithNoCase(make, "Mamiya")) return "mef";
    if (StartsWithNoCase(make, "OLYMPUS") || StartsWithNoCase(make, "OM Digital")) return "orf";
    // Bytes 2 and 3 being 'U' then 0 is the Panasonic 0x55 mark in little-endian order. A LEICA
    // make under that mark gives "rwl".
    const bool panasonicHeader = head.size() >= 4 && head[2] == 'U' && head[3] == 0;
    if (panasonicHeader) return StartsWithNoCase(make, "LEICA") ? "rwl" : "rw2";
    // Canon's TIFF raws carry "CR" and version 2 after the header.
    const bool canonHeader = head.size() >= 11 && head[8] == 'C' && head[9] == 'R' && head[10] == 2;
    // Both the Canon make and the header mark are required. A Canon file without the mark gets no
    // extension.
    if (StartsWithNoCase(make, "Canon") && canonHeader) return "cr2";
    return {};
}

}  // namespace

std::string RawExtension(std::span<const std::uint8_t> head)
{
    // Offsets beyond the first kRawKindBytes count as out of range.
    head = head.first(std::min(head.size(), kRawKindBytes));
    std::optional<FirstDirectory> dir = ReadFirstDirectory(head);
    if (!dir) return {};
    // A DNGVersion tag wins over any make, so a DNG written by a Nikon camera gets "dng".
    if (dir->dngVersion) return "dng";
    return MakerExtension(*dir, head);
}

}  // namespace recovery
