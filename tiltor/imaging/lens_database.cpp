#include "tiltor/imaging/lens_database.h"

#include <lensfun.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace tiltor::imaging {

namespace {

// The coefficient range the settings accept.
constexpr double kLargestCoefficient = 1.0;
// Sample points per direction from the centre, and the share of the way to the picture's
// edge the first one lies at (the centre itself tells nothing about the shape).
constexpr int kSamplesPerDirection = 32;
constexpr double kFirstSample = 0.1;

struct ListDeleter {
    void operator()(const void* list) const { lf_free(const_cast<void*>(list)); }
};
template <typename T>
using FoundList = std::unique_ptr<const T*, ListDeleter>;

// The lens the facts name: by its model when the metadata gives one, else the fixed lens of
// the camera (compact cameras and phones name no lens of their own).
const lfLens* FindLens(const lfDatabase& database, const lfCamera* camera, const LensFacts& facts,
                       FoundList<lfLens>& holder)
{
    if (!facts.lensModel.empty()) {
        holder.reset(database.FindLenses(camera, nullptr, facts.lensModel.c_str()));
    } else if (camera) {
        holder.reset(database.FindLenses(camera, nullptr, "Standard"));
    }
    if (!holder || !holder.get()[0]) return nullptr;
    return holder.get()[0];
}

// Fits the correction model's radial distortion to the lens model's. The model takes a
// point at source radius r to r·(1 + s·r²) up to a common scale, with s the coefficient
// over the squared diagonal; so the ratio of ideal to source radius, against the squared
// source radius, is a straight line whose slope over its intercept is s. Points are
// taken towards the corners and the middles of the sides.
std::optional<double> FitCoefficient(const lfModifier& modifier, int width, int height)
{
    const double centreX = (width - 1) * 0.5;
    const double centreY = (height - 1) * 0.5;
    const std::array<std::array<double, 2>, 3> directions = {{{1, 1}, {1, 0}, {0, 1}}};
    double n = 0, sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    for (const auto& direction : directions) {
        for (int i = 0; i < kSamplesPerDirection; ++i) {
            const double share = kFirstSample + (1 - kFirstSample) * i / (kSamplesPerDirection - 1);
            const float idealX = static_cast<float>(centreX + share * direction[0] * centreX);
            const float idealY = static_cast<float>(centreY + share * direction[1] * centreY);
            alignas(16) float source[2] = {0, 0};
            if (!modifier.ApplyGeometryDistortion(idealX, idealY, 1, 1, source)) return std::nullopt;
            const double idealRadius = std::hypot(idealX - centreX, idealY - centreY);
            const double sourceRadius = std::hypot(source[0] - centreX, source[1] - centreY);
            if (!(sourceRadius > 0) || !std::isfinite(sourceRadius)) return std::nullopt;
            const double x = sourceRadius * sourceRadius;
            const double y = idealRadius / sourceRadius;
            n += 1;
            sumX += x;
            sumY += y;
            sumXX += x * x;
            sumXY += x * y;
        }
    }
    const double spread = n * sumXX - sumX * sumX;
    if (!(spread > 0)) return std::nullopt;
    const double slope = (n * sumXY - sumX * sumY) / spread;
    const double intercept = (sumY - slope * sumX) / n;
    if (!(intercept > 0)) return std::nullopt;
    const double diagonalSquared = static_cast<double>(width) * width + static_cast<double>(height) * height;
    const double coefficient = slope / intercept * diagonalSquared;
    if (!std::isfinite(coefficient)) return std::nullopt;
    return std::clamp(coefficient, -kLargestCoefficient, kLargestCoefficient);
}

}  // namespace

LensDatabase::LensDatabase() : database_(std::make_unique<lfDatabase>()) {}

LensDatabase::~LensDatabase() = default;

const LensDatabase& LensDatabase::standard()
{
    static const std::unique_ptr<LensDatabase> database = [] {
        std::unique_ptr<LensDatabase> loading(new LensDatabase());
        loading->loaded_ = loading->database_->Load() == LF_NO_ERROR;
        return loading;
    }();
    return *database;
}

std::unique_ptr<LensDatabase> LensDatabase::FromXml(std::string_view xml)
{
    std::unique_ptr<LensDatabase> database(new LensDatabase());
    database->loaded_ = database->database_->Load("lens database", xml.data(), xml.size()) == LF_NO_ERROR;
    return database;
}

std::optional<LensDistortion> LensDatabase::Distortion(const LensFacts& facts, int width, int height) const
{
    if (!loaded_ || facts.cameraModel.empty() || !(facts.focalLength > 0) || width < 2 || height < 2) {
        return std::nullopt;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    const FoundList<lfCamera> cameras(database_->FindCameras(
        facts.cameraMake.empty() ? nullptr : facts.cameraMake.c_str(), facts.cameraModel.c_str()));
    const lfCamera* camera = cameras && cameras.get()[0] ? cameras.get()[0] : nullptr;
    FoundList<lfLens> lenses(nullptr);
    const lfLens* lens = FindLens(*database_, camera, facts, lenses);
    if (!lens || lens->Type != LF_RECTILINEAR) return std::nullopt;

    const float crop = camera ? camera->CropFactor : lens->CropFactor;
    if (!(crop > 0)) return std::nullopt;
    lfModifier modifier(lens, crop, width, height);
    const int active = modifier.Initialize(lens, LF_PF_F32, facts.focalLength, 8.0f, 1000.0f, 1.0f, LF_RECTILINEAR,
                                           LF_MODIFY_DISTORTION, false);
    if ((active & LF_MODIFY_DISTORTION) == 0) return std::nullopt;
    const std::optional<double> coefficient = FitCoefficient(modifier, width, height);
    if (!coefficient) return std::nullopt;
    return LensDistortion{lens->Model ? lens->Model : "", *coefficient};
}

}  // namespace tiltor::imaging
