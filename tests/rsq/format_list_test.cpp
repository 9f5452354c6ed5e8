// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/formats/format_list.h"

#include "test_support.h"

#include <gtest/gtest.h>

using namespace recovery;
using namespace recovery::testing;

namespace {

// Parses a list and hands back only its records; a failed parse is reported as a non-fatal test
// failure carrying the parser's error text.
FormatTable Table(const std::string& xml)
{
    Result<FormatList> r = ParseFormatList(xml);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.value().records;
}

// Runs MatchSignatures over a sequence of buffers as one search run would.
std::vector<bool> RunStarts(const FormatTable& table, const std::string& choice, ThumbnailOption option,
                            const std::vector<std::vector<std::uint8_t>>& buffers, MatchState* out = nullptr)
{
    // The candidate names and the signature set are built once per run, from the same choice and
    // option that every buffer is matched under.
    auto names = BuildCandidateNames(table, choice, option);
    auto set = BuildSignatureSet(table, names);
    // One MatchState lives across all buffers of the run, so an earlier start can change how a
    // later one is judged, as the thumbnail cases rely on.
    MatchState state;
    // Seeds CurrentFormat with the chosen record; for "Auto" that is the Auto record itself, and a
    // choice absent from the table leaves it default-constructed.
    for (const auto& r : table)
        if (r.name == choice) state.CurrentFormat = r;
    std::vector<bool> starts;
    // Each buffer stands for the bytes at one possible file start; the result holds one flag per
    // buffer telling whether a new file begins there.
    for (const auto& b : buffers) starts.push_back(MatchSignatures(table, set, names, b, choice, option, state));
    // The caller may take the final state, for example to see which record's extension a match
    // left in CurrentFormat.
    if (out) *out = state;
    return starts;
}

// The first three bytes carry the JPG signature used in these lists; the fourth byte lies beyond
// it.
const auto kJpg = Bytes({0xFF, 0xD8, 0xFF, 0xDB});
// Positions 4 and 5 fall in the gap of the EXIF-style signature in the first test, so their values
// are arbitrary.
const auto kExif = Bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x12, 0x34, 0x45, 0x78, 0x69, 0x66});
const auto kTiffLe = Bytes({0x49, 0x49, 0x2A, 0x00});
const auto kGif87 = Bytes({0x47, 0x49, 0x46, 0x38, 0x37, 0x61});
const auto kGif89 = Bytes({0x47, 0x49, 0x46, 0x38, 0x39, 0x61});
// A single zero byte that no signature in these lists matches; it checks that a non-start neither
// begins a file nor resets the thumbnail state.
const auto kNothing = Bytes({0x00});

