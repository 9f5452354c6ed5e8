// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The radial distortion of a picture's lens, from the lens database the camera table is
// also built from, as the one coefficient of the correction model's radial distortion.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct lfDatabase;

namespace tiltor::imaging {

// What a picture's metadata says about the camera and lens that took it.
struct LensFacts {
    std::string cameraMake;
    std::string cameraModel;
    std::string lensMake;   // may be empty
    std::string lensModel;  // empty: a camera with a fixed lens is looked up by its own name
    float focalLength = 0;  // mm, as taken
};

struct LensDistortion {
    std::string lensName;  // the database's name of the lens
    // The correction model's radial distortion coefficient that comes closest to the lens's
    // distortion at the focal length: positive for barrel, negative for pincushion.
    double coefficient = 0;
};

class LensDatabase {
public:
    ~LensDatabase();
    LensDatabase(const LensDatabase&) = delete;
    LensDatabase& operator=(const LensDatabase&) = delete;

    // The database installed on the system, read on first use; empty when it cannot be read.
    static const LensDatabase& standard();
    // A database of the given XML text (the database's own file format), for tests.
    static std::unique_ptr<LensDatabase> FromXml(std::string_view xml);

    // The distortion for a picture of width × height taken with the lens the facts name.
    // Nothing when the camera or lens is not in the database, the lens is no rectilinear
    // one, the focal length is unknown, or the database holds no distortion for the lens.
    // Safe to call from several threads.
    std::optional<LensDistortion> Distortion(const LensFacts& facts, int width, int height) const;

private:
    LensDatabase();
    std::unique_ptr<lfDatabase> database_;
    bool loaded_ = false;
    mutable std::mutex mutex_;
};

}  // namespace tiltor::imaging
