// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small lens database for tests, and pictures taken through one of its lenses.

#include "picture_fixtures.h"
#include "tiltor/imaging/metadata/lens_database.h"

#include <array>
#include <memory>

namespace tiltor::imaging::testing {

// A body with interchangeable lenses ("Testmaker Body 1"), a compact camera with its fixed
// lens ("Testmaker Compact 2"), a zoom ("Testmaker 18-55mm f/3.5-5.6": barrel at 18 mm,
// pincushion at 55 mm), a fisheye and a lens without distortion data.
extern const char kTestLensDatabase[];
// Defined here so that the fixtures need the imaging library only where this is called.
inline const LensDatabase& TestLensDatabase()
{
    static const std::unique_ptr<LensDatabase> database = LensDatabase::FromXml(kTestLensDatabase);
    return *database;
}

// The zoom of the test database on its body, as the lens library models it at `focal` mm
// for a picture of width × height. Forward, Place gives for a point of the ideal picture the
// point of the taken one; reversed, for a point of the taken picture the ideal one.
class TestZoom {
public:
    enum class Direction { Forward, Reverse };
    TestZoom(float focal, int width, int height, Direction direction);
    ~TestZoom();
    std::array<double, 2> Place(double x, double t) const;

private:
    struct Model;
    std::unique_ptr<Model> model_;
};

// The picture as the body and the zoom of the test database would have taken it at `focal`
// mm: every pixel fetched (bilinearly) from where the lens bends it away from.
RawPicture ThroughTestZoom(const RawPicture& ideal, float focal);

// An EXIF block (APP1 payload) naming the camera, the lens and the focal length in mm.
Bytes LensExif(const char* cameraMake, const char* cameraModel, const char* lensModel, int focal);

}  // namespace tiltor::imaging::testing
