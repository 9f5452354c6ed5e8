// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/formats/format_list.h"

#include "rsq/engine/common/trim.h"
#include "rsq/engine/formats/iso_brands.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <pugixml.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace recovery {
namespace {

// Turns the deciphered XML into format records and uses them to decide, buffer by buffer, whether
// a picture starts. ParseFormatList reads each format element through readRecord and readFamily,
// keeps the usable ones and notes why the others were left out; while reading, each record's spelt
// signature and end marker are converted once into signatureBytes and endMarker. A run then calls
// BuildCandidateNames for the user's choice, BuildSignatureSet on those names, and MatchSignatures
// on every buffer with one MatchState, which carries the last recognised type and the thumbnail
// counters from call to call. ReadFormatListFile supplies the file text under a size bound.
constexpr int kMaxSignatureLength = 512;  // a signature is compared within one sector

// The value of one hexadecimal digit, -1 for any other character. The list's
// spellings are uppercase; lowercase letters count only where lowerToo is set.
int hexDigit(char c, bool lowerToo)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (lowerToo && c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// An end-marker entry's byte: one or two uppercase digits, no leading zero.
std::optional<std::uint8_t> endMarkerByte(std::string_view entry)
{
    // "0" and "A" are accepted, "0A" is not, so each byte has exactly one spelling; anything over
    // two characters is refused before it can exceed a byte.
    if (entry.empty() || entry.size() > 2 || (entry.size() == 2 && entry[0] == '0')) return std::nullopt;
    int value = 0;
    for (char c : entry) {
        int digit = hexDigit(c, false);
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
    }
    return static_cast<std::uint8_t>(value);
}

std::optional<long> parseInteger(const std::string& s)
{
    long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // std::from_chars accepts no leading '+' or spaces and the whole text must be consumed, so "12
    // " or "+3" fail; values outside long fail with an error code.
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::optional<std::int16_t> parseShort(const std::string& s)
{
    auto v = parseInteger(s);
    if (!v || *v < std::numeric_limits<std::int16_t>::min() || *v > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(*v);
}

std::optional<bool> parseBoolean(const std::string& s)
{
    std::string lower;
    // "TRUE" and "False" count as Booleans; anything else falls back to an integer, where any
    // nonzero value is true and "2" gives true.
    for (char c : s) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "true") return true;
    if (lower == "false") return false;
    if (auto v = parseInteger(s)) return *v != 0;
    return std::nullopt;
}

bool safeExtension(const std::string& ext)
{
    // Only 1 to 8 ASCII letters or digits, so an extension can add no dot, slash or other path
    // character to a recovered file's name.
    if (ext.empty() || ext.size() > 8) return false;
    return std::all_of(ext.begin(), ext.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// The optional structure family and its brands.
std::string readFamily(const pugi::xml_node& node, FormatRecord& r)
{
    r.family = Trim(node.child("family").child_value());
    if (r.family.empty()) return {};
    if (r.family != "iso") return "the structure family \"" + r.family + "\" is not known";
    std::string text = node.child("brands").child_value();
    for (std::size_t at = 0; at < text.size();) {
        std::size_t from = text.find_first_not_of(" \t\r\n", at);
        if (from == std::string::npos) break;
        // find_first_of gives npos after the last brand; the min makes to the text's end so substr
        // and the next iteration stay in range.
        std::size_t to = std::min(text.find_first_of(" \t\r\n", from), text.size());
        std::string brand = text.substr(from, to - from);
        // brand is never empty here, because from points at a non-space character, so back() is
        // valid.
        const bool prefix = brand.back() == '*';
        // A prefix brand may have up to 4 characters before its '*'; a lone "*" is refused, so a
        // prefix always fixes at least one character.
        if (brand.size() - (prefix ? 1 : 0) > 4 || (prefix && brand.size() == 1))
            return "a brand is longer than 4 characters";
        // Exact brands are padded with spaces to four characters ("mp4" becomes "mp4 "); prefix
        // brands keep their '*' and are not padded.
        if (!prefix) brand.resize(4, ' ');
        r.brands.push_back(brand);
        at = to;
    }
    if (r.brands.empty()) return "an iso type names no brand";
    return {};
}

// Reads one format element; returns an empty text on success or why it is unusable.
std::string readRecord(const pugi::xml_node& node, FormatRecord& r)
{
    // True when the element exists, even if empty; the caller checks required values separately,
    // as name is for emptiness.
    auto child = [&](const char* name, std::string& out) {
        pugi::xml_node c = node.child(name);
        if (!c) return false;
        out = Trim(c.child_value());
        return true;
    };
    std::string dummyText, arrlengthText, strlengthText, selectableText, postCheckText;
    if (!child("name", r.name) || r.name.empty()) return "no name";
    if (!child("dummy", dummyText) || !child("ext", r.ext) || !child("arrlength", arrlengthText) ||
        !child("strlength", strlengthText) || !child("selectable", selectableText) ||
        !child("postCheck", postCheckText))
        return "a required element is missing";
    auto dummy = parseBoolean(dummyText), postCheck = parseBoolean(postCheckText);
    auto arrlength = parseShort(arrlengthText), strlength = parseShort(strlengthText);
    auto selectable = parseShort(selectableText);
    if (!dummy || !postCheck) return "dummy or postCheck is not a Boolean";
    if (!arrlength || !strlength || !selectable) return "a number is missing or out of range";
    if (*arrlength < 0 || *arrlength > kMaxSignatureLength) return "arrlength is out of range";
    if (!safeExtension(r.ext)) return "the extension must be 1 to 8 letters or digits";
    r.dummy = *dummy;
    r.postCheck = *postCheck;
    r.arrlength = *arrlength;
    r.strlength = *strlength;
    r.selectable = *selectable;

    // One entry per position 0 through arrlength; positions the list does not give stay empty and
    // later become -1 in signatureBytes. A repeated pos overwrites the earlier value.
    r.string.assign(static_cast<std::size_t>(r.arrlength) + 1, std::string());
    for (pugi::xpath_node xv : node.select_nodes("string/val")) {
        pugi::xml_node val = xv.node();
        auto pos = parseShort(Trim(val.attribute("pos").value()));
        // pos may equal arrlength, filling the extra last entry, which signatureBytes never
        // copies.
        if (!pos || *pos < 0 || *pos > r.arrlength) return "a signature position lies outside its array";
        r.string[static_cast<std::size_t>(*pos)] = Trim(val.child_value());
    }
    if (std::string problem = readFamily(node, r); !problem.empty()) return problem;
    r.signatureBytes.resize(static_cast<std::size_t>(r.arrlength));
    // Only the first arrlength entries become bytes, so a value at position arrlength is kept in
    // string but never compared.
    for (std::size_t p = 0; p < r.signatureBytes.size(); ++p) r.signatureBytes[p] = SignatureByteValue(r.string[p]);
    if (r.postCheck) {
        std::string endLengthText;
        if (!child("endStringLength", endLengthText)) return "endStringLength is missing";
        auto lastEndIndex = parseShort(endLengthText);  // the list gives the marker's last index, not its length
        if (!lastEndIndex || *lastEndIndex < 0) return "endStringLength is out of range";
        // endStringLength 2 gives three entries, positions 0, 1 and 2.
        r.endString.assign(static_cast<std::size_t>(*lastEndIndex) + 1, std::string());
        for (pugi::xpath_node xv : node.select_nodes("endString/val")) {
            pugi::xml_node val = xv.node();
            auto pos = parseShort(Trim(val.attribute("pos").value()));
            if (!pos || *pos < 0 || *pos > *lastEndIndex) return "an end-marker position lies outside its array";
            std::string byte = Trim(val.child_value());
            auto value = HexToNumber(byte);
            // HexToNumber accepts lowercase digits here, but EndMarkerBytes then leaves endMarker
            // empty for such an entry, so the record loads without a usable marker.
            if (byte.empty() || byte.size() > 2 || !value) return "an end-marker byte is not hexadecimal";
            r.endString[static_cast<std::size_t>(*pos)] = byte;
        }
        // Every position up to the last index must be given, since the marker is matched as one
        // contiguous byte run.
        for (const auto& b : r.endString)
            if (b.empty()) return "the end marker has a gap";
        r.endMarker = EndMarkerBytes(r.endString);
    }
    return {};
}

}  // namespace

std::optional<std::uint32_t> HexToNumber(std::string_view text)
{
    // More than 8 digits could overflow 32 bits and is refused; an empty text yields 0.
    if (text.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        int digit = hexDigit(c, true);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

int SignatureByteValue(std::string_view entry)
{
    // Only the two-character uppercase spelling gives a byte: "0A" gives 10, while "A" or "0a"
    // give -1.
    if (entry.size() != 2) return -1;
    int high = hexDigit(entry[0], false), low = hexDigit(entry[1], false);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

std::vector<std::uint8_t> EndMarkerBytes(const std::vector<std::string>& entries)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(entries.size());
    for (const std::string& entry : entries) {
        std::optional<std::uint8_t> byte = endMarkerByte(entry);
        // One bad entry empties the whole marker instead of dropping that byte, which would shift
        // the rest of the marker.
        if (!byte) return {};
        bytes.push_back(*byte);
    }
    return bytes;
}

std::string EndMarkerEntry(std::uint8_t byte)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Bytes below 16 take a single digit, so 0 gives "0" and 0x0A gives "A", matching what
    // endMarkerByte accepts.
    if (byte < 16) return std::string(1, kDigits[byte]);
    return std::string{kDigits[byte / 16], kDigits[byte % 16]};
}

Result<FormatList> ParseFormatList(const std::string& xml)
{
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed)
        return Status::Failure(std::string("the format list is not well-formed XML (") + parsed.description() +
                               " at byte " + std::to_string(parsed.offset) + ")");
    FormatList list;
    // A missing element yields an empty node whose child_value is empty, so absent versions leave
    // the strings empty rather than failing.
    list.FormatListVersion = Trim(doc.select_node("/formatlist/formatlistversion").node().child_value());
    list.ListAppVersion = Trim(doc.select_node("/formatlist/appversion").node().child_value());
    int index = 0;
    for (pugi::xpath_node x : doc.select_nodes("/formatlist/formats/format")) {
        // index counts every format element, left-out ones too, so the problem lines name
        // positions as they stand in the file.
        ++index;
        FormatRecord r;
        std::string problem = readRecord(x.node(), r);
        if (!problem.empty()) {
            list.problems.push_back("format " + std::to_string(index) + (r.name.empty() ? "" : " (" + r.name + ")") +
                                    ": " + problem + "; left out");
            continue;
        }
        list.records.push_back(std::move(r));
    }
    // A document whose every record was left out fails, taking the collected problems with it.
    if (list.records.empty()) return Status::Failure("the format list holds no usable format");
    return list;
}

std::vector<std::string> PictureTypeNames(const FormatTable& table)
{
    std::vector<std::string> names;
    for (const auto& r : table)
        if (r.selectable == 1) names.push_back(r.name);
    return names;
}

std::vector<std::string> BuildCandidateNames(const FormatTable& table, const std::string& choice,
                                             ThumbnailOption thumbnails)
{
    // "Auto" takes every non-dummy record from index 1 on; the first record is skipped whatever it
    // holds. Names appear once per record, so duplicate names repeat.
    if (choice == "Auto") {
        std::vector<std::string> names;
        for (std::size_t i = 1; i < table.size(); ++i)
            if (!table[i].dummy) names.push_back(table[i].name);
        return names;
    }
    if (choice == "JPG") {
        // Only the automatic mode searches for the EXIF start as well; decideStart needs JPG first
        // and EXIF last.
        if (thumbnails == ThumbnailOption::Automatic) return {"JPG", "EXIF"};
        return {"JPG"};
    }
    // Both TIFF byte orders and both GIF versions are candidates; decideStart accepts either the
    // first or the last.
    if (choice == "TIFF") return {"TIFF (Big Endian)", "TIFF (Little Endian)"};
    if (choice == "GIF") return {"GIF89a", "GIF87a"};
    return {choice};
}

SignatureSet BuildSignatureSet(const FormatTable& table, const std::vector<std::string>& CandidateNames)
{
    SignatureSet set(CandidateNames.size());
    for (std::size_t i = 0; i < CandidateNames.size(); ++i) {
        Signature& sig = set[i];
        for (std::size_t r = 0; r < table.size(); ++r) {
            const FormatRecord& rec = table[r];
            // Names are compared exactly; a name with no record leaves record at -1 and an empty
            // byte list.
            if (rec.name != CandidateNames[i]) continue;
            if (sig.record < 0) {
                sig.record = static_cast<int>(r);
                sig.strlength = rec.strlength;
            }
            // Among records of the same name the last one gives the bytes.
            sig.bytes = rec.signatureBytes;
        }
        // Counts positions with a real byte value; candidateMatches refuses a strlength above
        // this, because it could never be reached.
        sig.given = static_cast<int>(std::count_if(sig.bytes.begin(), sig.bytes.end(), [](int b) { return b >= 0; }));
    }
    return set;
}

namespace {

int matchingPositions(const Signature& sig, std::span<const std::uint8_t> buffer, bool stopAtMismatch)
{
    int count = 0;
    // Positions past the buffer's end are not compared, so a short buffer can only give fewer
    // matches.
    std::size_t n = std::min(sig.bytes.size(), buffer.size());
    for (std::size_t p = 0; p < n; ++p) {
        int expected = sig.bytes[p];
        if (expected < 0) continue;
        if (buffer[p] == expected)
            ++count;
        else if (stopAtMismatch)
            return -1;
    }
    return count;
}

bool candidateMatches(const Signature& sig, std::span<const std::uint8_t> buffer)
{
    if (sig.record < 0 || sig.strlength > sig.given || sig.strlength < 0) return false;
    // The usual list gives exactly strlength values: then every one must agree,
    // and the first disagreement settles it.
    bool all = sig.strlength == sig.given;
    int count = matchingPositions(sig, buffer, all);
    return count == sig.strlength;
}

// Whether the unit just matched begins a new picture, from whether the first and
// the last candidate matched. For JPEG in the automatic thumbnail mode the first
// candidate is the plain JPEG start and the last the start with EXIF data.
void decideStart(bool firstMatched, bool lastMatched, ThumbnailOption thumbnails, MatchState& state)
{
    // CurrentFormat is the last type matched in this call, or an earlier one when nothing matched,
    // so the JPEG rule is picked by that type's name.
    const std::string& name = state.CurrentFormat.name;
    bool jpeg = name == "EXIF" || name == "JPG";
    if (!jpeg) {
        // TIFF and GIF each have two candidates, either of which begins a picture; any other
        // single type has only its first.
        if (name.rfind("TIFF", 0) == 0 || name.rfind("GIF", 0) == 0)
            state.startFlag = firstMatched || lastMatched;
        else
            state.startFlag = firstMatched;
        return;
    }
    switch (thumbnails) {
        case ThumbnailOption::Without:
            state.startFlag = firstMatched;
            return;
        case ThumbnailOption::With:
            if (firstMatched) {
                ++state.ThumbnailCounter;
                // Counting from the start of a run, the 1st, 3rd, 5th JPEG start begin pictures
                // and the 2nd, 4th are taken as their thumbnails.
                state.startFlag = (state.ThumbnailCounter % 2) == 1;
            } else {
                state.startFlag = false;
            }
            return;
        case ThumbnailOption::Automatic:
            if (firstMatched && lastMatched) {
                state.startFlag = true;
                state.ThumbnailState = 0;
            } else if (firstMatched) {
                // A plain JPEG start right after an EXIF start (state 0) is its thumbnail; at any
                // other time it begins a picture and sets state 1.
                state.startFlag = state.ThumbnailState != 0;
                if (state.startFlag) state.ThumbnailState = 1;
            } else if (lastMatched) {
                state.startFlag = false;
                // An EXIF match without the plain start does not begin a picture itself; state 2
                // lets the next plain start count as one.
                state.ThumbnailState = 2;
            } else {
                state.startFlag = false;
            }
            return;
    }
}

}  // namespace

bool MatchSignatures(const FormatTable& table, const SignatureSet& signatures,
                     const std::vector<std::string>& CandidateNames, std::span<const std::uint8_t> buffer,
                     const std::string& choice, ThumbnailOption thumbnails, MatchState& state, bool* matched)
{
    bool any = false, first = false, last = false;
    std::size_t n = std::min(signatures.size(), CandidateNames.size());
    // The types of ISO base media files share one signature; the file's brands
    // say which of them it is.
    std::optional<int> isoRecord;
    for (std::size_t i = 0; i < n; ++i) {
        const Signature& sig = signatures[i];
        bool match = candidateMatches(sig, buffer);
        if (match && table[static_cast<std::size_t>(sig.record)].family == "iso") {
            if (!isoRecord) isoRecord = IsoMediaRecord(table, buffer);
            // IsoMediaRecord gives a record index, negative when the brands name none; only the
            // candidate of that record's name keeps its match.
            match = *isoRecord >= 0 && table[static_cast<std::size_t>(*isoRecord)].name == CandidateNames[i];
        }
        if (match) {
            // When several candidates match, the last one in candidate order becomes
            // CurrentFormat.
            state.CurrentFormat = table[static_cast<std::size_t>(sig.record)];
            any = true;
        }
        if (i == 0) first = match;
        if (i + 1 == n) last = match;
    }
    decideStart(first, last, thumbnails, state);
    if (matched) *matched = any;
    // With "Auto" any match starts a picture and the thumbnail decision is not used; any other
    // choice goes by startFlag.
    return choice == "Auto" ? any : state.startFlag;
}

namespace {
std::string megabytes(std::size_t bytes)
{
    // Whole mebibytes, rounded down: the 8 << 20 bound gives "8 MB".
    return std::to_string(bytes >> 20) + " MB";
}
}  // namespace

Result<std::string> ReadFormatListFile(const std::string& path)
{
    std::string content, error;
    // O_CLOEXEC keeps the descriptor out of any program started later; open failures return before
    // there is a descriptor to close.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Status::Failure("Cannot read " + path + ": " + std::strerror(errno));
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        error = "Cannot read " + path + ": " + std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        ok = false;
        error = path + " is a folder, not a format list.";
    } else if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxFormatListBytes) {
        ok = false;
        error = path + " is larger than " + megabytes(kMaxFormatListBytes) +
                ", the most a format list may hold; it was not read.";
    }
    // One byte more than the bound tells a file that is too large from one that fits exactly.
    constexpr std::size_t kPiece = 64 * 1024;
    while (ok) {
        std::size_t have = content.size();
        // The string grows by 64 KiB per read and is cut back to what arrived, so content never
        // holds unread bytes.
        content.resize(have + kPiece);
        ssize_t n = ::read(fd, content.data() + have, kPiece);
        if (n < 0 && errno == EINTR) {
            // An interrupted read gave no bytes; the string is cut back and the read retried.
            content.resize(have);
            continue;
        }
        if (n < 0) {
            error = "Cannot read " + path + ": " + std::strerror(errno);
            ok = false;
        }
        content.resize(have + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        // End of file (0) and errors (negative) both end the loop; ok was cleared above only for
        // errors.
        if (n <= 0) break;
        // Stops after the piece that crossed the bound, so at most one piece beyond
        // kMaxFormatListBytes is ever held.
        if (content.size() > kMaxFormatListBytes) {
            error = path + " gives more than " + megabytes(kMaxFormatListBytes) +
                    ", the most a format list may hold; reading stopped there.";
            ok = false;
        }
    }
    ::close(fd);
    // The descriptor is closed on every path past the open, before either result is returned.
    if (!ok) return Status::Failure(error);
    return content;
}

}  // namespace recovery
