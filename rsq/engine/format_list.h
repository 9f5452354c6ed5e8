#pragma once
// The format list: which picture types exist, how their first bytes look, the
// extension of recovered files and the end marker used by the post-check; and the
// signature matching that decides where a picture begins.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace recovery {

struct FormatRecord {
    std::string name;
    std::string spare;  // never filled
    std::string ext;
    std::int16_t selectable = 0;
    std::int16_t arrlength = 0;
    std::int16_t strlength = 0;
    std::vector<std::string> string;     // index 0..arrlength; entry p is the expected byte at offset p
    std::vector<std::string> endString;  // index 0..endStringLength; the end marker, one byte per entry
    bool dummy = false;
    bool postCheck = false;
};

using FormatTable = std::vector<FormatRecord>;

struct FormatList {
    std::string FormatListVersion;
    std::string ListAppVersion;
    FormatTable records;
    // One line per record that was left out, saying why.
    std::vector<std::string> problems;
};

struct FormatListResult {
    bool ok = false;
    FormatList list;
    std::string error;
};

// The largest format-list file accepted, enciphered or plain. The shipped list
// is about 11 KB and a list of every picture type there is stays far below
// this; the bound keeps a wrong file (a device, a disk image) out of memory.
constexpr std::size_t kMaxFormatListBytes = 8u << 20;

// Reads a format-list file whole. A regular file larger than kMaxFormatListBytes
// is refused before anything is read; any other file (a device, a pipe) is read
// only until it has given more than that. On failure error says why.
bool ReadFormatListFile(const std::string& path, std::string& content, std::string& error);

// Parses the deciphered document. Records that are incomplete or unsafe are left
// out and described in problems; a document that is not well-formed fails.
FormatListResult ParseFormatList(const std::string& xml);

// Hexadecimal digits of either case to a number; nullopt for any other character.
std::optional<std::uint32_t> HexToNumber(std::string_view text);

// The names offered in the picture-type list: records whose selectable is 1.
std::vector<std::string> PictureTypeNames(const FormatTable& table);

enum class ThumbnailOption { Automatic, With, Without };

std::vector<std::string> BuildCandidateNames(const FormatTable& table, const std::string& choice,
                                             ThumbnailOption thumbnails);

// One candidate's compiled signature: the bytes of the last record of that name
// (-1 where the list gives no canonical two-digit value, which never matches) and
// the strlength of the first record of that name.
struct Signature {
    int record = -1;  // index of the first record of that name; -1: no record, never matches
    std::vector<int> bytes;
    int strlength = 0;
    int given = 0;  // positions that can match at all
};
using SignatureSet = std::vector<Signature>;

SignatureSet BuildSignatureSet(const FormatTable& table, const std::vector<std::string>& CandidateNames);

// State carried from one call of MatchSignatures to the next within a run.
struct MatchState {
    FormatRecord CurrentFormat;
    bool startFlag = false;
    int ThumbnailState = 2;
    std::uint16_t ThumbnailCounter = 0;  // only its parity matters, so wrapping is harmless
};

// Decides whether a new picture begins at the start of buffer. When matched is
// given, it tells whether any signature matched, also one the thumbnail rule
// then took for a thumbnail rather than a start.
bool MatchSignatures(const FormatTable& table, const SignatureSet& signatures,
                     const std::vector<std::string>& CandidateNames, std::span<const std::uint8_t> buffer,
                     const std::string& choice, ThumbnailOption thumbnails, MatchState& state,
                     bool* matched = nullptr);

}  // namespace recovery
