// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/search/post_check.h"

#include "jpeg_builder.h"
#include "test_support.h"

#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace recovery;
using namespace recovery::testing;
namespace fs = std::filesystem;

namespace {

struct Events : PostCheckListener {
    std::vector<std::string> log;
    void noValidDir() override { log.push_back("noValidDir"); }
    void noFilesFound() override { log.push_back("noFilesFound"); }
    void couldNotOpenFile(bool r, const std::string& f) override
    {
        log.push_back("couldNotOpen " + f + (r ? " r" : " w"));
    }
    void couldNotReadFile(const std::string& f) override { log.push_back("couldNotRead " + f); }
    void couldNotWriteFile(const std::string& f) override { log.push_back("couldNotWrite " + f); }
    void endStringNotFound(const std::string& f) override { log.push_back("endStringNotFound " + f); }
    void mainImageEndNotFound(const std::string& f) override { log.push_back("mainImageEndNotFound " + f); }
    void shortened(const std::string& f, std::uint64_t, std::uint64_t) override { log.push_back("shortened " + f); }
};

void Write(const fs::path& p, const Bytes8& content)
{
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

Bytes8 Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A picture-like body of n bytes without any FF D9 in it.
Bytes8 Body(std::size_t n, std::uint8_t seed = 1)
{
    Bytes8 b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + seed) % 200);
    return b;
}

const std::vector<std::string> kJpegEnd = {"FF", "D9"};

// What a file holds, the end marker looked for and what the check leaves.
struct Cut {
    Bytes8 content;
    std::vector<std::string> marker;
    std::size_t keep;   // bytes kept; content.size() when untouched
    const char* event;  // expected report, "" for none
};

