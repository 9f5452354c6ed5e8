// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file through a temporary one: the target holds the old or the
// complete new content, and no temporary file is left behind.

#include "rsq/engine/output/file_replace.h"

#include "test_support.h"

#include <csignal>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace recovery;
using namespace recovery::testing;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Entries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t PermissionBits(const fs::path& p)
{
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

class FileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override { dir = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

}  // namespace

TEST_F(FileReplaceTest, ReplacesTheWholeFileWithTheAskedAccess)
{
    mode_t mask = ::umask(022);
    struct Case {
        const char* what;
        NewFileAccess access;
        mode_t mode;
    };
    for (const Case& c :
         {Case{"owner only", NewFileAccess::OwnerOnly, 0600}, Case{"process mask", NewFileAccess::ProcessMask, 0644}}) {
        SCOPED_TRACE(c.what);
        fs::path target = dir / "list.xml";
        std::ofstream(target) << "an older and longer content than the new one";
        Status s = ReplaceFile(target.string(), std::string("new\0content", 11), c.access);
        EXPECT_TRUE(s.ok()) << s.error();
        EXPECT_EQ(ReadAll(target), std::string("new\0content", 11));
        EXPECT_EQ(PermissionBits(target), c.mode);
        EXPECT_EQ(Entries(dir), std::vector<std::string>{"list.xml"});
    }
    ::umask(mask);
}

TEST_F(FileReplaceTest, AFailureLeavesTheTargetAndNoTemporaryFile)
{
    // The target is a folder with something in it: the rename over it fails
    // after the content was written.
    fs::create_directories(dir / "busy" / "inside");
    Status overFolder = ReplaceFile((dir / "busy").string(), "content");
    EXPECT_FALSE(overFolder.ok());
    EXPECT_NE(overFolder.error().find((dir / "busy").string()), std::string::npos) << overFolder.error();
    EXPECT_TRUE(fs::is_directory(dir / "busy" / "inside"));
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"busy"});

    // The folder does not exist: nothing can be made, nothing is created.
    Status noFolder = ReplaceFile((dir / "absent" / "list.xml").string(), "content");
    EXPECT_FALSE(noFolder.ok());
    EXPECT_NE(noFolder.error().find("absent"), std::string::npos) << noFolder.error();
    EXPECT_FALSE(fs::exists(dir / "absent"));

    // The disk fills up while writing (a file-size limit stands in for it).
    fs::path target = dir / "list.xml";
    std::ofstream(target) << "old";
    struct rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Status full = ReplaceFile(target.string(), std::string(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(full.ok());
    EXPECT_NE(full.error().find(target.string()), std::string::npos) << full.error();
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"busy", "list.xml"}));
}
