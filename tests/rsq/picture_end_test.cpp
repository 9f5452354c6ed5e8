// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/pictures/picture_end.h"

#include "picture_builders.h"
#include "rsq/engine/search/rsq.h"
#include "test_support.h"

#include <fstream>

#include <gtest/gtest.h>

using namespace recovery;
using namespace recovery::testing;
namespace fs = std::filesystem;

namespace {

struct PictureCase {
    const char* name;
    Bytes8 picture;
    Bytes8 lookalikeEnd;  // the type's end marker, planted in the bytes that follow
};

std::vector<PictureCase> Cases()
{
    return {
        {"JpegWithThumbnail", CameraJpeg(3000), {0xFF, 0xD9}},
        {"ProgressiveJpeg", ProgressiveJpeg(2500), {0xFF, 0xD9}},
        // Two stray bytes before a marker, which decoders pass over: the picture is whole.
        {"JpegWithStrayBytes",
         Concat({Soi(), ExifSegment(ThumbnailJpeg()), {0x00, 0x00}, Tables(), Scan(EntropyData(3000, 3)), Eoi()}),
         {0xFF, 0xD9}},
        {"Png", Png(2000), PngChunk("IEND", {})},
        {"Gif", Gif(2100), {0x00, 0x3B}},
        {"IntelTiff", Tiff(false, 1800), {}},
        {"MotorolaTiff", Tiff(true, 1800), {}},
        {"OlympusOrf", MarkedTiff('R', 'O', 1600), {}},
        {"PanasonicRw2", MarkedTiff('U', 0, 1400), {}},
        {"FujifilmRaf", Raf(CameraJpeg(900), 2500), {0xFF, 0xD9}},
    };
}

void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<PictureCase>& info)
{
    return info.param.name;
}

class EndOfPicture : public ::testing::TestWithParam<PictureCase> {};

// The end comes out the same whatever the sizes of the pieces the walk is fed.
TEST_P(EndOfPicture, IsFoundWhateverThePieces)
{
    const PictureCase& c = GetParam();
    Bytes8 stream = Concat({c.picture, RandomBytes(700, 11), c.lookalikeEnd, RandomBytes(900, 12)});
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{512}, stream.size()}) {
        auto finder = MakePictureEndFinder(stream, 1 << 20);
        ASSERT_TRUE(finder) << piece;
        WalkStatus status = WalkStatus::Walking;
        for (std::size_t at = 0; at < stream.size() && status == WalkStatus::Walking; at += piece)
            status = finder->feed(std::span(stream).subspan(at, std::min(piece, stream.size() - at)));
        ASSERT_EQ(status, WalkStatus::Ended) << "pieces of " << piece;
        EXPECT_EQ(finder->end(), c.picture.size()) << "pieces of " << piece;
    }
}

