// SPDX-License-Identifier: GPL-3.0-or-later
// The lens database: which pictures find their lens, how closely the correction model's one
// coefficient follows a lens's own distortion, and how the loader hands it to the session.
#include "tiltor/imaging/metadata/lens_database.h"

#include "lens_fixtures.h"
#include "picture_fixtures.h"
#include "test_support.h"
#include "tiltor/engine/correction/correction_model.h"
#include "tiltor/imaging/read/picture_loader.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

namespace tiltor::imaging::testing {
namespace {

LensFacts Facts(const char* model, const char* lens, float focal)
{
    return {"Testmaker", model, "", lens, focal};
}

TEST(LensDatabase, FindsTheLensThePictureNames)
{
    struct Case {
        const char* name;
        LensFacts facts;
        const char* lens;  // nullptr: nothing found
    };
    const Case cases[] = {
        {"lens named by the metadata", Facts("Testmaker Body 1", "Testmaker 18-55mm f/3.5-5.6", 18),
         "Testmaker 18-55mm f/3.5-5.6"},
        {"lens named without its maker", Facts("Testmaker Body 1", "18-55mm f/3.5-5.6", 24),
         "Testmaker 18-55mm f/3.5-5.6"},
        {"compact camera with its fixed lens", Facts("Testmaker Compact 2", "", 6), "Testmaker Compact 2 (Standard)"},
        {"camera unknown, lens known",
         {"Othermaker", "Other Body", "", "Testmaker 18-55mm f/3.5-5.6", 35},
         "Testmaker 18-55mm f/3.5-5.6"},
        {"body that names no lens", Facts("Testmaker Body 1", "", 18), nullptr},
        {"lens unknown", Facts("Testmaker Body 1", "Othermaker 10-20mm f/4", 10), nullptr},
        {"lens name without a focal length", Facts("Testmaker Body 1", "Testmaker", 18), nullptr},
        {"lens name of punctuation", Facts("Testmaker Body 1", "----", 18), nullptr},
        {"focal length the lens does not have", Facts("Testmaker Body 1", "Testmaker 18-55mm f/3.5-5.6", 200), nullptr},
        {"focal length written as a decimal", Facts("Testmaker Body 1", "18.0-55.0 mm f/3.5-5.6", 55),
         "Testmaker 18-55mm f/3.5-5.6"},
        {"fisheye", Facts("Testmaker Body 1", "Testmaker 8mm f/3.5 Fisheye", 8), nullptr},
        {"lens without distortion data", Facts("Testmaker Body 1", "Testmaker 50mm f/1.8", 50), nullptr},
        {"focal length unknown", Facts("Testmaker Body 1", "Testmaker 18-55mm f/3.5-5.6", 0), nullptr},
        {"no camera named", {"", "", "", "Testmaker 18-55mm f/3.5-5.6", 18}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<LensDistortion> found = TestLensDatabase().Distortion(c.facts, 3000, 2000);
        ASSERT_EQ(found.has_value(), c.lens != nullptr);
        if (found) {
            EXPECT_EQ(found->lensName, c.lens);
        }
    }
    EXPECT_FALSE(LensDatabase::FromXml("<lensdatabase")->Distortion(Facts("Testmaker Body 1", "", 6), 3000, 2000))
        << "a database that cannot be read knows no lens";
}

// Points of a straight line in the ideal picture, moved to where the lens puts them.
std::vector<std::array<double, 2>> ThroughTheLens(const TestZoom& lens, double x1, double t1, double x2, double t2)
{
    std::vector<std::array<double, 2>> points;
    for (int i = 0; i <= 40; ++i) {
        const double share = i / 40.0;
        points.push_back(lens.Place(x1 + share * (x2 - x1), t1 + share * (t2 - t1)));
    }
    return points;
}

// The largest distance of the points from the chord between the first and the last.
double Bow(const std::vector<std::array<double, 2>>& points)
{
    const auto& [ax, at] = points.front();
    const auto& [bx, bt] = points.back();
    const double length = std::hypot(bx - ax, bt - at);
    double bow = 0;
    for (const auto& [x, t] : points) {
        bow = std::max(bow, std::fabs((bx - ax) * (at - t) - (ax - x) * (bt - at)) / length);
    }
    return bow;
}

// Lines near the picture's edges, bent by the lens, come out nearly straight when the
// correction model's distortion takes the fitted coefficient: for barrel and pincushion,
// a pure cubic model and one with more terms, on a landscape and a portrait picture.
TEST(LensDatabase, TheCoefficientStraightensWhatTheLensBends)
{
    const struct {
        float focal;
        int width, height;
        bool barrel;
    } cases[] = {{18, 3000, 2000, true}, {55, 3000, 2000, false}, {18, 2000, 3000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.focal) + " mm, " + std::to_string(c.width) + " x " + std::to_string(c.height));
        const LensFacts facts = Facts("Testmaker Body 1", "Testmaker 18-55mm f/3.5-5.6", c.focal);
        const std::optional<LensDistortion> found = TestLensDatabase().Distortion(facts, c.width, c.height);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->coefficient > 0, c.barrel) << found->coefficient;

        const TestZoom lens(c.focal, c.width, c.height, TestZoom::Direction::Forward);
        const RadialDistortion model = RadialDistortion::Make(found->coefficient, c.width, c.height);
        const double w = c.width, h = c.height;
        const double lines[][4] = {{0.06 * w, 0.05 * h, 0.06 * w, 0.95 * h},
                                   {0.9 * w, 0.05 * h, 0.9 * w, 0.95 * h},
                                   {0.05 * w, 0.08 * h, 0.95 * w, 0.08 * h}};
        for (const auto& line : lines) {
            std::vector<std::array<double, 2>> bent = ThroughTheLens(lens, line[0], line[1], line[2], line[3]);
            std::vector<std::array<double, 2>> mended;
            for (const auto& [x, t] : bent) {
                double ix = 0, it = 0;
                SourceToIdeal(model, x, t, ix, it);
                mended.push_back({ix, it});
            }
            EXPECT_GT(Bow(bent), 2.0);
            EXPECT_LT(Bow(mended), 0.2 * Bow(bent)) << "bent by " << Bow(bent) << " px";
        }
    }
}

// The loader looks the picture's lens up; the coefficient stands in for the settings'
// distortion only while those give none and the user wants it.
TEST(LensDatabase, TheLoaderHandsTheLensToTheSession)
{
    ScratchDir dir;
    const std::string named = dir.file("named.jpg");
    const Bytes exif = LensExif("Testmaker", "Testmaker Body 1", "Testmaker 18-55mm f/3.5-5.6  ", 18);
    ASSERT_TRUE(writeFile(named, EncodeJpeg(MakeRaw(48, 32, 3), 90, {{0xE1, exif}})));
    const std::string plain = dir.file("plain.jpg");
    ASSERT_TRUE(writeFile(plain, EncodeJpeg(MakeRaw(48, 32, 3), 90)));

    TiltorSession session;
    PictureSource source;
    NullProgress progress;
    CollectedReports reports;
    MetadataContext context = reports.context();
    context.lensDatabase = &TestLensDatabase();
    ASSERT_TRUE(LoadPicture(named, session, source, progress, context).ok());
    EXPECT_EQ(source.lens.lensModel, "Testmaker 18-55mm f/3.5-5.6") << "trailing blanks are dropped";
    EXPECT_EQ(source.lens.focalLength, 18.0f);
    ASSERT_TRUE(session.lensDistortion);
    EXPECT_EQ(session.lensName, "Testmaker 18-55mm f/3.5-5.6");
    const double lens = *session.lensDistortion;
    EXPECT_EQ(lens, TestLensDatabase().Distortion(source.lens, 48, 32)->coefficient);

    EXPECT_EQ(session.DistortionForCorrection(), lens);
    EXPECT_EQ(session.correction.currentDistortion, lens) << "in force from the load on (Adjust starts there)";
    session.settings.distortion = -0.25;
    EXPECT_EQ(session.DistortionForCorrection(), -0.25) << "a distortion the user set wins";
    session.settings.distortion = 0;
    session.useLensDistortion = false;
    EXPECT_EQ(session.DistortionForCorrection(), 0.0);

    session.useLensDistortion = true;
    ASSERT_TRUE(LoadPicture(named, session, source, progress, context).ok());
    EXPECT_FALSE(LoadPicture(dir.file("missing.jpg"), session, source, progress, context).ok());
    ASSERT_TRUE(LoadPicture(plain, session, source, progress, context).ok());
    EXPECT_FALSE(session.lensDistortion) << "the next picture does not inherit the lens";
    EXPECT_TRUE(session.lensName.empty());
    EXPECT_EQ(session.correction.currentDistortion, 0.0) << "nor its distortion, even past a failed load";

    // A distortion set by hand carries over to the next picture, as it always has.
    session.correction.currentDistortion = 0.125;
    ASSERT_TRUE(LoadPicture(plain, session, source, progress, context).ok());
    EXPECT_EQ(session.correction.currentDistortion, 0.125);
}

}  // namespace
}  // namespace tiltor::imaging::testing
