// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the settings-file reader: the input is read as Tiltor.ini. Every
// input must end without a crash or a hang, leave only values the engine can use, and
// what is read must be written and read back to the very same file text.

#include "tiltor/engine/common/settings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

bool Usable(const tiltor::Settings& s)
{
    const double reals[] = {s.correctionAmount,       s.sharpenParameter, s.minGradientMagnitude, s.minRegionSupport,
                            s.maxTangentialDeviation, s.distortion,       s.horizontalParameter};
    for (const double value : reals) {
        if (!std::isfinite(value)) return false;
    }
    return s.correctionAmount >= 0 && s.correctionAmount <= 2 && s.horizontalParameter >= -5 &&
           s.horizontalParameter <= 5 && s.distortion >= -1 && s.distortion <= 1 && s.orientationSegments >= 1 &&
           s.orientationSegments <= 127 && s.redWeight + static_cast<long long>(s.greenWeight) + s.blueWeight > 0 &&
           s.minLineLength >= 0 && s.minLineLength <= 32767 && s.defaultFocalLength >= 8 &&
           s.defaultFocalLength <= 200 && s.currentFocalLength == s.defaultFocalLength &&
           s.fileNameSuffix.find_first_of("\t\n") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    tiltor::Settings settings;
    tiltor::ParseSettings(in, settings);
    if (!Usable(settings)) __builtin_trap();

    const std::string written = tiltor::FormatSettings(settings);
    std::istringstream back(written);
    tiltor::Settings again;
    tiltor::ParseSettings(back, again);
    if (tiltor::FormatSettings(again) != written) __builtin_trap();
    return 0;
}
