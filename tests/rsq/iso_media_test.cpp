// SPDX-License-Identifier: GPL-3.0-or-later
// ISO base media files (HEIC, AVIF, CR3, MP4, MOV, 3GP) and TIFF-based raws:
// the box walk that finds their end, the brands that tell their type, the raw
// type a TIFF's first directory shows, and a search over a card holding them.

#include "picture_builders.h"
#include "rsq/engine/formats/iso_brands.h"
#include "rsq/engine/pictures/iso_media_end.h"
#include "rsq/engine/pictures/raw_kind.h"
#include "rsq/engine/search/rsq.h"
#include "test_support.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

using namespace recovery;
using namespace recovery::testing;
namespace fs = std::filesystem;

namespace {

// A box header claiming size (with a 64-bit field when large) and no payload.
Bytes8 Header(const std::string& type, std::uint64_t size, bool large = false)
{
    Bytes8 b;
    PutBig32(b, large ? 1 : static_cast<std::uint32_t>(size));
    b.insert(b.end(), type.begin(), type.end());
    if (large) {
        PutBig32(b, static_cast<std::uint32_t>(size >> 32));
        PutBig32(b, static_cast<std::uint32_t>(size));
    }
    return b;
}

Bytes8 Heic(std::size_t dataBytes, unsigned seed = 9)
{
    return Concat({IsoFtyp("heic", {"mif1", "heic"}), IsoBox("meta", Bytes8(200, 1)),
                   IsoBox("mdat", RandomBytes(dataBytes, seed))});
}

std::uint64_t EndOf(const Bytes8& bytes, std::uint64_t limit, std::size_t piece)
{
    auto finder = MakeIsoMediaEndFinder(limit);
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        finder->feed(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
    if (finder->status() == WalkStatus::Walking) return finder->completeAt();
    return finder->status() == WalkStatus::Ended ? finder->end() : 0;
}

std::string ShippedList()
{
    std::ifstream in(std::string(RSQ_SOURCE_DIR) + "/resources/rsq/formatlist.source.xml");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const FormatTable& ShippedTable()
{
    static const FormatTable table = ParseFormatList(ShippedList()).value().records;
    return table;
}

}  // namespace

TEST(IsoMediaEnd, WalksTopLevelBoxesAndGivesNoEndForWhatItCannotPlace)
{
    const Bytes8 ftyp = IsoFtyp("isom", {"isom", "avc1"});
    const Bytes8 moov = IsoBox(
        "moov", Concat({IsoBox("trak", IsoBox("mdia", IsoBox("minf", Bytes8(40, 3)))), Header("mdat", 1ull << 40)}));
    const Bytes8 mdat = IsoBox("mdat", RandomBytes(3000, 2));
    const Bytes8 clip = Concat({ftyp, moov, mdat});
    const Bytes8 zeros(600, 0);
    const Bytes8 jpeg = CameraJpeg(100);
    struct Case {
        const char* what;
        Bytes8 bytes;
        std::uint64_t end;  // 0: no end
    };
    const std::vector<Case> cases = {
        {"followed by zeros", Concat({clip, zeros}), clip.size()},
        {"followed by a JPEG", Concat({clip, jpeg}), clip.size()},
        {"nested boxes claiming more are not followed", Concat({clip, IsoBox("free", {}), zeros}), clip.size() + 8},
        {"64-bit box sizes", Concat({ftyp, moov, IsoLargeBox("mdat", RandomBytes(500, 4)), zeros}),
         ftyp.size() + moov.size() + 516},
        {"meta instead of moov", Concat({Heic(700), zeros}), Heic(700).size()},
        {"no mdat", Concat({ftyp, moov, zeros}), 0},
        {"no moov or meta", Concat({ftyp, mdat, zeros}), 0},
        {"not beginning with ftyp", Concat({moov, ftyp, mdat, zeros}), 0},
        {"size 0 runs to the end of the source", Concat({ftyp, moov, Header("mdat", 0), zeros}), 0},
        {"size 7", Concat({ftyp, moov, Header("mdat", 7), zeros}), 0},
        {"64-bit size smaller than its header", Concat({ftyp, moov, Header("mdat", 12, true), zeros}), 0},
        {"64-bit size 2^63", Concat({ftyp, moov, Header("mdat", 1ull << 63, true), zeros}), 0},
        {"past the source", Concat({ftyp, moov, Header("mdat", 5000), zeros}), 0},
    };
    for (const Case& c : cases) {
        const std::uint64_t limit = c.bytes.size();
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{512}, c.bytes.size()})
            EXPECT_EQ(EndOf(c.bytes, limit, piece), c.end) << c.what << ", fed in pieces of " << piece;
    }
}

