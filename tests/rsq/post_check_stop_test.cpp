// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/search/post_check.h"
#include "test_support.h"

#include <fstream>

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace recovery;
using namespace recovery::testing;
namespace fs = std::filesystem;

namespace {

// 82 bytes with one FF D9 after the first 40, so a cut file keeps 42 bytes.
const std::string kLong = std::string(40, 'a') + "\xFF\xD9" + std::string(40, 'b');

// Asks the check to stop once it has cut stopAfter files, as Ctrl+C would.
struct StopAfter : PostCheckListener {
    // Set after the check is built, since the check takes the listener when it is constructed.
    cPostCheck* check = nullptr;
    int stopAfter = 0;
    int cut = 0;
    std::vector<std::pair<std::size_t, std::size_t>> canceled;
    std::vector<std::string> unreadable;
    int noFiles = 0;
    void shortened(const std::string&, std::uint64_t, std::uint64_t) override
    {
        // Raises the stop flag from inside the report of the stopAfter-th cut, while processFiles
        // is still running.
        if (++cut == stopAfter) check->StopPostCheck = true;
    }
    // Records how many files were checked and how many were left when the stop took effect.
    void PostCheckCanceled(std::size_t checked, std::size_t left) override { canceled.emplace_back(checked, left); }
    void folderNotReadable(const std::string& reason) override { unreadable.push_back(reason); }
    void noFilesFound() override { ++noFiles; }
};

TEST(PostCheckStop, FinishesTheFileInHandAndReportsWhatIsLeft)
{
    fs::path dir = FreshFolder("postcheck-stop");
    for (int i = 1; i <= 5; ++i) std::ofstream(dir / ("rec" + std::to_string(i) + ".jpg"), std::ios::binary) << kLong;

    StopAfter listener;
    cPostCheck check(&listener);
    listener.check = &check;
    listener.stopAfter = 2;
    check.recoFolder = dir.string();
    check.formatExtension = "jpg";
    check.endString = {"FF", "D9"};
    check.processFiles();

    // Files are expected in name order: rec1 and rec2 cut, the three after them untouched, and a
    // single cancel report of 2 checked and 3 left.
    EXPECT_EQ(listener.cut, 2);
    ASSERT_EQ(listener.canceled.size(), 1u);
    EXPECT_EQ(listener.canceled[0], std::make_pair(std::size_t{2}, std::size_t{3}));
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(fs::file_size(dir / ("rec" + std::to_string(i) + ".jpg")), i <= 2 ? 42u : kLong.size()) << i;
    fs::remove_all(dir);
}

// Run as an ordinary user: root lists any folder. Under root the check runs in a
// child process that has given up root first.
TEST(PostCheckStop, AFolderThatCannotBeListedIsNotReportedAsEmpty)
{
    fs::path dir = FreshFolder("postcheck-unreadable");
    std::ofstream(dir / "rec1.jpg", std::ios::binary) << kLong;
    ::chmod(dir.c_str(), 0311);  // entering allowed, listing not

    // 0: reported as unreadable; 1: reported as empty; 2: something else.
    auto check = [&] {
        StopAfter listener;
        cPostCheck postCheck(&listener);
        postCheck.recoFolder = dir.string();
        postCheck.formatExtension = "jpg";
        postCheck.endString = {"FF", "D9"};
        postCheck.processFiles();
        if (listener.noFiles != 0) return 1;
        return listener.unreadable.size() == 1 ? 0 : 2;
    };
    int result = 0;
    if (::geteuid() == 0) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Supplementary groups and the group are dropped before the user, because after setuid
            // the process may no longer change them; exit code 3 marks any failure.
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
            ::_exit(check());
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that crashed or was killed has no exit code to compare.
        ASSERT_TRUE(WIFEXITED(status));
        result = WEXITSTATUS(status);
    } else {
        result = check();
    }
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(result, 0) << "1: reported as a folder without files, 3: could not drop root";
    // The file in the folder that cannot be listed must keep all 82 bytes.
    EXPECT_EQ(fs::file_size(dir / "rec1.jpg"), kLong.size());
    fs::remove_all(dir);
}

}  // namespace
