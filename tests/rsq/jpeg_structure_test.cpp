// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/pictures/jpeg_structure.h"

#include "jpeg_builder.h"

#include <gtest/gtest.h>

using namespace recovery;
using namespace recovery::testing;

namespace {

// One parameter of the walk test: the bytes, the offset just past the main image's EOI (or none),
// the status after all bytes are fed, and the scan count, where -1 skips the scan check.
struct WalkCase {
    const char* name;
    Bytes8 bytes;
    std::optional<std::uint64_t> end;  // nothing: no end of the main image
    JpegWalker::Status status;
    int scans;
};

// A picture with an Exif thumbnail: the end is the one after the main image.
WalkCase CameraPicture()
{
    Bytes8 head = Concat({Soi(), ExifSegment(ThumbnailJpeg())});
    Bytes8 main = Concat({head, Tables(), Scan(EntropyData(500))});
    Bytes8 all = Concat({main, Eoi(), Bytes8(300, 0x5A)});
    // The thumbnail inside the Exif segment has its own EOI, yet the expected end is main.size() +
    // 2, just past the EOI after the main scan, with the 300 trailing bytes left out.
    return {"CameraPictureWithThumbnailAndJunk", all, main.size() + 2, JpegWalker::Status::Ended, 1};
}

WalkCase Truncated()
{
    Bytes8 all = Concat({Soi(), ExifSegment(ThumbnailJpeg()), Tables(), Scan(EntropyData(500))});
    // Without a closing EOI the walk is still Walking after the last byte, with one scan counted
    // and no end.
    return {"MainImageLostItsEnd", all, std::nullopt, JpegWalker::Status::Walking, 1};
}

WalkCase StuffingRestartsAndFill()
{
    Bytes8 data = EntropyData(100);
    // A stuffed FF 00, an RST3 marker, fill FF bytes before RST7 and a lone FF FF before the EOI
    // all belong to one scan, so the count stays at 1 and the end is the whole buffer.
    Bytes8 scan = Concat({Scan(data), {0xFF, 0x00, 0x10}, {0xFF, 0xD3}, data, {0xFF, 0xFF, 0xFF, 0xD7}, data});
    Bytes8 all = Concat({Soi(), Tables(), scan, {0xFF, 0xFF}, Eoi()});
    return {"StuffedBytesRestartMarkersAndFillBytes", all, all.size(), JpegWalker::Status::Ended, 1};
}

WalkCase Progressive()
{
    Bytes8 scans;
    // Each of the four scans follows its own Huffman table; the ten D9 bytes after the EOI are not
    // part of the picture, so the end is all.size() - 10.
    for (int k = 0; k < 4; ++k) scans = Concat({scans, Segment(0xC4, Bytes8(20, 3)), Scan(EntropyData(80, k))});
    Bytes8 all = Concat({Soi(), Segment(0xE0, Bytes8(14, 1)), Tables(0xC2), scans, Eoi(), Bytes8(10, 0xD9)});
    return {"ProgressiveScans", all, all.size() - 10, JpegWalker::Status::Ended, 4};
}

// Two stray bytes after the tables, before the start of scan.
WalkCase StrayBytesBeforeAScan()
{
    Bytes8 all = Concat({Soi(), Tables(), {0x00, 0x00}, Scan(EntropyData(300)), Eoi()});
    return {"StrayBytesBeforeAScan", all, all.size(), JpegWalker::Status::Ended, 1};
}

WalkCase Broken(const char* name, Bytes8 bytes)
{
    // Malformed cases expect no end, and their -1 scan count keeps the scan check out of the test.
    return {name, std::move(bytes), std::nullopt, JpegWalker::Status::Malformed, -1};
}

std::vector<WalkCase> Cases()
{
    // Stray-byte ends add the stray bytes and the EOI to the SOI and the tables: one stray byte
    // gives 2 + Tables().size() + 3, and 64 stray bytes give + 66. A run of 65 is Malformed, so
    // the limit lies between 64 and 65.
    return {
        CameraPicture(),
        Truncated(),
        StuffingRestartsAndFill(),
        Progressive(),
        {"EndBeforeAnyScan", Concat({Soi(), Tables(), Eoi()}), 2 + Tables().size() + 2, JpegWalker::Status::Ended, 0},
        Broken("NoStartOfImage", Concat({{0x00}, Soi(), Tables(), Eoi()})),
        Broken("SegmentLengthBelowTwo", Concat({Soi(), {0xFF, 0xE1, 0x00, 0x01}, Eoi()})),
        Broken("SecondStartOfImage", Concat({Soi(), Soi(), Eoi()})),
        // A decoder passes over a few stray bytes before a marker, and so does the walk.
        {"StrayByteBeforeTheEnd", Concat({Soi(), Tables(), {0x00}, Eoi()}), 2 + Tables().size() + 3,
         JpegWalker::Status::Ended, 0},
        StrayBytesBeforeAScan(),
        {"AsManyStrayBytesAsPassed", Concat({Soi(), Tables(), Bytes8(64, 0x20), Eoi()}), 2 + Tables().size() + 66,
         JpegWalker::Status::Ended, 0},
        Broken("LongRunWithoutAMarker", Concat({Soi(), Tables(), Bytes8(65, 0x20), Eoi()})),
        Broken("StrayBytesBeforeAStuffedZero", Concat({Soi(), Tables(), {0x12, 0x34, 0xFF, 0x00}, Eoi()})),
        Broken("StrayBytesBeforeAReservedCode", Concat({Soi(), Tables(), {0x12, 0xFF, 0x05}, Eoi()})),
        Broken("ReservedMarkerInScan", Concat({Soi(), Tables(), Scan(EntropyData(40)), {0xFF, 0x05}, Eoi()})),
        Broken("EmptyScanHeader", Concat({Soi(), {0xFF, 0xDA, 0x00, 0x02}, Eoi()})),
    };
}

// Makes a failing case print as its name instead of a byte dump.
void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.name;
}

class Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walk, FindsTheEndOfTheMainImageWhateverPiecesItIsFedIn)
{
    const WalkCase& c = GetParam();
    EXPECT_EQ(FindJpegEnd(c.bytes), c.end);
    // The same answer however the stream is cut into pieces.
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64}}) {
        SCOPED_TRACE(piece);
        JpegWalker walker;
        // Pieces of 1, 2, 3 and 7 split markers and length fields across calls, so the walker must
        // carry a half-read marker from one feed to the next.
        for (std::size_t at = 0; at < c.bytes.size(); at += piece)
            walker.feed(std::span(c.bytes).subspan(at, std::min(piece, c.bytes.size() - at)));
        EXPECT_EQ(walker.status(), c.status);
        if (c.end) {
            EXPECT_EQ(walker.end(), *c.end);
        }
        if (c.scans >= 0) {
            EXPECT_EQ(walker.scans(), c.scans);
        }
        // A failure offset must point inside the bytes that were fed.
        if (c.status == JpegWalker::Status::Malformed) {
            EXPECT_LT(walker.failedAt(), c.bytes.size());
        }
    }
}

// The case names become test names, so each must be unique and made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(Cases, Walk, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<WalkCase>& param) { return std::string(param.param.name); });

// Stray bytes that end in no marker were never part of the picture: the walk
// says it broke where they began.
TEST(JpegWalker, FailsWhereStrayBytesBegan)
{
    // The offset of the first stray byte. The walk sees the fault only later: at the stuffed zero,
    // at the 65th byte, or at the SOI after 0x01. Yet both offsets point back here.
    const std::uint64_t at = 2 + Tables().size();
    for (const Bytes8& stray : {Bytes8{0x12, 0x34, 0xFF, 0x00}, Bytes8(65, 0x20), Bytes8{0x01, 0xFF, 0xD8}}) {
        JpegWalker walker;
        EXPECT_EQ(walker.feed(Concat({Soi(), Tables(), stray, Eoi()})), JpegWalker::Status::Malformed);
        EXPECT_EQ(walker.failedAt(), at);
        EXPECT_EQ(walker.brokenFrom(), at);
    }
}

TEST(JpegWalker, StopsTakingBytesAtTheEnd)
{
    Bytes8 picture = Concat({Soi(), Tables(), Scan(EntropyData(50)), Eoi()});
    JpegWalker walker;
    // The feed holds a second picture's SOI and tables, but consumption stops at the first EOI.
    EXPECT_EQ(walker.feed(Concat({picture, Soi(), Tables()})), JpegWalker::Status::Ended);
    EXPECT_EQ(walker.consumed(), picture.size());
    // After Ended, more bytes change neither the status nor the end.
    EXPECT_EQ(walker.feed(Bytes8{0x00, 0x01}), JpegWalker::Status::Ended);
    EXPECT_EQ(walker.end(), picture.size());
}

}  // namespace