TEST(SignatureMatch, ComparesCanonicalHexAtGivenPositions)
{
    struct Case {
        const char* what;
        std::vector<std::string> signature;
        // The number of compared positions that must agree; the cases show the count has to equal
        // strlength exactly, not merely reach it.
        int strlength;
        std::vector<std::uint8_t> buffer;
        bool match;
    };
    const std::vector<Case> cases = {
        {"upper-case 0A matches byte 0x0A", {"0A"}, 1, Bytes({0x0A}), true},
        {"lower-case 0a never matches", {"0a"}, 1, Bytes({0x0A}), false},
        {"one digit never matches", {"A"}, 1, Bytes({0x0A}), false},
        {"gap positions take any byte", {"FF", "D8", "FF", "E1", "??", "??", "45", "78", "69", "66"}, 8, kExif, true},
        {"gap positions, other bytes in the gap",
         {"FF", "D8", "FF", "E1", "??", "??", "45", "78", "69", "66"},
         8,
         Bytes({0xFF, 0xD8, 0xFF, 0xE1, 0xAB, 0xCD, 0x45, 0x78, 0x69, 0x66}),
         true},
        {"strlength above the given values never matches",
         {"FF", "D8", "FF", "E1", "??", "??", "45", "78", "69", "66"},
         9,
         kExif,
         false},
        {"more agreeing positions than strlength is no match", {"FF", "D8", "FF"}, 2, kJpg, false},
        {"exactly strlength of the given positions agree", {"FF", "D8", "00"}, 2, kJpg, true},
        {"one differing byte", {"FF", "D8", "FF"}, 3, Bytes({0xFF, 0xD8, 0xFE}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case builds a two-record list that opens with an Auto record, then the record
        // under test named "X".
        auto table = Table(
            ListXml({FormatXml("Auto", "dat", {}, 0, true, true), FormatXml("X", "bin", c.signature, c.strlength)}));
        EXPECT_EQ(RunStarts(table, "X", ThumbnailOption::Without, {c.buffer}), std::vector<bool>{c.match});
    }
}

// With the same list, the start flags depend on the thumbnail option and on what earlier buffers
// of the run matched.
TEST(SignatureMatch, ThumbnailDecisions)
{
    auto table = Table(SmallListXml());
    struct Case {
        const char* what;
        std::string choice;
        ThumbnailOption option;
        std::vector<std::vector<std::uint8_t>> buffers;
        std::vector<bool> starts;
    };
    // With: starts alternate, each second JPG start being taken as the thumbnail of the one
    // before. Automatic: after an EXIF start, JPG-only starts are thumbnails, and kNothing does
    // not end that, so the fourth buffer is still false; a run whose first start is JPG-only
    // treats every JPG-only start as a new file.
    const std::vector<Case> cases = {
        {"with thumbnails: odd JPG starts begin files",
         "JPG",
         ThumbnailOption::With,
         {kJpg, kJpg, kJpg, kJpg, kJpg},
         {true, false, true, false, true}},
        {"without thumbnails: every JPG start", "JPG", ThumbnailOption::Without, {kJpg, kJpg}, {true, true}},
        {"automatic: both signatures begin, the JPG-only start after it is a thumbnail",
         "JPG",
         ThumbnailOption::Automatic,
         {kExif, kJpg, kNothing, kJpg},
         {true, false, false, false}},
        {"automatic: a first JPG-only start of the run begins a file",
         "JPG",
         ThumbnailOption::Automatic,
         {kJpg, kJpg},
         {true, true}},
        {"TIFF: the little-endian signature alone begins a file",
         "TIFF",
         ThumbnailOption::Automatic,
         {kTiffLe, kNothing},
         {true, false}},
        {"GIF: both variants begin files throughout",
         "GIF",
         ThumbnailOption::Automatic,
         {kGif89, kGif87, kGif89, kGif87},
         {true, true, true, true}},
        {"Auto: any candidate begins a file",
         "Auto",
         ThumbnailOption::Automatic,
         {kTiffLe, kGif87, kNothing, kJpg},
         {true, true, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh MatchState from RunStarts, so no thumbnail state leaks between
        // cases.
        EXPECT_EQ(RunStarts(table, c.choice, c.option, c.buffers), c.starts);
    }
}

TEST(SignatureMatch, AutoTakesTheExtensionOfTheLastMatchingCandidate)
{
    // The CR2 signature begins with the very four bytes of the little-endian TIFF signature, so a
    // CR2 buffer matches both records.
    auto table = Table(ListXml({
        FormatXml("Auto", "dat", {}, 0, true, true),
        FormatXml("TIFF (Little Endian)", "tif", {"49", "49", "2A", "00"}, 4, false),
        FormatXml("CR2", "cr2", {"49", "49", "2A", "00", "10", "00", "00", "00", "43", "52"}, 10, true),
    }));
    MatchState state;
    auto cr2 = Bytes({0x49, 0x49, 0x2A, 0x00, 0x10, 0x00, 0x00, 0x00, 0x43, 0x52});
    // Both candidates match; CR2 comes later in the list, and its extension is the one kept.
    EXPECT_EQ(RunStarts(table, "Auto", ThumbnailOption::Automatic, {cr2}, &state), std::vector<bool>{true});
    EXPECT_EQ(state.CurrentFormat.ext, "cr2");
    // A second run with a fresh state: only the TIFF record matches here, so "tif" is not a
    // leftover from the first run.
    RunStarts(table, "Auto", ThumbnailOption::Automatic, {kTiffLe}, &state);
    EXPECT_EQ(state.CurrentFormat.ext, "tif");
}

TEST(CandidateNames, FollowThePictureTypeChoice)
{
    auto table = Table(SmallListXml());
    using V = std::vector<std::string>;
    // Automatic adds EXIF so that the thumbnail decision can see EXIF starts; With and Without
    // need only the JPG record.
    EXPECT_EQ(BuildCandidateNames(table, "JPG", ThumbnailOption::Automatic), (V{"JPG", "EXIF"}));
    EXPECT_EQ(BuildCandidateNames(table, "JPG", ThumbnailOption::With), (V{"JPG"}));
    // A picture-type choice covers several records: TIFF takes both byte orders and GIF both
    // variants, in list order.
    EXPECT_EQ(BuildCandidateNames(table, "TIFF", ThumbnailOption::With),
              (V{"TIFF (Big Endian)", "TIFF (Little Endian)"}));
    EXPECT_EQ(BuildCandidateNames(table, "GIF", ThumbnailOption::With), (V{"GIF89a", "GIF87a"}));
    EXPECT_EQ(BuildCandidateNames(table, "PNG", ThumbnailOption::With), (V{"PNG"}));
    // Auto: every non-dummy record after the first.
    EXPECT_EQ(BuildCandidateNames(table, "Auto", ThumbnailOption::With),
              (V{"JPG", "EXIF", "TIFF (Big Endian)", "TIFF (Little Endian)", "GIF89a", "GIF87a"}));
    // An ordinary first record is never an Auto candidate.
    auto odd = Table(ListXml({FormatXml("JPG", "jpg", {"FF", "D8"}, 2), FormatXml("PNG", "png", {"89"}, 1)}));
    // Only PNG remains, because the first record is skipped for Auto whatever it holds.
    EXPECT_EQ(BuildCandidateNames(odd, "Auto", ThumbnailOption::With), (V{"PNG"}));
    // Variant records fold into one type name each, and EXIF is not offered as a type of its own.
    EXPECT_EQ(PictureTypeNames(table), (V{"Auto", "JPG", "TIFF", "GIF"}));
}

// A bad record is dropped with one entry in problems, while the rest of the list still loads.
TEST(FormatListParsing, UnsafeOrIncompleteRecordsAreLeftOutAndReported)
{
    struct Case {
        const char* what;
        std::string format;
    };
    // "abcdefghi" has nine characters and is refused; position 7 lies outside an arrlength of 2;
    // 70000 exceeds the 65535 a 16-bit field can hold.
    const std::vector<Case> cases = {
        {"extension with a path", FormatXml("A", "../../x", {"FF"}, 1)},
        {"extension with a dot", FormatXml("A", "jp.g", {"FF"}, 1)},
        {"extension too long", FormatXml("A", "abcdefghi", {"FF"}, 1)},
        {"position outside its array",
         "<format><name>A</name><dummy>0</dummy><ext>a</ext><arrlength>2</arrlength><strlength>1</strlength>"
         "<selectable>1</selectable><postCheck>0</postCheck><string><val pos=\"7\">FF</val></string></format>"},
        {"negative position",
         "<format><name>A</name><dummy>0</dummy><ext>a</ext><arrlength>2</arrlength><strlength>1</strlength>"
         "<selectable>1</selectable><postCheck>0</postCheck><string><val pos=\"-1\">FF</val></string></format>"},
        {"number beyond 16 bits",
         "<format><name>A</name><dummy>0</dummy><ext>a</ext><arrlength>70000</arrlength><strlength>1</strlength>"
         "<selectable>1</selectable><postCheck>0</postCheck></format>"},
        {"missing element", "<format><name>A</name><ext>a</ext></format>"},
        {"Boolean that is neither",
         "<format><name>A</name><dummy>maybe</dummy><ext>a</ext><arrlength>1</arrlength>"
         "<strlength>1</strlength><selectable>1</selectable><postCheck>0</postCheck></format>"},
        {"end marker that is not hexadecimal", FormatXml("A", "a", {"FF"}, 1, true, false, {"FF", "XY"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case pairs a sound JPG record with the bad one, so the parse must succeed and keep
        // exactly the JPG record.
        Result<FormatList> r = ParseFormatList(ListXml({FormatXml("JPG", "jpg", {"FF", "D8", "FF"}, 3), c.format}));
        ASSERT_TRUE(r.ok()) << r.error();
        ASSERT_EQ(r.value().records.size(), 1u);
        EXPECT_EQ(r.value().records[0].name, "JPG");
        ASSERT_EQ(r.value().problems.size(), 1u);
    }
}

TEST(FormatListParsing, ReadsFieldsVersionsAndBooleanForms)
{
    // Booleans are read in more than one form: "FALSE" reads as false and "-1" as true.
    Result<FormatList> r = ParseFormatList(ListXml({
        "<format><name>PNG</name><dummy>FALSE</dummy><ext>png</ext><arrlength>2</arrlength><strlength>2</strlength>"
        "<selectable>1</selectable><postCheck>-1</postCheck><string><val pos=\"0\">89</val><val pos=\"1\">50</val>"
        "</string><endStringLength>1</endStringLength><endString><val pos=\"0\">AE</val><val pos=\"1\">A</val>"
        "</endString></format>",
    }));
    ASSERT_TRUE(r.ok()) << r.error();
    // Neither version appears in the format text itself, so both come from the wrapper that
    // ListXml writes.
    EXPECT_EQ(r.value().FormatListVersion, "3");
    EXPECT_EQ(r.value().ListAppVersion, "45");
    const FormatRecord& png = r.value().records.at(0);
    EXPECT_FALSE(png.dummy);
    EXPECT_TRUE(png.postCheck);
    // string has arrlength + 1 slots, with unset slots left empty: arrlength 2 gives three
    // entries, the last of them "".
    EXPECT_EQ(png.string, (std::vector<std::string>{"89", "50", ""}));
    // endString likewise holds endStringLength + 1 entries, spelled as in the list, so "A" stays
    // one digit.
    EXPECT_EQ(png.endString, (std::vector<std::string>{"AE", "A"}));
}

// The hexadecimal texts are read into bytes once, with the list; a spelling the
// matching never accepted (lower case, one digit, a leading zero, not
// hexadecimal) gives a byte that never matches, and the record stays.
TEST(FormatListParsing, SignatureAndEndMarkerBytesAreReadWithTheList)
{
    struct Case {
        const char* what;
        std::vector<std::string> signature, endMarker;
        std::vector<int> signatureBytes;
        std::vector<std::uint8_t> endMarkerBytes;
    };
    // In the end marker, one-digit entries are accepted ("A" gives 0x0A, "0" gives 0x00), but
    // lower case or a leading zero leaves the whole endMarker empty while the record is kept. This
    // differs from "XY", which drops the record in the test above.
    const std::vector<Case> cases = {
        {"canonical", {"FF", "D8", "??", "0A"}, {"FF", "D9"}, {0xFF, 0xD8, -1, 0x0A}, {0xFF, 0xD9}},
        {"one-digit end-marker byte", {"89"}, {"AE", "A", "0"}, {0x89}, {0xAE, 0x0A, 0x00}},
        {"lower case", {"ff", "D8"}, {"ff", "d9"}, {-1, 0xD8}, {}},
        {"one digit in the signature", {"A", "FF"}, {"FF"}, {-1, 0xFF}, {0xFF}},
        {"leading zero in the end marker", {"FF"}, {"0A"}, {0xFF}, {}},
        {"signature that is not hexadecimal", {"XY", "FF"}, {}, {-1, 0xFF}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result<FormatList> r =
            ParseFormatList(ListXml({FormatXml("T", "t", c.signature, 1, true, false, c.endMarker)}));
        ASSERT_TRUE(r.ok()) << r.error();
        ASSERT_EQ(r.value().records.size(), 1u);
        const FormatRecord& record = r.value().records[0];
        EXPECT_EQ(record.signatureBytes, c.signatureBytes);
        EXPECT_EQ(record.endMarker, c.endMarkerBytes);
        EXPECT_EQ(record.endString, c.endMarker);  // the texts stay as the list spells them
        // The set built for matching carries the bytes already read into the record, with no
        // second reading of the texts.
        SignatureSet set = BuildSignatureSet(r.value().records, {"T"});
        EXPECT_EQ(set.at(0).bytes, c.signatureBytes);
    }
    // The end-marker spelling of a byte is upper case with no leading zero, the same form the
    // parser accepts for end markers.
    EXPECT_EQ(EndMarkerEntry(0xD9), "D9");
    EXPECT_EQ(EndMarkerEntry(0x0A), "A");
    EXPECT_EQ(EndMarkerEntry(0x00), "0");
}

// A document that is not well formed fails, and so does one whose only record is refused: the
// result is an error with text rather than an empty list.
TEST(FormatListParsing, RefusesDocumentsThatAreNotWellFormedOrEmpty)
{
    EXPECT_FALSE(ParseFormatList("<formatlist><formats>").ok());
    EXPECT_FALSE(ParseFormatList("").ok());
    Result<FormatList> none = ParseFormatList(ListXml({FormatXml("A", "../x", {"FF"}, 1)}));
    EXPECT_FALSE(none.ok());
    EXPECT_FALSE(none.error().empty());
}

// Unlike signature matching, this reader takes either letter case and any number of digits ("0200"
// gives 512); a non-hexadecimal digit gives an empty optional.
TEST(HexToNumber, ReadsEitherLetterCase)
{
    EXPECT_EQ(HexToNumber("FF"), 255u);
    EXPECT_EQ(HexToNumber("d9"), 217u);
    EXPECT_EQ(HexToNumber("A"), 10u);
    EXPECT_EQ(HexToNumber("0200"), 512u);
    EXPECT_FALSE(HexToNumber("G1").has_value());
}

}  // namespace