// The file is built by the test that checks it: every test runs in a process
// of its own, and parameter values are made when the process starts, for all
// tests alike, while some of these files are megabytes long.
struct CutCase {
    const char* name;
    Cut (*make)();
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class PostCheckCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(PostCheckCut, KeepsEverythingUpToTheLastMarker)
{
    const Cut c = GetParam().make();
    fs::path dir = FreshFolder(std::string("cut-") + GetParam().name);
    Write(dir / "rec1.jpg", c.content);
    struct stat before {};
    ::stat((dir / "rec1.jpg").c_str(), &before);

    Events events;
    cPostCheck check(&events);
    check.recoFolder = dir.string() + "/";
    check.formatExtension = "jpg";
    check.endString = c.marker;
    check.processFiles();

    Bytes8 expected(c.content.begin(), c.content.begin() + static_cast<std::ptrdiff_t>(c.keep));
    EXPECT_EQ(Read(dir / "rec1.jpg"), expected);
    std::vector<std::string> expectedLog;
    if (*c.event) expectedLog.push_back(std::string(c.event) + " rec1.jpg");
    EXPECT_EQ(events.log, expectedLog);
    // Cut in place: the same file, never a rewritten copy.
    struct stat after {};
    ::stat((dir / "rec1.jpg").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    fs::remove_all(dir);
}

const std::size_t kMiB = 1 << 20;

Bytes8 ThumbnailThenLostEnd()
{
    return Concat({Soi(), ExifSegment(ThumbnailJpeg()), Tables(), Scan(EntropyData(40000))});
}

Bytes8 BrokenAfterThumbnailUpToItsEnd()
{
    return Concat(
        {Soi(), ExifSegment(ThumbnailJpeg()), Tables(), Scan(EntropyData(400)), {0xFF, 0x05}, EntropyData(90), Eoi()});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PostCheckCut,
    ::testing::Values(
        CutCase{"JunkAfterMarker",
                [] {
                    return Cut{Concat({{0xFF, 0xD8}, Body(100), {0xFF, 0xD9, 0, 0, 0x12, 0x34}}), kJpegEnd, 104,
                               "shortened"};
                }},
        CutCase{"EmbeddedThumbnailEndsEarlier",
                [] {
                    return Cut{Concat({{0xFF, 0xD8}, Body(100), {0xFF, 0xD9}, Body(70, 3), {0xFF, 0xD9}, Body(30, 5)}),
                               kJpegEnd, 176, "shortened"};
                }},
        CutCase{"AlreadyExact",
                [] {
                    return Cut{Concat({{0xFF, 0xD8}, Body(40), {0xFF, 0xD9}}), kJpegEnd, 44, ""};
                }},
        CutCase{"MarkerThenFillBytes",
                [] {
                    return Cut{Concat({Body(40), {0xFF, 0xD9, 0xFF, 0xFF}}), kJpegEnd, 42, "shortened"};
                }},
        CutCase{"NoMarker",
                [] {
                    return Cut{Body(300), kJpegEnd, 300, "endStringNotFound"};
                }},
        CutCase{"ShorterThanMarker",
                [] {
                    return Cut{Bytes8{0xFF}, kJpegEnd, 1, "endStringNotFound"};
                }},
        CutCase{"EmptyFile",
                [] {
                    return Cut{Bytes8{}, kJpegEnd, 0, "endStringNotFound"};
                }},
        // Entries are single-digit where the byte is below 16: "A" is 0x0A, "0" is 0x00.
        CutCase{"ShortSpellings",
                [] {
                    return Cut{Concat({Body(20), {0x0A, 0x00, 0x77}}), {"A", "0"}, 22, "shortened"};
                }},
        CutCase{"LowerCaseEntryNeverMatches",
                [] {
                    return Cut{Concat({Body(20), {0xFF, 0xD9, 0x77}}), {"FF", "d9"}, 23, "endStringNotFound"};
                }},
        CutCase{"LeadingZeroEntryNeverMatches",
                [] {
                    return Cut{Concat({Body(20), {0x0A, 0x77}}), {"0A"}, 22, "endStringNotFound"};
                }},
        // Larger than the 1 MiB read block: the marker straddles the boundary
        // between the last block and the one before it.
        CutCase{"MarkerAcrossReadBlocks",
                [] {
                    return Cut{Concat({Body(kMiB + 99), {0xFF, 0xD9}, Body(kMiB - 1, 9)}), kJpegEnd, kMiB + 101,
                               "shortened"};
                }},
        CutCase{"MarkerOnlyInTheFirstBlock",
                [] {
                    return Cut{Concat({Body(10), {0xFF, 0xD9}, Body(3 * kMiB, 4)}), kJpegEnd, 12, "shortened"};
                }},
        // A JPEG is cut after the end of its main image, found by walking its
        // segments: not after a later FF D9 in the data that follows it...
        CutCase{"JpegFollowedByAnotherPicturesEnd",
                [] {
                    return Cut{Concat({CameraJpeg(3000), Body(500, 2), CameraJpeg(200, 3)}), kJpegEnd,
                               CameraJpeg(3000).size(), "shortened"};
                }},
        CutCase{"LargeJpegAcrossReadBlocks",
                [] {
                    return Cut{Concat({CameraJpeg(2 * kMiB + 17), Body(kMiB, 6), Eoi()}), kJpegEnd,
                               CameraJpeg(2 * kMiB + 17).size(), "shortened"};
                }},
        // ...and never at the end marker of its embedded thumbnail when the main
        // image lost its end: then it is left as found.
        CutCase{"JpegWhoseMainImageLostItsEnd",
                [] {
                    return Cut{ThumbnailThenLostEnd(), kJpegEnd, ThumbnailThenLostEnd().size(), "mainImageEndNotFound"};
                }},
        // Where the structure breaks after the thumbnail, a marker after the break
        // still ends the picture.
        CutCase{"JpegBrokenAfterItsThumbnail",
                [] {
                    return Cut{Concat({BrokenAfterThumbnailUpToItsEnd(), Body(70)}), kJpegEnd,
                               BrokenAfterThumbnailUpToItsEnd().size(), "shortened"};
                }}),
    [](const ::testing::TestParamInfo<CutCase>& param) { return std::string(param.param.name); });

class PostCheckFolder : public ::testing::Test {
protected:
    void SetUp() override { dir = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
    void TearDown() override { fs::remove_all(dir); }
    void Run(const std::string& folder, const std::string& prefix = {})
    {
        cPostCheck check(&events);
        check.recoFolder = folder;
        check.formatExtension = "JpG";
        check.endString = kJpegEnd;
        check.namePrefix = prefix;
        check.processFiles();
    }
    fs::path dir;
    Events events;
    const Bytes8 long_ = Concat({Body(30), {0xFF, 0xD9}, Body(30, 7)});
    const Bytes8 cut_ = Concat({Body(30), {0xFF, 0xD9}});
};

TEST_F(PostCheckFolder, ChecksFilesOfTheExtensionInAnyLetterCaseOnly)
{
    for (const char* name : {"a.jpg", "B.JPG", "c.Jpg", "other.tif", "nodot"}) Write(dir / name, long_);
    fs::create_directory(dir / "sub.jpg");
    Write(dir / "sub.jpg" / "inner.jpg", long_);
    // A link must not lead the cut to a file outside the folder.
    fs::path outside = dir.string() + "-outside.jpg";
    Write(outside, long_);
    fs::create_symlink(outside, dir / "link.jpg");

    Run(dir.string());
    for (const char* name : {"a.jpg", "B.JPG", "c.Jpg"}) EXPECT_EQ(Read(dir / name), cut_) << name;
    for (const char* name : {"other.tif", "nodot"}) EXPECT_EQ(Read(dir / name), long_) << name;
    EXPECT_EQ(Read(dir / "sub.jpg" / "inner.jpg"), long_);
    EXPECT_EQ(Read(outside), long_);
    EXPECT_EQ(events.log.size(), 3u);
    fs::remove(outside);
}

TEST_F(PostCheckFolder, WithANamePrefixOnlyRecoveredFilesAreCut)
{
    for (const char* name : {"rec1.jpg", "rec12.JPG", "rec.jpg", "rec1a.jpg", "holiday.jpg"}) Write(dir / name, long_);
    Run(dir.string(), "rec");
    EXPECT_EQ(Read(dir / "rec1.jpg"), cut_);
    EXPECT_EQ(Read(dir / "rec12.JPG"), cut_);
    for (const char* name : {"rec.jpg", "rec1a.jpg", "holiday.jpg"}) EXPECT_EQ(Read(dir / name), long_) << name;
}

TEST_F(PostCheckFolder, WithAFileListOnlyThoseFilesAreCut)
{
    for (const char* name : {"rec3.jpg", "rec4.JPG", "rec5.tif", "rec1.jpg", "holiday.jpg"}) Write(dir / name, long_);
    cPostCheck check(&events);
    check.recoFolder = dir.string();
    check.formatExtension = "jpg";
    check.endString = kJpegEnd;
    check.onlyFiles = std::vector<std::string>{"rec3.jpg", "rec4.JPG", "rec5.tif", "gone.jpg"};
    check.processFiles();
    EXPECT_EQ(Read(dir / "rec3.jpg"), cut_);
    EXPECT_EQ(Read(dir / "rec4.JPG"), cut_);
    for (const char* name : {"rec5.tif", "rec1.jpg", "holiday.jpg"}) EXPECT_EQ(Read(dir / name), long_) << name;
    EXPECT_EQ(events.log,
              (std::vector<std::string>{"shortened rec3.jpg", "shortened rec4.JPG", "couldNotOpen gone.jpg r"}));

    events.log.clear();
    check.onlyFiles = std::vector<std::string>{};  // the search wrote nothing
    check.processFiles();
    EXPECT_EQ(events.log, std::vector<std::string>{"noFilesFound"});
    EXPECT_EQ(Read(dir / "rec1.jpg"), long_);
}

TEST_F(PostCheckFolder, MissingFolderOrNoMatchingFileIsReportedAndTouchesNothing)
{
    Run((dir / "missing").string());
    EXPECT_EQ(events.log, std::vector<std::string>{"noValidDir"});
    EXPECT_FALSE(fs::exists(dir / "missing"));

    events.log.clear();
    Write(dir / "a.tif", long_);
    Run(dir.string());
    EXPECT_EQ(events.log, std::vector<std::string>{"noFilesFound"});
    EXPECT_EQ(Read(dir / "a.tif"), long_);
}

}  // namespace