TEST(IsoMediaEnd, AFileEndingWithTheBytesAtHandIsComplete)
{
    const Bytes8 heic = Heic(1000);
    EXPECT_EQ(FindPictureEnd(heic), heic.size());
    // Cut inside its last box it is not.
    EXPECT_EQ(FindPictureEnd(std::span(heic).first(heic.size() - 1)), 0u);
}

TEST(IsoMediaBrands, TheBrandsOfTheFtypBoxTellTheType)
{
    const FormatTable& table = ShippedTable();
    struct Case {
        std::string major;
        std::vector<std::string> compatible;
        std::string type;  // empty: none
    };
    const std::vector<Case> cases = {
        {"heic", {"mif1", "heic"}, "HEIC"},
        {"heix", {"mif1", "heix"}, "HEIC"},
        {"mif1", {"mif1", "heic", "miaf"}, "HEIC"},
        {"avif", {"avif", "mif1", "miaf"}, "AVIF"},
        {"mif1", {"avif", "mif1", "miaf"}, "AVIF"},
        {"avis", {"avis", "msf1"}, "AVIF"},
        {"crx ", {"crx ", "isom"}, "Canon CR3"},
        {"isom", {"crx ", "isom"}, "Canon CR3"},
        {"qt  ", {"qt  "}, "QuickTime MOV"},
        {"3gp5", {"3gp5", "isom"}, "3GP"},
        {"isom", {"isom", "iso2", "avc1", "mp41"}, "MP4"},
        {"mp42", {"mp42", "isom"}, "MP4"},
        {"isom", {"isom"}, "MP4"},
        {"mif1", {"mif1"}, "HEIF"},
        {"msf1", {"msf1", "iso8"}, "HEIF"},
        {"XYZ1", {"mp42"}, "MP4"},
        {"XYZ1", {"XYZ2"}, ""},
    };
    for (const Case& c : cases) {
        const Bytes8 head = Concat({IsoFtyp(c.major, c.compatible), Bytes8(64, 0)});
        const int record = IsoMediaRecord(table, head);
        EXPECT_EQ(record < 0 ? "" : table[static_cast<std::size_t>(record)].name, c.type) << c.major;
    }
}

TEST(IsoMediaBrands, AListNamesTheFamilyAndBrandsOfItsIsoTypes)
{
    const std::string iso = "<family>iso</family><brands>qt 3gp* avif</brands></format>";
    std::string good = FormatXml("Clip", "mov", {"??", "??", "??", "??", "66", "74", "79", "70"}, 4);
    good.replace(good.rfind("</format>"), 9, iso);
    std::string unknown = FormatXml("Other", "oth", {"00"}, 1);
    unknown.replace(unknown.rfind("</format>"), 9, "<family>riff</family></format>");
    std::string longBrand = FormatXml("Long", "lng", {"00"}, 1);
    longBrand.replace(longBrand.rfind("</format>"), 9, "<family>iso</family><brands>abcde</brands></format>");
    Result<FormatList> list = ParseFormatList(ListXml({good, unknown, longBrand}));
    ASSERT_TRUE(list);
    ASSERT_EQ(list.value().records.size(), 1u);
    EXPECT_EQ(list.value().records[0].brands, (std::vector<std::string>{"qt  ", "3gp*", "avif"}));
    EXPECT_EQ(list.value().problems.size(), 2u);
    // The shipped list is newer than the programs that do not know families.
    Result<FormatList> shipped = ParseFormatList(ShippedList());
    ASSERT_TRUE(shipped);
    EXPECT_TRUE(shipped.value().problems.empty());
    EXPECT_GT(std::stoi(shipped.value().ListAppVersion), 45);
}

