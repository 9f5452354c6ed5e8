// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/formats/configuration.h"
#include "rsq/engine/formats/format_cipher.h"
#include "rsq/engine/search/rsq.h"
#include "test_support.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

using namespace recovery;
using namespace recovery::testing;
namespace fs = std::filesystem;

namespace {

// The phrase has 24 characters, as do the wrong phrases used below, so a refusal depends on its
// content and not on its length.
const std::string kPhrase = "abcdefghijklmnopqrstuvwx";

TEST(FormatListCipher, RoundTripsAndRefusesDamageOrTheWrongPhrase)
{
    std::string plain = SmallListXml();
    Result<std::string> enc = EncipherFormatList(plain, kPhrase);
    ASSERT_TRUE(enc.ok()) << enc.error();
    // No plain tag of the list shows through in the enciphered text.
    EXPECT_EQ(enc.value().find("<format>"), std::string::npos);

    Result<std::string> dec = DecipherFormatList(enc.value(), kPhrase);
    ASSERT_TRUE(dec.ok()) << dec.error();
    EXPECT_EQ(dec.value(), plain);

    // A trailing CR LF, as a download may append, is harmless.
    EXPECT_TRUE(DecipherFormatList(enc.value() + "\r\n", kPhrase).ok());
    // Two encipherings of the same list differ (fresh salt and nonce).
    EXPECT_NE(EncipherFormatList(plain, kPhrase).value(), enc.value());

    std::string tampered = enc.value();
    // The middle character always changes: an 'A' becomes 'B', anything else becomes 'A'.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(DecipherFormatList(tampered, kPhrase).ok());
    EXPECT_FALSE(DecipherFormatList(enc.value(), "another phrase of 24 chr").ok());
    // Half of the enciphered text, the plain XML itself and an empty phrase must each be refused
    // like damage or a wrong phrase.
    EXPECT_FALSE(DecipherFormatList(enc.value().substr(0, enc.value().size() / 2), kPhrase).ok());
    EXPECT_FALSE(DecipherFormatList(plain, kPhrase).ok());
    EXPECT_FALSE(DecipherFormatList(enc.value(), "").ok());
}

class FormatListFileTest : public ::testing::Test {
protected:
    void SetUp() override { dir = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
    void TearDown() override { fs::remove_all(dir); }
    // write stores the content in binary mode and returns the path, so a case can be built and
    // named in one expression.
    fs::path write(const std::string& name, const std::string& content)
    {
        std::ofstream(dir / name, std::ios::binary) << content;
        return dir / name;
    }
    fs::path dir;
};

TEST_F(FormatListFileTest, ReadingSelectsJpgAndKeepsTheTableOnFailure)
{
    rsq engine;
    auto good = write("formatlist.xml", EncipherFormatList(SmallListXml(), kPhrase).value());
    ASSERT_TRUE(Succeeded(engine.ReadFormatList(good.string(), kPhrase)));
    // After a good read the picture types start with Auto, and the choice falls on JPG, which also
    // becomes the current format.
    EXPECT_EQ(engine.pictureTypes(), (std::vector<std::string>{"Auto", "JPG", "TIFF", "GIF"}));
    EXPECT_EQ(engine.settings.pictureChoice, "JPG");
    EXPECT_EQ(engine.CurrentFormat().name, "JPG");

    struct Case {
        const char* what;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"missing file", (dir / "absent.xml").string()},
        {"not enciphered", write("plain.xml", SmallListXml()).string()},
        {"enciphered text that is not XML",
         write("junk.xml", EncipherFormatList("<formatlist>", kPhrase).value()).string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Status read = engine.ReadFormatList(c.path, kPhrase);
        EXPECT_FALSE(read.ok());
        EXPECT_NE(read.error().find(c.path), std::string::npos) << read.error();  // names the file it could not use
        // The table keeps its 9 entries from the good read above after each refused file.
        EXPECT_EQ(engine.formatTable().size(), 9u);
    }
}

// A wrong file given as the list (a device, a disk image) is refused by its size
// before it is read into memory; a device that never ends is read only up to the bound.
TEST_F(FormatListFileTest, FilesLargerThanAListCanBeAreRefusedUnread)
{
    // resize_file makes the file sparse, so a 40 MiB image costs no disk space.
    auto sized = [&](const char* name, std::uintmax_t size) {
        fs::path p = write(name, "");
        fs::resize_file(p, size);  // sparse: costs no disk
        return p.string();
    };
    struct Case {
        const char* what;
        std::string path;
        bool accepted;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"exactly the bound", sized("exact.xml", kMaxFormatListBytes), true, ""},
        {"one byte more", sized("over.xml", kMaxFormatListBytes + 1), false, "larger than 8 MB"},
        {"a disk image", sized("card.img", 40u << 20), false, "larger than 8 MB"},
        {"a device that never ends", "/dev/zero", false, "more than 8 MB"},
        {"a folder", dir.string(), false, "is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result<std::string> content = ReadFormatListFile(c.path);
        EXPECT_EQ(content.ok(), c.accepted) << content.error();
        if (c.accepted) {
            EXPECT_EQ(content.value().size(), fs::file_size(c.path));
            continue;
        }
        // A refusal yields an empty value besides the error text.
        EXPECT_TRUE(content.value().empty());
        EXPECT_NE(content.error().find(c.says), std::string::npos) << content.error();
        // The engine's reading gives the same reason.
        rsq engine;
        Status read = engine.ReadFormatList(c.path, kPhrase);
        EXPECT_FALSE(read.ok());
        EXPECT_NE(read.error().find(c.says), std::string::npos) << read.error();
    }
}

TEST_F(FormatListFileTest, ConfigurationFileAndEnvironment)
{
    write("rsq.conf", "# comment\nformatlist_passphrase = from-the-file-24-chars!!\nupdate_server=https://u.example\n");
    ::unsetenv("RSQ_FORMATLIST_PASSPHRASE");
    Configuration c = LoadConfiguration(dir.string());
    EXPECT_EQ(c.passPhrase, "from-the-file-24-chars!!");
    EXPECT_EQ(c.updateServer, "https://u.example");
    EXPECT_FALSE(c.plainCarving);
    // Both spacing styles around "=" are read, and "1" and "0" turn plain carving on and off.
    for (const auto& [line, plain] : {std::pair{"plainCarving = 1\n", true}, {"plainCarving=0\n", false}}) {
        write("rsq.conf", line);
        EXPECT_EQ(LoadConfiguration(dir.string()).plainCarving, plain) << line;
    }
    write("rsq.conf", "# comment\nformatlist_passphrase = from-the-file-24-chars!!\nupdate_server=https://u.example\n");
    ::setenv("RSQ_FORMATLIST_PASSPHRASE", "from-the-environment-24c", 1);
    // The environment variable wins over the passphrase written in the file.
    EXPECT_EQ(LoadConfiguration(dir.string()).passPhrase, "from-the-environment-24c");
    ::unsetenv("RSQ_FORMATLIST_PASSPHRASE");

    // The user's copy of the list (written by updates) takes precedence.
    fs::path data = dir / "data";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    // XDG_DATA_HOME is set but holds no copy yet, so the list beside the program is read.
    EXPECT_EQ(FormatListPath(dir.string()), (dir / "formatlist.xml").string());
    fs::create_directories(data / "rsq");
    std::ofstream(data / "rsq" / "formatlist.xml") << "x";
    EXPECT_EQ(FormatListPath(dir.string()), (data / "rsq" / "formatlist.xml").string());
    ::unsetenv("XDG_DATA_HOME");
}

// An installed program reads and stores updated lists in the user's data folder and never
// writes beside itself; one in its build tree (marked by the build) keeps the list next to it.
TEST_F(FormatListFileTest, UpdatedListBesideTheProgramOnlyInTheBuildTree)
{
    const fs::path data = dir / "data";
    const fs::path userList = data / "rsq" / "formatlist.xml";
    const fs::path ownList = dir / "formatlist.xml";
    fs::create_directories(userList.parent_path());
    std::ofstream(userList) << "x";
    const char* oldHome = std::getenv("HOME");
    // getenv's string can be overwritten by a later setenv, so the old HOME is copied before HOME
    // is changed.
    const std::string savedHome = oldHome ? oldHome : "";
    struct Case {
        const char* what;
        bool buildTree;
        const char* dataHome;  // XDG_DATA_HOME, nullptr: unset
        fs::path reads, stores;
    };
    // A relative XDG_DATA_HOME is treated as unset, so updates go under HOME/.local/share; in the
    // build tree the list beside the program is read and stored even when a user copy exists.
    const Case cases[] = {
        {"installed, XDG_DATA_HOME", false, data.c_str(), userList, userList},
        {"installed, relative XDG_DATA_HOME is ignored", false, "relative", ownList,
         dir / "home/.local/share/rsq/formatlist.xml"},
        {"installed, no XDG_DATA_HOME", false, nullptr, ownList, dir / "home/.local/share/rsq/formatlist.xml"},
        {"build tree, a user copy exists", true, data.c_str(), ownList, ownList},
        {"build tree, no XDG_DATA_HOME", true, nullptr, ownList, ownList},
    };
    ::setenv("HOME", (dir / "home").c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.buildTree)
            std::ofstream(dir / kBuildTreeMarker) << "";
        else
            fs::remove(dir / kBuildTreeMarker);
        if (c.dataHome)
            ::setenv("XDG_DATA_HOME", c.dataHome, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(RunsFromBuildTree(dir.string()), c.buildTree);
        EXPECT_EQ(FormatListPath(dir.string()), c.reads.string());
        EXPECT_EQ(UpdatedFormatListPath(dir.string()), c.stores.string());
    }
    fs::remove(dir / kBuildTreeMarker);
    ::unsetenv("XDG_DATA_HOME");
    // HOME is put back as it was, or removed if it was not set before.
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(ShippedFormatList, HoldsThePhotographersTypes)
{
    // RSQ_SOURCE_DIR points at the source tree, so the list read is the one that ships, not one
    // made by the test.
    std::ifstream in(std::string(RSQ_SOURCE_DIR) + "/resources/rsq/formatlist.source.xml");
    std::string xml{std::istreambuf_iterator<char>(in), {}};
    Result<FormatList> r = ParseFormatList(xml);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r.value().problems.empty());
    EXPECT_EQ(r.value().records.front().name, "Auto");
    const FormatTable& t = r.value().records;
    // The candidate names for Auto with automatic thumbnails and their signature set are built
    // once and shared by every case.
    auto auto_ = BuildCandidateNames(t, "Auto", ThumbnailOption::Automatic);
    auto set = BuildSignatureSet(t, auto_);
    struct Case {
        std::vector<std::uint8_t> start;
        const char* ext;
    };
    const std::vector<Case> cases = {
        {Bytes({0xFF, 0xD8, 0xFF, 0xE0}), "jpg"},
        {Bytes({0x49, 0x49, 0x2A, 0x00, 0x08, 0x00}), "tif"},
        {Bytes({0x4D, 0x4D, 0x00, 0x2A}), "tif"},
        {Bytes({0x49, 0x49, 0x2A, 0x00, 0x10, 0x00, 0x00, 0x00, 0x43, 0x52}), "cr2"},
        {Bytes({0x49, 0x49, 0x1A, 0x00, 0x00, 0x00, 0x48, 0x45, 0x41, 0x50, 0x43, 0x43, 0x44, 0x52}), "crw"},
        {Bytes({0x49, 0x49, 0x52, 0x4F}), "orf"},
        {Bytes({0x49, 0x49, 0x55, 0x00}), "rw2"},
        {Bytes({'F', 'U', 'J', 'I', 'F', 'I', 'L', 'M', 'C', 'C', 'D', '-', 'R', 'A', 'W'}), "raf"},
        {Bytes({0x00, 0x4D, 0x52, 0x4D}), "mrw"},
        {Bytes({'F', 'O', 'V', 'b'}), "x3f"},
        {Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), "png"},
        {Bytes({'G', 'I', 'F', '8', '9', 'a'}), "gif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        // A fresh MatchState per case keeps the format found by one case from reaching the next.
        MatchState s;
        EXPECT_TRUE(MatchSignatures(t, set, auto_, c.start, "Auto", ThumbnailOption::Automatic, s));
        EXPECT_EQ(s.CurrentFormat.ext, c.ext);
    }
}

}  // namespace
