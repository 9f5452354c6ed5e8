// SPDX-License-Identifier: GPL-3.0-or-later
// Where the signatures alone cannot tell whether a start begins a picture of its
// own, the structure of the picture being written tells: a thumbnail or preview
// inside one of its segments belongs to it, whatever the picture type chosen;
// a JPEG start inside its compressed data, or after its structure broke,
// cannot, and gets a file of its own.

#include "fs_entry_builders.h"
#include "picture_builders.h"
#include "rsq/engine/search/rsq.h"
#include "test_support.h"

#include <fstream>
#include <optional>

#include <gtest/gtest.h>

using namespace recovery;
using namespace recovery::testing;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSector = 512;

Bytes8 Padded(Bytes8 b, unsigned seed)
{
    Bytes8 fill = RandomBytes((kSector - b.size() % kSector) % kSector + kSector, seed);
    // Old bytes that hold no picture start at a sector boundary.
    for (std::size_t at = 0; at < fill.size(); at += kSector) fill[at] = 0x5A;
    return Concat({b, fill});
}

const Bytes8 kExifHead = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0};

// A camera picture whose Exif segment holds what is given at the picture's
// offset at (a sector boundary), with some of the segment after it.
Bytes8 PictureHolding(const Bytes8& inside, std::size_t at, std::uint8_t segment = 0xE1)
{
    const std::size_t before = at - 2 - 4 - kExifHead.size();
    Bytes8 payload = Concat({kExifHead, Bytes8(before, 0), inside, Bytes8(200, 0)});
    return Concat({Soi(), Segment(segment, payload), Tables(), Scan(EntropyData(3000, 2)), Eoi()});
}

Bytes8 PlainJpeg(int seed)
{
    return Concat({Soi(), Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}), Tables(),
                   Scan(EntropyData(1500, seed)), Eoi()});
}

struct StartCase {
    const char* name;
    Bytes8 card;
    // What each file of the run holds; nothing where it is not looked at (a
    // picture whose data broke off, kept as found).
    std::vector<std::optional<Bytes8>> files;
    std::size_t plainFiles;  // with plain carving and the type Auto
    bool autoOnly = false;   // a picture only the type Auto looks for
};

// The thumbnail begins at a sector boundary inside the Exif segment.
StartCase ThumbnailOnASectorBoundary()
{
    Bytes8 picture = PictureHolding(ThumbnailJpeg(), kSector);
    return {"ThumbnailOnASectorBoundary", Concat({RandomBytes(1024, 1), Padded(picture, 2)}), {picture}, 2};
}

// A preview in an APP2 segment that begins like a TIFF, as multi-picture data does.
StartCase TiffLookalikeInASegment()
{
    Bytes8 picture = PictureHolding(Concat({{'I', 'I', 0x2A, 0}, Bytes8(300, 7)}), 2 * kSector, 0xE2);
    return {"TiffLookalikeInASegment", Concat({Padded(picture, 3)}), {picture}, 2};
}

// A plain picture stored where a camera picture's data breaks off at a sector
// boundary, the rest of that picture after it.
StartCase PlainPictureInsideCompressedData()
{
    Bytes8 host = CameraJpeg(6000, 4);
    const std::size_t cut = 2 * kSector;
    Bytes8 inner = PlainJpeg(5);
    Bytes8 card = Concat({Bytes8(host.begin(), host.begin() + cut), Padded(inner, 6),
                          Bytes8(host.begin() + cut, host.end()), RandomBytes(1000, 7)});
    return {"PlainPictureInsideCompressedData", card, {std::nullopt, inner}, 2};
}

// A camera picture stored where another one's Exif segment breaks off.
StartCase CameraPictureInsideASegment()
{
    Bytes8 host = PictureHolding(Bytes8(1500, 9), 600);
    Bytes8 inner = CameraJpeg(2000, 8);
    Bytes8 card = Concat(
        {Bytes8(host.begin(), host.begin() + kSector), Padded(inner, 10), Bytes8(host.begin() + kSector, host.end())});
    return {"CameraPictureInsideASegment", card, {std::nullopt, inner}, 2};
}

