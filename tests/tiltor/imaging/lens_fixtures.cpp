// SPDX-License-Identifier: GPL-3.0-or-later
#include "lens_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <lensfun.h>

namespace tiltor::imaging::testing {

// The zoom carries two ptlens calibrations, one at 18 mm and one at 55 mm. The 50 mm lens has no
// calibration block at all. The tests load this same text both here, for TestZoom, and through
// LensDatabase::FromXml, so both sides see the same coefficients.
const char kTestLensDatabase[] = R"(<lensdatabase version="1">
  <camera><maker>Testmaker</maker><model>Testmaker Body 1</model><mount>Test Mount</mount>
    <cropfactor>1.5</cropfactor></camera>
  <camera><maker>Testmaker</maker><model>Testmaker Compact 2</model><mount>testCompact2</mount>
    <cropfactor>5.6</cropfactor></camera>
  <lens><maker>Testmaker</maker><model>Testmaker 18-55mm f/3.5-5.6</model><mount>Test Mount</mount>
    <cropfactor>1.5</cropfactor>
    <calibration>
      <distortion model="ptlens" focal="18" a="0.01" b="-0.045" c="0"/>
      <distortion model="ptlens" focal="55" a="0" b="0.03" c="0"/>
    </calibration></lens>
  <lens><maker>Testmaker</maker><model>Testmaker Compact 2 (Standard)</model><mount>testCompact2</mount>
    <cropfactor>5.6</cropfactor>
    <calibration><distortion model="poly3" focal="6" k1="-0.02"/></calibration></lens>
  <lens><maker>Testmaker</maker><model>Testmaker 8mm f/3.5 Fisheye</model><mount>Test Mount</mount>
    <cropfactor>1.5</cropfactor><type>fisheye</type>
    <calibration><distortion model="poly3" focal="8" k1="-0.01"/></calibration></lens>
  <lens><maker>Testmaker</maker><model>Testmaker 50mm f/1.8</model><mount>Test Mount</mount>
    <cropfactor>1.5</cropfactor></lens>
</lensdatabase>)";

// The database is declared before the modifier, so the modifier is destroyed first.
struct TestZoom::Model {
    lfDatabase database;
    std::unique_ptr<lfModifier> modifier;
};

// Both lookups must find the body and the zoom in kTestLensDatabase. The first match of each is
// used.
TestZoom::TestZoom(float focal, int width, int height, Direction direction) : model_(std::make_unique<Model>())
{
    model_->database.Load("test", kTestLensDatabase, std::strlen(kTestLensDatabase));
    const lfCamera** cameras = model_->database.FindCameras("Testmaker", "Testmaker Body 1");
    const lfLens** lenses = model_->database.FindLenses(cameras[0], nullptr, "Testmaker 18-55mm f/3.5-5.6");
    model_->modifier = std::make_unique<lfModifier>(lenses[0], cameras[0]->CropFactor, width, height);
    // Only distortion is applied. The last argument makes the modifier map taken points to ideal
    // ones instead of ideal to taken.
    model_->modifier->Initialize(lenses[0], LF_PF_F32, focal, 8, 1000, 1, LF_RECTILINEAR, LF_MODIFY_DISTORTION,
                                 direction == Direction::Reverse);
    // This releases the arrays that the lookups returned; the camera and lens entries belong to
    // the database.
    lf_free(lenses);
    lf_free(cameras);
}

// The destructor is defaulted here, where Model is complete, because a unique_ptr cannot delete an
// incomplete type.
TestZoom::~TestZoom() = default;

std::array<double, 2> TestZoom::Place(double x, double t) const
{
    alignas(16) float place[2] = {0, 0};
    // A 1 × 1 block makes the library write exactly one coordinate pair into place.
    model_->modifier->ApplyGeometryDistortion(static_cast<float>(x), static_cast<float>(t), 1, 1, place);
    return {place[0], place[1]};
}

// This maps backwards from the result: each taken pixel asks the reversed lens where it came from
// in the ideal picture and samples there.
RawPicture ThroughTestZoom(const RawPicture& ideal, float focal)
{
    const TestZoom lens(focal, ideal.width, ideal.height, TestZoom::Direction::Reverse);
    RawPicture bent = MakeRaw(ideal.width, ideal.height, ideal.components);
    for (int t = 0; t < ideal.height; ++t) {
        for (int x = 0; x < ideal.width; ++x) {
            const auto [placeX, placeT] = lens.Place(x, t);
            // Clamping to width − 1.001 keeps x0 + 1 inside the picture. For width 48, px is at
            // most 46.999, so x0 = 46 and column 47 is the last one read. Points that fall outside
            // repeat the border pixels.
            const double px = std::clamp<double>(placeX, 0, ideal.width - 1.001);
            const double pt = std::clamp<double>(placeT, 0, ideal.height - 1.001);
            const int x0 = static_cast<int>(px);
            const int t0 = static_cast<int>(pt);
            const double fx = px - x0;
            const double ft = pt - t0;
            for (int c = 0; c < ideal.components; ++c) {
                const double top = ideal.At(x0, t0)[c] * (1 - fx) + ideal.At(x0 + 1, t0)[c] * fx;
                const double bottom = ideal.At(x0, t0 + 1)[c] * (1 - fx) + ideal.At(x0 + 1, t0 + 1)[c] * fx;
                // The four weights sum to 1, so the rounded value stays within the byte range of
                // the inputs.
                bent.At(x, t)[c] = static_cast<std::uint8_t>(std::lround(top * (1 - ft) + bottom * ft));
            }
        }
    }
    return bent;
}

Bytes LensExif(const char* cameraMake, const char* cameraModel, const char* lensModel, int focal)
{
    auto exif = makeIfd();
    // The focal length goes in as the rational focal/1, so only whole millimetres can be written.
    // The camera's first IFD links to this sub-IFD.
    exif->rational(0x920A, static_cast<std::uint32_t>(focal), 1).ascii(0xA434, lensModel);
    auto first = makeIfd();
    first->ascii(0x010F, cameraMake).ascii(0x0110, cameraModel).sub(0x8769, exif);
    return exifPayload(*first, false);
}

}  // namespace tiltor::imaging::testing