// Cut anywhere before its end, a picture is still being walked: no end is made up.
TEST_P(EndOfPicture, CutShortHasNoEnd)
{
    const PictureCase& c = GetParam();
    for (std::size_t keep : {c.picture.size() / 3, c.picture.size() - 1}) {
        Bytes8 part(c.picture.begin(), c.picture.begin() + static_cast<std::ptrdiff_t>(keep));
        auto finder = MakePictureEndFinder(part, 1 << 20);
        ASSERT_TRUE(finder);
        EXPECT_EQ(finder->feed(part), WalkStatus::Walking) << keep;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, EndOfPicture, ::testing::ValuesIn(Cases()), CaseName);

TEST(EndOfPictureStructure, BrokenStructuresAreMalformed)
{
    Bytes8 badCrc = Png(800);
    badCrc[8 + 25 + 8 + 100] ^= 0x40;  // a byte of the IDAT data
    Bytes8 badGif = Gif(600);
    badGif[13 + 12 + 8] = 0x99;  // neither an extension, an image nor the trailer
    // A TIFF whose strip lies beyond the size limit.
    Bytes8 farStrip = Tiff(true, 100);
    for (const auto& [what, bytes, limit] :
         {std::tuple{"PNG chunk CRC", badCrc, std::uint64_t{1} << 20},
          {"GIF block", badGif, std::uint64_t{1} << 20},
          {"TIFF past the limit", farStrip, std::uint64_t{60}},
          {"RAF raw data past the limit", Raf(CameraJpeg(300), 5000), std::uint64_t{3000}}}) {
        auto finder = MakePictureEndFinder(bytes, limit);
        ASSERT_TRUE(finder) << what;
        EXPECT_EQ(finder->feed(bytes), WalkStatus::Malformed) << what;
    }
    EXPECT_FALSE(MakePictureEndFinder(Bytes8{'R', 'I', 'F', 'F'}, 1 << 20));
}

// However many directories a TIFF chains, and however its bytes come, each
// directory is read once and the end is the chain's last byte; a chain longer
// than any picture holds is no picture.
TEST(EndOfPictureStructure, TiffDirectoryChains)
{
    struct Chain {
        const char* what;
        Bytes8 tiff;
        WalkStatus status;
    };
    const std::uint32_t first = 8 + 2 * 5000 + 42 + 8 * 5000;
    for (const Chain& c : {Chain{"strips then a long chain", ChainedTiff(5000, 3000), WalkStatus::Ended},
                           {"a chain that loops back", ChainedTiff(5000, 50, first), WalkStatus::Ended},
                           {"more directories than a picture holds", ChainedTiff(10, 4100), WalkStatus::Malformed}}) {
        for (std::size_t piece : {std::size_t{512}, std::size_t{4096}, c.tiff.size()}) {
            Bytes8 stream = Concat({c.tiff, RandomBytes(3000, 32)});
            auto finder = MakePictureEndFinder(stream, 1 << 24);
            ASSERT_TRUE(finder) << c.what;
            WalkStatus status = WalkStatus::Walking;
            for (std::size_t at = 0; at < stream.size() && status == WalkStatus::Walking; at += piece)
                status = finder->feed(std::span(stream).subspan(at, std::min(piece, stream.size() - at)));
            EXPECT_EQ(status, c.status) << c.what << ", pieces of " << piece;
            if (c.status == WalkStatus::Ended) {
                EXPECT_EQ(finder->end(), c.tiff.size()) << c.what << ", pieces of " << piece;
            }
        }
    }
}

// The intensive search over a card holding one picture followed by other bytes.
class ExactEnds : public ::testing::TestWithParam<PictureCase> {
protected:
    void SetUp() override
    {
        dir = FreshFolder(std::string("exact_") + GetParam().name);
        std::string list = ListXml({
            FormatXml("Auto", "dat", {}, 0, true, true),
            FormatXml("JPG", "jpg", {"FF", "D8", "FF"}, 3, true, false, {"FF", "D9"}),
            FormatXml("PNG", "png", {"89", "50", "4E", "47"}, 4, true),
            FormatXml("TIFF (Big Endian)", "tif", {"4D", "4D", "00", "2A"}, 4, true),
            FormatXml("TIFF (Little Endian)", "tif", {"49", "49", "2A", "00"}, 4, true),
            FormatXml("GIF89a", "gif", {"47", "49", "46", "38", "39", "61"}, 6, true),
            FormatXml("Olympus ORF", "orf", {"49", "49", "52", "4F"}, 4, true),
            FormatXml("Panasonic RW2", "rw2", {"49", "49", "55", "00"}, 4, true),
            FormatXml("Fujifilm RAF", "raf", {"46", "55", "4A", "49", "46", "49", "4C", "4D"}, 8, true),
        });
        ASSERT_TRUE(Succeeded(engine.ApplyFormatList(list)));
        engine.settings.destination = (dir / "rec").string();
        engine.settings.pictureChoice = "Auto";
        engine.SelectPictureType("Auto");
        engine.settings.MaxFileSize = 64 * 1024;
    }
    void TearDown() override { fs::remove_all(dir); }
    SearchOutcome Search(Bytes8 card)
    {
        engine.volume.Attach(std::make_unique<MemorySource>(std::move(card)), "card");
        engine.PrepareRun();
        return engine.SectorSearch(engine.CandidateNames());
    }
    static Bytes8 Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir;
    rsq engine;
};

TEST_P(ExactEnds, EachPictureEndsAtItsOwnEnd)
{
    const PictureCase& c = GetParam();
    Bytes8 card =
        Concat({RandomBytes(1024, 20), c.picture, RandomBytes(600, 21), c.lookalikeEnd, RandomBytes(5000, 22)});
    SearchOutcome out = Search(card);
    ASSERT_EQ(out.status, SearchStatus::Finished) << out.error;
    ASSERT_EQ(out.files.size(), 1u);
    EXPECT_EQ(Read(out.files[0]), c.picture);
    EXPECT_EQ(out.exactEnds, 1u);
    EXPECT_EQ(out.endNotFound, 0u);
    EXPECT_EQ(out.states, std::vector<FileState>{FileState::Whole});
    cPostCheck check;  // nothing of this run is left to cut
    engine.PreparePostCheck(check);
    EXPECT_EQ(check.onlyFiles, std::vector<std::string>{});

    // Plain carving runs on to the end of the card, as before.
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine.settings.plainCarving = true;
    out = Search(card);
    ASSERT_EQ(out.files.size(), 1u);
    EXPECT_EQ(Read(out.files[0]).size(), card.size() - 1024);
    EXPECT_EQ(out.exactEnds + out.endNotFound, 0u);
}

TEST_P(ExactEnds, APictureCutOffByTheEndOfTheCardIsKeptAsFound)
{
    const PictureCase& c = GetParam();
    Bytes8 card = Concat({RandomBytes(512, 23), c.picture});
    card.resize(card.size() - 40);
    SearchOutcome out = Search(card);
    ASSERT_EQ(out.files.size(), 1u);
    EXPECT_EQ(Read(out.files[0]), Bytes8(card.begin() + 512, card.end()));
    EXPECT_EQ(out.exactEnds, 0u);
    // A JPEG still in its data when the card ends lost its tail: it is incomplete.
    const bool jpeg = BeginsLikeJpeg(c.picture);
    EXPECT_EQ(out.incomplete, jpeg ? 1u : 0u);
    EXPECT_EQ(out.endNotFound, jpeg ? 0u : 1u);
    EXPECT_EQ(out.states, std::vector<FileState>{jpeg ? FileState::Incomplete : FileState::EndNotFound});
}

INSTANTIATE_TEST_SUITE_P(Types, ExactEnds, ::testing::ValuesIn(Cases()), CaseName);

TEST(ExactEndsMixed, ABrokenPictureKeepsRunningToTheNextStartAndOnlyItIsPostChecked)
{
    fs::path dir = FreshFolder("exact_mixed");
    rsq engine;
    ASSERT_TRUE(Succeeded(engine.ApplyFormatList(ListXml(
        {FormatXml("Auto", "dat", {}, 0, true, true), FormatXml("PNG", "png", {"89", "50", "4E", "47"}, 4, true),
         FormatXml("JPG", "jpg", {"FF", "D8", "FF"}, 3, true, false, {"FF", "D9"})}))));
    engine.settings.destination = (dir / "rec").string();
    engine.settings.pictureChoice = "JPG";
    engine.SelectPictureType("JPG");
    Bytes8 good = CameraJpeg(1500, 2);
    Bytes8 broken = CameraJpeg(1500, 3);
    broken[broken.size() - 700] = 0xFF;  // an FF followed by an impossible marker code
    broken[broken.size() - 699] = 0x05;
    auto pad = [](Bytes8 b) {
        b.resize((b.size() + 511) / 512 * 512 + 512, 0x5A);
        return b;
    };
    Bytes8 card = Concat({pad(broken), pad(good), RandomBytes(2048, 30)});
    engine.volume.Attach(std::make_unique<MemorySource>(card), "card");
    engine.PrepareRun();
    SearchOutcome out = engine.SectorSearch(engine.CandidateNames());
    ASSERT_EQ(out.files.size(), 2u);
    EXPECT_EQ(fs::file_size(out.files[0]), pad(broken).size());
    std::ifstream in(out.files[1], std::ios::binary);
    EXPECT_EQ(Bytes8(std::istreambuf_iterator<char>(in), {}), good);
    EXPECT_EQ(out.exactEnds, 1u);
    // Its data broke off and nothing on the card continues it.
    EXPECT_EQ(out.incomplete, 1u);
    EXPECT_EQ(out.endNotFound, 0u);
    ASSERT_TRUE(engine.PostCheckDue());
    cPostCheck check;
    engine.PreparePostCheck(check);
    ASSERT_TRUE(check.onlyFiles);
    EXPECT_EQ(*check.onlyFiles, std::vector<std::string>{"rec1.jpg"});
    fs::remove_all(dir);
}

// A PNG whose chunk CRC fails has no known end: it runs on to the next start, as
// plain carving has it, and the picture after it still ends exactly.
TEST(ExactEndsMixed, APngWhoseChunkCrcFailsRunsOnToTheNextStart)
{
    fs::path dir = FreshFolder("exact_png_crc");
    rsq engine;
    ASSERT_TRUE(Succeeded(engine.ApplyFormatList(ListXml(
        {FormatXml("Auto", "dat", {}, 0, true, true), FormatXml("PNG", "png", {"89", "50", "4E", "47"}, 4, true),
         FormatXml("GIF89a", "gif", {"47", "49", "46", "38", "39", "61"}, 6, true)}))));
    engine.settings.destination = (dir / "rec").string();
    engine.settings.pictureChoice = "Auto";
    engine.SelectPictureType("Auto");
    Bytes8 png = Png(1500, 6);
    png[8 + 25 + 8 + 700] ^= 0x01;  // a byte of the IDAT data: its CRC no longer matches
    Bytes8 gif = Gif(1200, 7);
    Bytes8 padded = png;
    padded.resize((png.size() + 511) / 512 * 512 + 1024, 0x3B);
    engine.volume.Attach(std::make_unique<MemorySource>(Concat({padded, gif, RandomBytes(1500, 8)})), "card");
    engine.PrepareRun();
    SearchOutcome out = engine.SectorSearch(engine.CandidateNames());
    ASSERT_EQ(out.files.size(), 2u);
    EXPECT_EQ(fs::file_size(out.files[0]), padded.size());
    std::ifstream in(out.files[1], std::ios::binary);
    EXPECT_EQ(Bytes8(std::istreambuf_iterator<char>(in), {}), gif);
    EXPECT_EQ(out.exactEnds, 1u);
    EXPECT_EQ(out.endNotFound, 1u);
    fs::remove_all(dir);
}

}  // namespace