// A plain picture stored after a sector that broke a camera picture's
// structure: it cannot be that picture's thumbnail.
StartCase PlainPictureAfterABrokenStructure()
{
    Bytes8 host = CameraJpeg(6000, 4);
    Bytes8 inner = PlainJpeg(14);
    Bytes8 card = Concat({Bytes8(host.begin(), host.begin() + 2 * kSector), Bytes8{0xFF, 0x01},
                          RandomBytes(kSector - 2, 15), Padded(inner, 16)});
    return {"PlainPictureAfterABrokenStructure", card, {std::nullopt, inner}, 2};
}

// A TIFF whose directory, first in the file, places a JPEG preview at a sector
// boundary and the picture data after it.
StartCase JpegPreviewInsideATiff()
{
    Bytes8 preview = ThumbnailJpeg();
    const std::uint32_t data = kSector + static_cast<std::uint32_t>(preview.size());
    Bytes8 t = {'I', 'I', 42, 0, 8, 0, 0, 0, 5, 0};
    auto put = [&t](std::uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) t.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    };
    for (const auto& [tag, type, value] : {std::tuple{256u, 3u, 16u},
                                           {273u, 4u, data},
                                           {279u, 4u, 2000u},
                                           {513u, 4u, static_cast<std::uint32_t>(kSector)},
                                           {514u, 4u, static_cast<std::uint32_t>(preview.size())}}) {
        put(tag, 2);
        put(type, 2);
        put(1, 4);
        put(value, 4);
    }
    t.resize(t.size() + 4, 0);  // no further directory
    t.resize(kSector, 0);
    Bytes8 tiff = Concat({t, preview, RandomBytes(2000, 12)});
    return {"JpegPreviewInsideATiff", Padded(tiff, 13), {tiff}, 2, true};
}

std::vector<StartCase> Cases()
{
    return {ThumbnailOnASectorBoundary(),  TiffLookalikeInASegment(),           PlainPictureInsideCompressedData(),
            CameraPictureInsideASegment(), PlainPictureAfterABrokenStructure(), JpegPreviewInsideATiff()};
}

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartByStructure : public ::testing::TestWithParam<StartCase> {
protected:
    void SetUp() override
    {
        dir = FreshFolder(std::string("start_") + GetParam().name);
        ASSERT_TRUE(Succeeded(engine.ApplyFormatList(SmallListXml())));
        engine.settings.destination = (dir / "rec").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    SearchOutcome Search(const std::string& choice, ThumbnailOption thumbnails)
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine.settings.pictureChoice = choice;
        engine.SelectPictureType(choice);
        engine.settings.thumbnails = thumbnails;
        engine.volume.Attach(std::make_unique<MemorySource>(GetParam().card), "card");
        engine.PrepareRun();
        return engine.SectorSearch(engine.CandidateNames());
    }
    fs::path dir;
    rsq engine;
};

TEST_P(StartByStructure, EveryPictureTypeChoiceGivesThePicturesWhole)
{
    const StartCase& c = GetParam();
    for (const auto& [choice, thumbnails] : {std::pair{"Auto", ThumbnailOption::Automatic},
                                             {"JPG", ThumbnailOption::Automatic},
                                             {"JPG", ThumbnailOption::With},
                                             {"JPG", ThumbnailOption::Without}}) {
        if (c.autoOnly && std::string(choice) != "Auto") continue;
        SCOPED_TRACE(std::string(choice) + " " + std::to_string(static_cast<int>(thumbnails)));
        SearchOutcome out = Search(choice, thumbnails);
        ASSERT_EQ(out.status, SearchStatus::Finished) << out.error;
        ASSERT_EQ(out.files.size(), c.files.size());
        for (std::size_t k = 0; k < c.files.size(); ++k) {
            if (!c.files[k]) continue;
            EXPECT_EQ(ReadFile(out.files[k]), *c.files[k]) << k;
            EXPECT_EQ(out.states[k], FileState::Whole) << k;
        }
    }
}

TEST_P(StartByStructure, PlainCarvingBeginsAFileAtEveryStart)
{
    engine.settings.plainCarving = true;
    SearchOutcome out = Search("Auto", ThumbnailOption::Automatic);
    EXPECT_EQ(out.files.size(), GetParam().plainFiles);
}

INSTANTIATE_TEST_SUITE_P(Cards, StartByStructure, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<StartCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