namespace {

// A TIFF head whose first directory holds Make and Model (values after the
// directory), a DNGVersion when asked, and one strip when given.
Bytes8 RawHead(const std::string& make, const std::string& model, bool dng = false, Bytes8 header = {'I', 'I', 42, 0},
               std::uint32_t stripAt = 0, std::uint32_t stripBytes = 0)
{
    const std::uint16_t entries = static_cast<std::uint16_t>(2 + (dng ? 1 : 0) + (stripBytes ? 2 : 0));
    Bytes8 b = header;
    b.resize(16, 0);
    auto put16 = [&](std::uint32_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    b[4] = 16;
    put16(entries);
    std::uint32_t valueAt = static_cast<std::uint32_t>(16 + 2 + 12 * entries + 4);
    Bytes8 values;
    for (const auto& [tag, text] : {std::pair<std::uint16_t, std::string>{0x010F, make}, {0x0110, model}}) {
        put16(tag);
        put16(2);
        put32(static_cast<std::uint32_t>(text.size() + 1));
        put32(valueAt + static_cast<std::uint32_t>(values.size()));
        values.insert(values.end(), text.begin(), text.end());
        values.push_back(0);
    }
    auto putLong = [&](std::uint16_t tag, std::uint32_t value) {
        put16(tag);
        put16(4);
        put32(1);
        put32(value);
    };
    if (stripBytes) {
        putLong(0x0111, stripAt);
        putLong(0x0117, stripBytes);
    }
    if (dng) putLong(0xC612, 0x00000401);
    put32(0);
    b.insert(b.end(), values.begin(), values.end());
    return b;
}

}  // namespace

TEST(RawKind, TheFirstDirectoryNamesTheRawType)
{
    struct Case {
        Bytes8 head;
        std::string ext;
    };
    const std::vector<Case> cases = {
        {RawHead("NIKON CORPORATION", "NIKON D850"), "nef"},
        {RawHead("NIKON", "COOLPIX P7000"), "nrw"},
        {RawHead("SONY", "ILCE-7M4"), "arw"},
        {RawHead("SONY", "DSC-R1"), "sr2"},
        {RawHead("PENTAX", "PENTAX K-5"), "pef"},
        {RawHead("RICOH IMAGING COMPANY, LTD.", "PENTAX K-3 Mark III"), "pef"},
        {RawHead("RICOH IMAGING COMPANY, LTD.", "GR III"), ""},
        {RawHead("SAMSUNG", "NX1"), "srw"},
        {RawHead("Phase One", "IQ180"), "iiq"},
        {RawHead("Hasselblad", "X1D"), "3fr"},
        {RawHead("SEIKO EPSON CORP.", "R-D1"), "erf"},
        {RawHead("Canon", "Canon EOS 5D Mark IV", false, {'I', 'I', 42, 0, 16, 0, 0, 0, 'C', 'R', 2, 0}), "cr2"},
        {RawHead("Canon", "Canon EOS-1D"), ""},
        {RawHead("Panasonic", "DMC-GH4", false, {'I', 'I', 'U', 0}), "rw2"},
        {RawHead("LEICA", "D-LUX 7", false, {'I', 'I', 'U', 0}), "rwl"},
        {RawHead("OLYMPUS IMAGING CORP.", "E-M5", false, {'I', 'I', 'R', 'O'}), "orf"},
        {RawHead("Canon", "Canon PowerShot S90", true), "dng"},
        {RawHead("Apple", "iPhone 12 Pro", true), "dng"},
        {RawHead("Scanner Co", "Flatbed"), ""},
        {Tiff(true, 100), ""},
        {Bytes8{'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0}, ""},  // the directory lies beyond the bytes given
    };
    for (const Case& c : cases) EXPECT_EQ(RawExtension(c.head), c.ext) << c.ext;
}

class IsoMediaSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(Succeeded(engine.ApplyFormatList(ShippedList())));
        engine.settings.destination = (dir / "rec").string();
        engine.settings.pictureChoice = "Auto";
        engine.settings.MaxFileSize = 16 * 512;
    }
    void TearDown() override { fs::remove_all(dir); }
    SearchOutcome Search(Bytes8 card)
    {
        engine.volume.Attach(std::make_unique<MemorySource>(std::move(card)), "card");
        engine.PrepareRun();
        return engine.SectorSearch(engine.CandidateNames());
    }
    Bytes8 Read(const std::string& name)
    {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Place(Bytes8& card, std::size_t sector, const Bytes8& bytes)
    {
        std::copy(bytes.begin(), bytes.end(), card.begin() + static_cast<std::ptrdiff_t>(sector * 512));
    }
    fs::path dir;
    rsq engine;
};

// A raw and a clip larger than the size limit, the raw with a camera JPEG (its
// preview) at a sector start inside its media data; a HEIC that ends exactly
// where the next picture begins.
TEST_F(IsoMediaSearch, EachFileIsWrittenToItsEndUnderItsTypesExtension)
{
    Bytes8 data = RandomBytes(40 * 512, 6);
    const Bytes8 preview = CameraJpeg(300, 3);
    std::copy(preview.begin(), preview.end(), data.begin() + 20 * 512 - 340);
    const Bytes8 cr3 =
        Concat({IsoFtyp("crx ", {"crx ", "isom"}), IsoBox("moov", Bytes8(300, 5)), IsoBox("mdat", data)});
    ASSERT_EQ(IsoFtyp("crx ", {"crx ", "isom"}).size() + 308 + 8, 340u);  // where the media data begins
    const Bytes8 clip = Concat(
        {IsoFtyp("isom", {"isom", "avc1"}), IsoBox("mdat", RandomBytes(30 * 512, 7)), IsoBox("moov", Bytes8(300, 5))});
    Bytes8 heic = Heic(8 * 512 - 24 - 208 - 8);
    ASSERT_EQ(heic.size(), 8 * 512u);
    const Bytes8 photo = CameraJpeg(2000, 8);

    Bytes8 card(300 * 512, 0);
    Place(card, 10, cr3);
    Place(card, 100, clip);
    Place(card, 200, heic);
    Place(card, 208, photo);
    SearchOutcome out = Search(card);
    ASSERT_EQ(out.status, SearchStatus::Finished) << out.error;
    EXPECT_EQ(out.found, 4u);
    EXPECT_EQ(out.exactEnds, 4u);
    EXPECT_EQ(Read("rec1.cr3"), cr3);
    EXPECT_EQ(Read("rec2.mp4"), clip);
    EXPECT_EQ(Read("rec3.heic"), heic);
    EXPECT_EQ(Read("rec4.jpg"), photo);
}

// A clip whose media data was overwritten by a photo from its middle on: kept
// as found and counted incomplete, the photo whole. A HEIC whose media data
// claims more than the card holds has no end to be found.
TEST_F(IsoMediaSearch, AMediaFileCutShortIsKeptAsFoundAndCountedIncomplete)
{
    const Bytes8 clip = Concat(
        {IsoFtyp("isom", {"isom", "mp41"}), IsoBox("mdat", RandomBytes(30 * 512, 9)), IsoBox("moov", Bytes8(300, 5))});
    const Bytes8 photo = CameraJpeg(2000, 10);
    const Bytes8 heic = Heic(6 * 512);
    Bytes8 card(60 * 512, 0);
    Place(card, 4, clip);
    Place(card, 20, photo);
    Place(card, 56, Bytes8(heic.begin(), heic.begin() + 4 * 512));
    SearchOutcome out = Search(card);
    ASSERT_EQ(out.status, SearchStatus::Finished) << out.error;
    ASSERT_EQ(out.files.size(), 3u);
    EXPECT_EQ(out.incomplete, 1u);
    EXPECT_EQ(out.states[0], FileState::Incomplete);
    EXPECT_EQ(Read("rec1.mp4"), Bytes8(clip.begin(), clip.begin() + 16 * 512));
    EXPECT_EQ(out.states[1], FileState::Whole);
    EXPECT_EQ(Read("rec2.jpg"), photo);
    EXPECT_EQ(out.states[2], FileState::EndNotFound);
}

// A camera picture whose Exif segment follows a JFIF one.
Bytes8 JfifCameraJpeg()
{
    const Bytes8 camera = CameraJpeg(600, 12);
    Bytes8 jfif = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    jfif.insert(jfif.end(), camera.begin() + 2, camera.end());
    return jfif;
}

// Inside a HEIC's media data a JPEG without Exif of its own is the HEIC's (an
// item or thumbnail of it); a camera JPEG with its own Exif is a photo that took
// over clusters the HEIC lost, and cuts it.
TEST_F(IsoMediaSearch, AJpegInAHeicsMediaDataIsItsOwnUnlessItHasExifOfItsOwn)
{
    const struct {
        const char* what;
        Bytes8 jpeg;
        std::size_t files;
        FileState heicState;
    } cases[] = {
        {"a JPEG item", ThumbnailJpeg(), 1, FileState::Whole},
        {"a camera photo", CameraJpeg(600, 11), 2, FileState::Incomplete},
        {"a camera photo with JFIF before its Exif", JfifCameraJpeg(), 2, FileState::Incomplete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Bytes8 heic = Heic(20 * 512 - 240);
        ASSERT_EQ(heic.size(), 20 * 512u);
        std::copy(c.jpeg.begin(), c.jpeg.end(), heic.begin() + 10 * 512);
        Bytes8 card(40 * 512, 0);
        Place(card, 4, heic);
        SearchOutcome out = Search(card);
        ASSERT_EQ(out.status, SearchStatus::Finished) << out.error;
        ASSERT_EQ(out.files.size(), c.files);
        EXPECT_EQ(out.states[0], c.heicState);
        if (c.files == 1) {
            EXPECT_EQ(Read("rec1.heic"), heic);
        } else {
            EXPECT_EQ(Read("rec2.jpg"), c.jpeg);
        }
    }
}

TEST_F(IsoMediaSearch, AChosenTypeFindsOnlyFilesOfItsBrands)
{
    Bytes8 card(100 * 512, 0);
    Place(card, 10,
          Concat({IsoFtyp("avif", {"avif", "mif1"}), IsoBox("meta", Bytes8(50, 1)), IsoBox("mdat", Bytes8(900, 2))}));
    Place(card, 20, Heic(600));
    engine.settings.pictureChoice = "HEIC";
    SearchOutcome out = Search(card);
    ASSERT_EQ(out.status, SearchStatus::Finished) << out.error;
    ASSERT_EQ(out.files.size(), 1u);
    EXPECT_EQ(fs::path(out.files[0]).filename(), "rec1.heic");
    EXPECT_EQ(Read("rec1.heic"), Heic(600));
}

// A raw is written under its maker's extension; the Exif JPEG preview its
// directory points at is its own, but a camera JPEG where it points at none
// is a picture of its own: the raw's directory claims more than the card holds.
TEST_F(IsoMediaSearch, ATiffRawTakesItsTypesExtensionAndKeepsItsPreview)
{
    Bytes8 strip = RandomBytes(30 * 512, 4);
    const Bytes8 preview = CameraJpeg(400, 5);
    std::copy(preview.begin(), preview.end(), strip.begin());
    Bytes8 raw = RawHead("NIKON CORPORATION", "NIKON Z 6", false, {'I', 'I', 42, 0}, 512,
                         static_cast<std::uint32_t>(strip.size()));
    raw.resize(512, 0);
    raw = Concat({raw, strip});
    const Bytes8 photo = CameraJpeg(1000, 8);
    Bytes8 card(200 * 512, 0);
    Place(card, 10, raw);
    Place(card, 60, photo);
    // A raw cut short: its strip is said to run on over the next picture.
    Bytes8 cut = RawHead("NIKON CORPORATION", "NIKON Z 6", false, {'I', 'I', 42, 0}, 512, 60 * 512);
    cut.resize(2 * 512, 7);
    Place(card, 100, cut);
    Place(card, 110, photo);
    SearchOutcome out = Search(card);
    ASSERT_EQ(out.status, SearchStatus::Finished) << out.error;
    EXPECT_EQ(out.found, 4u);
    EXPECT_EQ(Read("rec1.nef"), raw);
    EXPECT_EQ(Read("rec2.jpg"), photo);
    EXPECT_EQ(Read("rec4.jpg"), photo);
}