namespace {

// A picture without Exif data after camera pictures: the thumbnail rule takes
// such a start for the thumbnail of the picture being written, but once that
// picture was closed at its true end there is none, and it begins a file.
TEST(ExactEndsThumbnailRule, APictureAfterAClosedOneIsNotTakenForItsThumbnail)
{
    fs::path dir = FreshFolder("exact_thumbnail_rule");
    for (ThumbnailOption option : {ThumbnailOption::Automatic, ThumbnailOption::With}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        rsq engine;
        ASSERT_TRUE(Succeeded(engine.ApplyFormatList(SmallListXml())));
        engine.settings.destination = (dir / "rec").string();
        engine.settings.pictureChoice = "JPG";
        engine.SelectPictureType("JPG");
        engine.settings.thumbnails = option;
        Bytes8 camera = CameraJpeg(1500, 4);
        Bytes8 plain = Concat({Soi(), Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}), Tables(),
                               Scan(EntropyData(900, 5)), Eoi()});
        auto pad = [](Bytes8 b) {
            b.resize((b.size() + 511) / 512 * 512 + 1024, 0x5A);
            return b;
        };
        engine.volume.Attach(std::make_unique<MemorySource>(Concat({pad(camera), pad(plain), pad(camera)})), "card");
        engine.PrepareRun();
        SearchOutcome out = engine.SectorSearch(engine.CandidateNames());
        ASSERT_EQ(out.files.size(), 3u) << static_cast<int>(option);
        std::vector<Bytes8> expected = {camera, plain, camera};
        for (std::size_t k = 0; k < 3; ++k) {
            std::ifstream in(out.files[k], std::ios::binary);
            EXPECT_EQ(Bytes8(std::istreambuf_iterator<char>(in), {}), expected[k]) << k;
        }
    }
    fs::remove_all(dir);
}

}  // namespace
