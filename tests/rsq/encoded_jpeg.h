// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Real JPEG pictures for the tests that decode: a smooth pattern with noise,
// compressed by libjpeg in memory, different for each seed.

#include "tests/support/jpeg_encoder.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace recovery::testing {

inline std::vector<std::uint8_t> EncodedJpeg(int width, int height, unsigned seed, bool progressive = false)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                int v = (x * (c + 1) + y * (3 - c) + static_cast<int>(seed) * 37) % 256 + static_cast<int>(rng() % 48);
                rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3 +
                    static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(std::min(v, 255));
            }
    test_support::JpegOptions options;
    options.progressive = progressive;
    return test_support::EncodeJpeg(rgb, width, height, options);
}

}  // namespace recovery::testing
