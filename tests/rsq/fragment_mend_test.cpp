// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/search/fragment_mend.h"

#include "encoded_jpeg.h"
#include "picture_builders.h"
#include "rsq/engine/pictures/jpeg_decode_check.h"
#include "rsq/engine/search/rsq.h"
#include "test_support.h"

#include <fstream>

#include <gtest/gtest.h>

using namespace recovery;
using namespace recovery::testing;
namespace fs = std::filesystem;

namespace {

// The cluster size of the made-up cards; split points and padding fall on multiples of it.
constexpr std::size_t kCluster = 2048;

TEST(JpegDecodeCheck, TellsWholeCutAndWrongPictures)
{
    const Bytes8 a = EncodedJpeg(160, 120, 1);
    const Bytes8 b = EncodedJpeg(160, 120, 2);
    // Half the picture, rounded down to whole clusters: a 10000-byte picture gives 5000, then 2
    // clusters, so 4096 bytes.
    const std::size_t half = a.size() / 2 / kCluster * kCluster;
    // Both pictures have the same dimensions, so the second half fits structurally, yet its data
    // belongs to a different picture.
    Bytes8 spliced = Concat({Slice(a, 0, half), Slice(b, half, b.size())});
    Bytes8 withRandom = Concat({Slice(a, 0, half), RandomBytes(kCluster, 3), Slice(a, half, a.size())});
    // The last two bytes of the picture are replaced by extra entropy data followed by a fresh end
    // marker, leaving data the decoder does not consume.
    Bytes8 extraBeforeEnd = Concat({Slice(a, 0, a.size() - 2), EntropyData(64), Eoi()});
    const struct {
        const char* what;
        Bytes8 bytes;
        DecodeVerdict verdict;
    } cases[] = {
        {"whole picture", a, DecodeVerdict::Whole},
        {"progressive picture", EncodedJpeg(160, 120, 4, true), DecodeVerdict::Whole},
        {"first half", Slice(a, 0, half), DecodeVerdict::SoundSoFar},
        {"first half of one, second half of another", spliced, DecodeVerdict::Broken},
        {"random cluster in the middle", withRandom, DecodeVerdict::Broken},
        {"bytes left over before the end marker", extraBeforeEnd, DecodeVerdict::Broken},
        {"no picture at all", RandomBytes(3000, 5), DecodeVerdict::Broken},
    };
    // SoundSoFar is for a picture that decodes cleanly up to where its bytes stop; Broken is for
    // bytes that stop making sense partway through.
    for (const auto& c : cases) EXPECT_EQ(CheckJpegDecode(c.bytes), c.verdict) << c.what;
}

// The grid is taken from where files start, with the sector size as the fallback when the starts
// show no coarser pattern.
TEST(ClusterGridGuess, FollowsMostStartsAndFallsBackToSectors)
{
    const struct {
        const char* what;
        std::vector<std::uint64_t> starts;
        // The expected grid: origin is the offset the clusters count from, and bytes is the
        // cluster size.
        std::uint64_t origin, bytes;
    } cases[] = {
        {"one start", {4096}, 0, 512},
        {"starts on 4 KiB after a 1.5 KiB offset",
         {1536 + 4096, 1536 + 3 * 4096, 1536 + 8 * 4096, 1536 + 14 * 4096},
         1536,
         4096},
        {"a stray start in old bytes",
         {32768, 3 * 32768, 4 * 32768, 7 * 32768, 9 * 32768, 10 * 32768, 12 * 32768, 15 * 32768, 16 * 32768, 17 * 32768,
          5 * 512 + 8 * 32768},
         0,
         32768},
        {"starts on sectors only", {512, 3 * 512, 1024, 7 * 512}, 0, 512},
    };
    // Cases: a single start proves nothing beyond sectors; starts at 1536 + k·4096 give origin
    // 1536 and size 4096; one start off the 32 KiB grid is outvoted by ten on it; odd multiples of
    // 512 force sectors.
    for (const auto& c : cases) {
        // 512 is the sector size used as the fallback grid.
        ClusterGrid grid = GridFromStarts(c.starts, 512);
        EXPECT_EQ(grid.origin, c.origin) << c.what;
        EXPECT_EQ(grid.bytes, c.bytes) << c.what;
    }
}

// One piece of a made-up card: a part of the split picture (its clusters from
// `from` to `to`), a whole other picture, free clusters of old bytes, or
// zeroed free clusters.
struct Piece {
    enum Kind { Split, Other, Free, Zeroed } kind;
    std::size_t from = 0, to = 0;  // clusters of the split picture (Split); free clusters (Free, Zeroed: to)
};

struct FragmentCase {
    const char* name;
    std::vector<Piece> card;
    bool mended;  // the split picture comes back whole
};

std::vector<FragmentCase> FragmentCases()
{
    // Slicing to this many clusters is meant to reach the end of the picture.
    constexpr std::size_t kAll = 1000;  // up to the end of the picture
    // Only cases where each part of the split picture is present in order come back mended; a
    // picture cut off by the end of the card, or one whose later part is absent, is kept as found.
    return {
        {"TwoPartsAroundAnotherPicture",
         {{Piece::Split, 0, 3}, {Piece::Other}, {Piece::Split, 3, kAll}, {Piece::Free, 0, 2}},
         true},
        {"TwoPartsAroundFreeClusters",
         {{Piece::Split, 0, 4}, {Piece::Free, 0, 5}, {Piece::Split, 4, kAll}, {Piece::Other}},
         true},
        {"TwoPartsAroundZeroedClusters",
         {{Piece::Split, 0, 4}, {Piece::Zeroed, 0, 3}, {Piece::Split, 4, kAll}, {Piece::Other}},
         true},
        {"ThreeParts",
         {{Piece::Split, 0, 2},
          {Piece::Other},
          {Piece::Free, 0, 2},
          {Piece::Split, 2, 5},
          {Piece::Free, 0, 3},
          {Piece::Split, 5, kAll},
          {Piece::Free, 0, 1}},
         true},
        {"CutOffByTheEndOfTheCard", {{Piece::Other}, {Piece::Split, 0, 3}}, false},
        {"SecondPartMissing", {{Piece::Split, 0, 3}, {Piece::Other}, {Piece::Free, 0, 6}}, false},
    };
}

// Lets gtest print a case by its name in failure messages.
void PrintTo(const FragmentCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplitJpeg : public ::testing::TestWithParam<FragmentCase> {
protected:
    void SetUp() override
    {
        dir = FreshFolder(std::string("fragments_") + GetParam().name);
        // The JPG record is the only one with an end marker, which is what lets the search tell
        // where a picture stops.
        ASSERT_TRUE(Succeeded(engine.ApplyFormatList(ListXml({
            FormatXml("Auto", "dat", {}, 0, true, true),
            FormatXml("JPG", "jpg", {"FF", "D8", "FF"}, 3, true, false, {"FF", "D9"}),
            FormatXml("PNG", "png", {"89", "50", "4E", "47"}, 4, true),
        }))));
        engine.settings.destination = (dir / "rec").string();
        engine.settings.pictureChoice = "Auto";
        engine.SelectPictureType("Auto");
        // 4 << 20 is 4 MiB, far above the size of the pictures built here.
        engine.settings.MaxFileSize = 4 << 20;
    }
    // Each case has its own folder, named after the case, removed afterwards.
    void TearDown() override { fs::remove_all(dir); }
    static Bytes8 Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir;
    rsq engine;
};

// On a card without a file system: the cluster size comes from where the
// pictures start.
TEST_P(SplitJpeg, IsPutBackTogetherOrKeptAsFound)
{
    const FragmentCase& c = GetParam();
    const Bytes8 split = EncodedJpeg(240, 180, 7);
    // Ensures the split points used by the cases (up to cluster 5) fall inside the picture, so
    // every Split piece is non-empty.
    ASSERT_GT(split.size(), 6 * kCluster);
    const Bytes8 other = EncodedJpeg(96, 64, 8);
    // The card opens with two clusters of old random bytes, so no picture starts at offset zero.
    Bytes8 card = RandomBytes(2 * kCluster, 9);
    Bytes8 firstPart;
    unsigned seed = 10;
    for (const Piece& piece : c.card) {
        Bytes8 bytes;
        if (piece.kind == Piece::Split) {
            bytes = Slice(split, piece.from * kCluster, piece.to * kCluster);
            // Kept so an unmended result can be checked to start with the split picture's first
            // part.
            if (piece.from == 0) firstPart = bytes;
        } else {
            bytes = piece.kind == Piece::Other    ? other
                    : piece.kind == Piece::Zeroed ? Bytes8(piece.to * kCluster, 0)
                                                  : RandomBytes(piece.to * kCluster, seed);
        }
        // Each piece is padded to clusters before the next is appended, so every piece, and every
        // picture start, lies on the cluster grid the search has to guess.
        card = Concat({card, PaddedToClusters(bytes, ++seed)});
    }
    // Unmended cards are cut down to a whole number of clusters, dropping any bytes past the last
    // full cluster.
    if (!c.mended) card.resize(card.size() / kCluster * kCluster);
    engine.volume.Attach(std::make_unique<MemorySource>(card), "card");
    engine.PrepareRun();
    SearchOutcome out = engine.SectorSearch(engine.CandidateNames());
    ASSERT_EQ(out.status, SearchStatus::Finished) << out.error;
    ASSERT_EQ(out.files.size(), 2u);
    // Output files come in card order, so the split picture is file 0 only when the card starts
    // with one of its parts.
    const bool splitFirst = c.card.front().kind == Piece::Split;
    const std::string& splitFile = out.files[splitFirst ? 0 : 1];
    const std::string& otherFile = out.files[splitFirst ? 1 : 0];
    EXPECT_EQ(Read(otherFile), other);
    // Only the other picture counts as an exact end; a mended picture is counted under reassembled
    // instead.
    EXPECT_EQ(out.exactEnds, 1u);
    EXPECT_EQ(out.reassembled, c.mended ? 1u : 0u);
    EXPECT_EQ(out.incomplete, c.mended ? 0u : 1u);
    // Even the incomplete picture is not counted as an end not found.
    EXPECT_EQ(out.endNotFound, 0u);
    EXPECT_EQ(out.states[splitFirst ? 1 : 0], FileState::Whole);
    EXPECT_EQ(out.states[splitFirst ? 0 : 1], c.mended ? FileState::Reassembled : FileState::Incomplete);
    if (c.mended) {
        EXPECT_EQ(Read(splitFile), split);
        cPostCheck check;  // a mended picture is whole: nothing to cut
        engine.PreparePostCheck(check);
        EXPECT_EQ(check.onlyFiles, std::vector<std::string>{});
    } else {
        // Written as found: at least its first part, never dropped.
        Bytes8 got = Read(splitFile);
        ASSERT_GE(got.size(), firstPart.size());
        EXPECT_EQ(Slice(got, 0, firstPart.size()), firstPart);
    }
    // No side file with the ".mended" suffix remains beside the output.
    EXPECT_FALSE(fs::exists(splitFile + ".mended"));
}

// Test names come from the case names, which are valid identifiers.
INSTANTIATE_TEST_SUITE_P(Cards, SplitJpeg, ::testing::ValuesIn(FragmentCases()),
                         [](const ::testing::TestParamInfo<FragmentCase>& param) {
                             return std::string(param.param.name);
                         });

// Plain carving leaves the split picture as found.
TEST(SplitJpegPlain, PlainCarvingDoesNotMend)
{
    fs::path dir = FreshFolder("fragments_plain");
    rsq engine;
    ASSERT_TRUE(Succeeded(engine.ApplyFormatList(SmallListXml())));
    engine.settings.destination = (dir / "rec").string();
    // Plain carving turns off the mending that the parameterised cases exercise.
    engine.settings.plainCarving = true;
    const Bytes8 split = EncodedJpeg(240, 180, 7);
    // The split picture's first three clusters are followed directly by another whole picture,
    // then by its remaining part.
    Bytes8 card = Concat({Slice(split, 0, 3 * kCluster), PaddedToClusters(EncodedJpeg(96, 64, 8), 3),
                          PaddedToClusters(Slice(split, 3 * kCluster, split.size()), 4)});
    engine.volume.Attach(std::make_unique<MemorySource>(card), "card");
    engine.PrepareRun();
    SearchOutcome out = engine.SectorSearch(engine.CandidateNames());
    ASSERT_EQ(out.files.size(), 2u);
    // The first file stops where the other picture starts, so it holds only the first three
    // clusters.
    EXPECT_EQ(fs::file_size(out.files[0]), 3 * kCluster);
    EXPECT_EQ(out.reassembled + out.incomplete, 0u);
    // Plain carving gives no verdict: both files stay Unchecked.
    EXPECT_EQ(out.states, std::vector<FileState>(2, FileState::Unchecked));
    fs::remove_all(dir);
}

}  // namespace
