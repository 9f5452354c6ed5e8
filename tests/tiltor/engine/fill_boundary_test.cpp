// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/correction/fill_boundary.h"

#include <cstdint>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

namespace tiltor {
namespace {

// A 200 × 150 gray plane with a photograph's grain, where `flat` marks the pixels of one
// uniform gray level (`level`).
WorkingImage Plane(const std::function<bool(int x, int y)>& flat, int level)
{
    WorkingImage image;
    image.rawGray.Allocate(200, 150);
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 200; ++x) {
            // Pixels off the fill get grain from 90 to 149, computed from x and y so the plane is
            // the same on every run.
            image.rawGray(x, y) = static_cast<std::uint8_t>(flat(x, y) ? level : 90 + (x * 7919 + y * 104729) % 60);
        }
    }
    return image;
}

TEST(RunsAlongUniformFill, OnlyTheEdgeOfAFillThatReachesTheBorder)
{
    struct Case {
        const char* name;
        std::function<bool(int, int)> flat;
        int level;
        double bottomX, topX;  // the segment runs from (bottomX, 15) to (topX, 135)
        bool expected;
    };
    // Each segment lies on the fill's edge: 19.5 falls between flat column 19 and grain column 20,
    // and the wedge edge x = 12 + y/10 gives 13 at row 15 and 25 at row 135.
    const Case cases[] = {
        {"white frame on the left", [](int x, int) { return x < 20; }, 255, 19.5, 19.5, true},
        {"black frame on the right", [](int x, int) { return x > 179; }, 0, 179.5, 179.5, true},
        {"gray corner wedge", [](int x, int y) { return x < 12 + y / 10; }, 128, 13, 25, true},
        {"grain on both sides", [](int, int) { return false; }, 0, 19.5, 19.5, false},
        {"flat patch inside the picture", [](int x, int y) { return x >= 40 && x < 60 && y > 10 && y < 140; }, 200,
         59.5, 59.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkingImage image = Plane(c.flat, c.level);
        EXPECT_EQ(RunsAlongUniformFill(image, c.bottomX, 15, c.topX, 135), c.expected);
    }
    // A default WorkingImage has no gray plane, and the answer must then be false rather than a
    // failure.
    EXPECT_FALSE(RunsAlongUniformFill(WorkingImage{}, 20, 15, 20, 135)) << "no gray plane";
}

}  // namespace
}  // namespace tiltor
