// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The format list: which picture types exist, how their first bytes look, the
// extension of recovered files and the end marker used by the post-check; and the
// signature matching that decides where a picture begins.

#include "rsq/engine/common/status.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace recovery {

struct FormatRecord {
    std::string name;
    std::string spare;            // part of the record layout, but nothing fills or reads it
    std::string ext;              // extension of the recovered files, without the dot
    std::int16_t selectable = 0;  // 1: offered in the picture-type list
    std::int16_t arrlength = 0;   // how many leading bytes the signature covers
    std::int16_t strlength = 0;   // how many of them must agree for a start to be recognised
    // As the list spells them: one entry per offset from the start of a picture
    // (arrlength + 1 entries, the last never compared), the byte expected there
    // in two uppercase hexadecimal digits, or empty where the list gives none.
    std::vector<std::string> string;
    // As the list spells it: the end marker the post-check cuts after, one byte
    // per entry in uppercase hexadecimal without a leading zero.
    std::vector<std::string> endString;
    bool dummy = false;      // a group entry ("Auto"), never searched for itself
    bool postCheck = false;  // recovered files of this type are cut after their end marker
    // The structure the type is built on, where the signature alone does not
    // tell the type: "iso" for ISO base media files, whose brands decide. Empty
    // for every other type.
    std::string family;
    // The brands of an "iso" type, four characters each (shorter ones padded
    // with spaces); a trailing '*' stands for any further characters.
    std::vector<std::string> brands;

    // The same bytes, read once when the list is loaded: one per compared offset
    // (arrlength of them), or -1 where string gives no value in the canonical
    // spelling, which never matches.
    std::vector<int> signatureBytes;
    // The end marker as bytes; empty (never found) when an entry of endString is
    // not in the canonical spelling.
    std::vector<std::uint8_t> endMarker;
};

using FormatTable = std::vector<FormatRecord>;

struct FormatList {
    std::string FormatListVersion;
    std::string ListAppVersion;
    FormatTable records;
    // One line per record that was left out, saying why.
    std::vector<std::string> problems;
};

// The largest format-list file accepted, enciphered or plain. The shipped list
// is about 11 KB and a list of every picture type there is stays far below
// this; the bound keeps a wrong file (a device, a disk image) out of memory.
constexpr std::size_t kMaxFormatListBytes = 8u << 20;

// Reads a format-list file whole. A regular file larger than kMaxFormatListBytes
// is refused before anything is read; any other file (a device, a pipe) is read
// only until it has given more than that.
Result<std::string> ReadFormatListFile(const std::string& path);

// Parses the deciphered document. Records that are incomplete or unsafe are left
// out and described in problems; a document that is not well-formed fails.
Result<FormatList> ParseFormatList(const std::string& xml);

// Hexadecimal digits of either case to a number; nullopt for any other character.
std::optional<std::uint32_t> HexToNumber(std::string_view text);

// A signature entry's byte: exactly two uppercase hexadecimal digits ("FF",
// "0A"); -1 for any other spelling, which never matches.
int SignatureByteValue(std::string_view entry);

// An end marker's bytes from its entries, each in uppercase hexadecimal without a
// leading zero ("FF", "D9", "A", "0"); empty when any entry is spelt otherwise.
std::vector<std::uint8_t> EndMarkerBytes(const std::vector<std::string>& entries);

// The end-marker spelling of a byte: 0xD9 gives "D9", 0x0A gives "A".
std::string EndMarkerEntry(std::uint8_t byte);

// The names offered in the picture-type list: records whose selectable is 1.
std::vector<std::string> PictureTypeNames(const FormatTable& table);

enum class ThumbnailOption { Automatic, With, Without };

std::vector<std::string> BuildCandidateNames(const FormatTable& table, const std::string& choice,
                                             ThumbnailOption thumbnails);

// One candidate's signature: the signatureBytes of the last record of that name
// and the strlength of the first record of that name.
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
    FormatRecord CurrentFormat;  // the type last recognised, else the one the user chose
    bool startFlag = false;      // the last unit matched began a new picture
    // The automatic thumbnail rule: 0 after a start with EXIF data, when a plain
    // JPEG start is taken for its thumbnail; 1 after a plain start taken as a
    // picture; 2 at the beginning of a run and after an EXIF match alone.
    int ThumbnailState = 2;
    // JPEG starts counted when every second one is a thumbnail; only its parity
    // matters, so wrapping is harmless.
    std::uint16_t ThumbnailCounter = 0;
};

// Decides whether a new picture begins at the start of buffer. When matched is
// given, it tells whether any signature matched, also one the thumbnail rule
// then took for a thumbnail rather than a start.
bool MatchSignatures(const FormatTable& table, const SignatureSet& signatures,
                     const std::vector<std::string>& CandidateNames, std::span<const std::uint8_t> buffer,
                     const std::string& choice, ThumbnailOption thumbnails, MatchState& state, bool* matched = nullptr);

}  // namespace recovery
