// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/metadata/lens_database.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <lensfun.h>

namespace tiltor::imaging {

namespace {

// The coefficient range the settings accept.
constexpr double kLargestCoefficient = 1.0;
// Sample points per direction from the centre, and the share of the way to the picture's
// edge the first one lies at (the centre itself tells nothing about the shape).
constexpr int kSamplesPerDirection = 32;
constexpr double kFirstSample = 0.1;

// Reads the installed database the way its own update tool expects: a database fetched by
// the update tool (the user's, else the system's) in place of the packaged one, then the
// user's own files, which override entries of the same names. (The library's own search
// does the same but leaves one allocation behind each time.)
bool LoadInstalledDatabase(lfDatabase& database)
{
    namespace fs = std::filesystem;
    const char* home = std::getenv("HOME");
    std::vector<fs::path> candidates;
    if (home && *home) candidates.push_back(fs::path(home) / ".local/share/lensfun/updates/version_1");
    candidates.push_back("/var/lib/lensfun-updates/version_1");
    candidates.push_back(TILTOR_LENS_DATABASE_DIR);
    bool loaded = false;
    for (const fs::path& folder : candidates) {
        std::error_code error;
        if (fs::is_directory(folder, error) && database.LoadDirectory(folder.c_str())) {
            loaded = true;
            break;
        }
    }
    std::error_code error;
    if (database.HomeDataDir && fs::is_directory(database.HomeDataDir, error)) {
        loaded = database.LoadDirectory(database.HomeDataDir) || loaded;
    }
    return loaded;
}

struct ListDeleter {
    void operator()(const void* list) const { lf_free(const_cast<void*>(list)); }
};
template <typename T>
using FoundList = std::unique_ptr<const T*, ListDeleter>;

// How far the picture's focal length may lie outside the range a lens is sold with: the
// metadata rounds it, and some cameras report 17.9 mm for an 18 mm end.
constexpr double kFocalRangeTolerance = 0.03;

// Whether a lens name gives a focal length ("18-55mm", "4.15mm", "50.0 mm"). Cameras write
// "----", "0" or the mount's name where they do not know the lens, and the database's
// loose name matching turns such words into an arbitrary lens.
bool NamesAFocalLength(std::string_view name)
{
    for (std::size_t at = name.find_first_of("mM"); at != std::string_view::npos;
         at = name.find_first_of("mM", at + 1)) {
        if (at + 1 >= name.size() || (name[at + 1] != 'm' && name[at + 1] != 'M')) continue;
        std::size_t before = at;
        while (before > 0 && name[before - 1] == ' ') --before;
        if (before > 0 && std::isdigit(static_cast<unsigned char>(name[before - 1]))) return true;
    }
    return false;
}

// The lens name as the database writes focal lengths: some cameras write "18.0-55.0 mm"
// where the database has "18-55mm", and its matching takes them for other words.
std::string NormalisedLensName(std::string_view name)
{
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool afterDigit = !out.empty() && digit(out.back());
        // A whole number written with ".0": the fraction goes.
        if (afterDigit && name[i] == '.' && i + 1 < name.size() && name[i + 1] == '0' &&
            (i + 2 == name.size() || !digit(name[i + 2]))) {
            ++i;
            continue;
        }
        // "55 mm": the unit joins the number.
        if (afterDigit && name[i] == ' ' && name.substr(i + 1, 2) == "mm") continue;
        out += name[i];
    }
    return out;
}

bool FocalLengthFits(const lfLens& lens, float focal)
{
    if (!(lens.MinFocal > 0)) return true;  // the database gives no range
    const double longest = lens.MaxFocal > lens.MinFocal ? lens.MaxFocal : lens.MinFocal;
    return focal >= lens.MinFocal * (1 - kFocalRangeTolerance) && focal <= longest * (1 + kFocalRangeTolerance);
}

// The lens the facts name: by its model when the metadata gives one, else the fixed lens of
// the camera (compact cameras and phones name no lens of their own). Nothing when the best
// match was not made for the picture's focal length.
const lfLens* FindLens(const lfDatabase& database, const lfCamera* camera, const LensFacts& facts,
                       FoundList<lfLens>& holder)
{
    if (!facts.lensModel.empty()) {
        if (!NamesAFocalLength(facts.lensModel)) return nullptr;
        holder.reset(database.FindLenses(camera, nullptr, NormalisedLensName(facts.lensModel).c_str()));
    } else if (camera) {
        holder.reset(database.FindLenses(camera, nullptr, "Standard"));
    }
    if (!holder || !holder.get()[0]) return nullptr;
    const lfLens* lens = holder.get()[0];
    return FocalLengthFits(*lens, facts.focalLength) ? lens : nullptr;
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
        loading->loaded_ = LoadInstalledDatabase(*loading->database_);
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
