// SPDX-License-Identifier: GPL-3.0-or-later
// The 35-mm focal length from the tag, the camera table and the sensor width, and
// the focal length a picture is corrected with.

#include "tiltor/imaging/metadata/focal_length.h"

#include "tiltor/imaging/metadata/camera_table.h"

#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace tiltor::imaging {
namespace {

// Each row gives a model, a reference focal length and its 35-mm equivalent. The focal length is
// scaled by the second over the first: 7.4 × 50 / 8.285714 = 44.66 becomes 44. The two "Twice
// Listed" rows give 50 or 20 for 10 mm.
constexpr CameraRow kSmallRows[] = {
    {"Canon DIGITAL IXUS 30", 8.285714, 50.0},
    {"Twice Listed", 10.0, 50.0},
    {"Twice Listed", 25.0, 50.0},
};

TEST(Focal35, TagTableAndSensorWidthInTheirOrder)
{
    // A default CameraTable has no rows, so those cases fall through to the tag or the sensor
    // width.
    const CameraTable small{kSmallRows};
    const CameraTable empty;
    struct Case {
        const char* name;
        FocalEvidence evidence;
        const CameraTable* table;
        int focal35;
        float ccdWidth;
    };
    // The table comes first, then a non-zero tag, then the sensor width. That width is 2304 × 10 /
    // 4000 = 5.76, and 7.0 × 36 / 5.76 = 43.75 rounds to 44. A zero unit gives no width. The
    // hostile case overflows and is held at 2147483647.
    const Case cases[] = {
        {"table match truncates", {7.4f, 0, "Canon DIGITAL IXUS 30", 0, 0, 0}, &small, 44, 0},
        {"table wins over the tag", {7.4f, 45, "Canon DIGITAL IXUS 30", 0, 0, 0}, &small, 44, 0},
        {"letter case differs", {7.4f, 0, "CANON DIGITAL IXUS 30", 0, 0, 0}, &small, 0, 0},
        {"trailing blank differs", {7.4f, 0, "Canon DIGITAL IXUS 30 ", 0, 0, 0}, &small, 0, 0},
        {"last matching row decides", {10.0f, 0, "Twice Listed", 0, 0, 0}, &small, 20, 0},
        {"sensor width rounds", {7.0f, 0, "Unknown", 4000, 10, 2304}, &small, 44, 5.76f},
        {"sensor width without unit", {7.0f, 0, "Unknown", 4000, 0, 2304}, &small, 0, 0},
        {"tag kept when sensor known", {7.0f, 28, "Unknown", 4000, 10, 2304}, &small, 28, 5.76f},
        {"no focal length keeps the tag", {0.0f, 35, "Canon DIGITAL IXUS 30", 4000, 10, 2304}, &small, 35, 5.76f},
        {"empty table, tag", {7.4f, 45, "Canon DIGITAL IXUS 30", 0, 0, 0}, &empty, 45, 0},
        {"empty table, sensor width", {7.0f, 0, "Canon DIGITAL IXUS 30", 4000, 10, 2304}, &empty, 44, 5.76f},
        {"hostile sizes", {3e38f, 0, "Unknown", 1, 1e-30, 1}, &empty, 2147483647, 1e-30f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Focal35 result = deriveFocal35(c.evidence, *c.table);
        EXPECT_EQ(result.exifFocal35, c.focal35);
        EXPECT_FLOAT_EQ(result.ccdWidth, c.ccdWidth);
    }
}

// Values from 8 through 200 inclusive are used and flagged as from EXIF. Anything else, including
// 0 and negatives, gives the fallback 28 with the flag false. 7 and 201 test the edges.
TEST(Focal35, PictureValueUsedOnlyBetween8And200)
{
    struct Case {
        int exifFocal35;
        FocalChoice expected;
    };
    const Case cases[] = {{0, {28, false}},   {7, {28, false}},   {8, {8, true}},
                          {200, {200, true}}, {201, {28, false}}, {-5, {28, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exifFocal35);
        const FocalChoice choice = chooseFocalLength(c.exifFocal35, 28);
        EXPECT_EQ(choice.currentFocalLength, c.expected.currentFocalLength);
        EXPECT_EQ(choice.focalFromExif, c.expected.focalFromExif);
    }
}

TEST(CameraTable, StandardTableHoldsTheCheckedRows)
{
    const CameraTable& table = CameraTable::standard();
    // The standard table holds the same IXUS 30 row as kSmallRows, so 7.4 mm again gives 44.
    EXPECT_EQ(table.focal35("Canon DIGITAL IXUS 30", 7.4f), 44);
    struct Case {
        const char* model;
        double reference;
    };
    const Case cases[] = {
        {"Canon DIGITAL IXUS 30", 8.285714},    {"Canon EOS 10D", 31.25}, {"Canon EOS 5D", 50.0},
        {"Canon EOS-1D Mark II", 40.0},         {"NIKON D70", 32.894737}, {"NIKON D200", 33.333333},
        {"PENTAX *ist DS", 32.679739},          {"Revio C2", 6.081081},   {"HP PhotoSmart R927  (V01.00)", 10.714286},
        {"<Digimax i5, Samsung #1>", 8.461538}, {"PDR-T30", 7.631579},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // 1.01 times the reference is 50.5 mm on 35-mm film whatever the rounding.
        EXPECT_EQ(table.focal35(c.model, c.reference * 1.01), 50);
    }
    // The last row is checked by name, so rows added after it would fail here.
    EXPECT_EQ(table.rows().back().model, std::string("PDR-T30"));
    // Every checked row must have a positive reference and a 35-mm value of exactly 50.
    for (const CameraRow& row : table.rows()) {
        ASSERT_GT(row.referenceFocalLength, 0) << row.model;
        ASSERT_EQ(row.referenceFocalLength35, 50.0) << row.model;
    }
}

#ifdef TILTOR_HAVE_CAMERA_DATABASE
TEST(CameraTable, StandardTableIncludesTheCameraDatabase)
{
    const CameraTable& table = CameraTable::standard();
    // Model matching is exact in letter case (see "letter case differs"), so both spellings of a
    // maker must be present as rows.
    EXPECT_GT(table.rows().size(), 700u);
    // Models as the cameras write them, also with the maker in capitals.
    EXPECT_TRUE(table.focal35("Nikon D40", 20).has_value());
    EXPECT_TRUE(table.focal35("NIKON D40", 20).has_value());
    EXPECT_TRUE(table.focal35("Canon EOS 400D DIGITAL", 20).has_value());
}
#endif

}  // namespace
}  // namespace tiltor::imaging
