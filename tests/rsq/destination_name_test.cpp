// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/output/destination_name.h"

#include "test_support.h"

#include <gtest/gtest.h>

using namespace recovery;
using namespace recovery::testing;
namespace fs = std::filesystem;

namespace {

// One destination, the highest file number the source could need, and whether the name passes.
// says is a piece of the refusal text and goes unused when the name is accepted.
struct NameCase {
    const char* what;
    std::string destination;  // below the test folder
    std::uint64_t highestNumber;
    bool accepted;
    const char* says;  // part of the refusal
};

TEST(DestinationName, RefusesNamesThatGiveHiddenOrImpossibleFiles)
{
    fs::path dir = FreshFolder("destination-name");
    const std::string d = dir.string() + "/";
    std::string deep;  // 21 folders of 200 characters: a path past 4,096 characters
    // Each folder adds 201 characters with its slash, 4,221 in all.
    for (int i = 0; i < 21; ++i) deep += std::string(200, 'f') + "/";
    // 255 − 5 − 4 = 246 characters leave room for five digits, enough for 99,999, plus four more
    // characters. 100,000 needs a sixth digit, so the same name is refused.
    const std::vector<NameCase> cases = {
        {"plain base name", d + "card", 100000, true, ""},
        {"base name in a folder still to be made", d + "new/sub/card", 9, true, ""},
        {"folder only", d, 9, false, "needs a base name"},
        {"dot", d + ".", 9, false, "needs a base name"},
        {"dot dot", d + "..", 9, false, "needs a base name"},
        {"the current folder", ".", 9, false, "needs a base name"},
        {"hidden base name", d + ".card", 9, false, "starts with a dot"},
        // 255 characters is the longest name the usual file systems take.
        {"longest name that fits", d + std::string(255 - 5 - 4, 'n'), 99999, true, ""},
        {"one character more", d + std::string(255 - 5 - 4 + 1, 'n'), 99999, false, "too long"},
        {"a larger source needs more digits", d + std::string(255 - 5 - 4, 'n'), 100000, false, "too long"},
        {"300 characters", d + std::string(300, 'n'), 1, false, "too long"},
        {"path longer than the system takes", d + deep + "card", 1, false, "shorter path"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The name passes exactly when the returned text is empty.
        std::string problem = DestinationNameProblem(c.destination, c.highestNumber, 3);
        EXPECT_EQ(problem.empty(), c.accepted) << problem;
        if (!c.accepted) {
            EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        }
    }
    fs::remove_all(dir);
}

}  // namespace
