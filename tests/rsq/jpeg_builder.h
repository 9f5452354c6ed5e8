// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builds JPEG marker structures byte by byte for the tests: segments, scans with
// entropy-coded data, and camera-style pictures with an Exif thumbnail.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace recovery::testing {

using Bytes8 = std::vector<std::uint8_t>;

inline Bytes8 Concat(std::initializer_list<Bytes8> parts)
{
    Bytes8 all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

inline Bytes8 Soi()
{
    return {0xFF, 0xD8};
}
inline Bytes8 Eoi()
{
    return {0xFF, 0xD9};
}

// FF code, the 16-bit length (payload + 2), the payload.
inline Bytes8 Segment(std::uint8_t code, const Bytes8& payload)
{
    std::size_t length = payload.size() + 2;
    Bytes8 s = {0xFF, code, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

// Entropy-coded bytes without any FF, different for each seed.
inline Bytes8 EntropyData(std::size_t n, int seed = 0)
{
    Bytes8 b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>((i * 13 + static_cast<std::size_t>(seed) * 29 + 5) % 0xFF);
    return b;
}

// A quantisation table, a frame header (sofCode: C0 baseline, C2 progressive)
// and a Huffman table. Their contents only need the right lengths here.
inline Bytes8 Tables(std::uint8_t sofCode = 0xC0)
{
    return Concat({Segment(0xDB, Bytes8(65, 2)), Segment(sofCode, {8, 0, 16, 0, 16, 1, 1, 0x11, 0}),
                   Segment(0xC4, Bytes8(29, 1))});
}

// A start-of-scan header for one component followed by its entropy-coded data.
inline Bytes8 Scan(const Bytes8& data)
{
    return Concat({Segment(0xDA, {1, 1, 0, 0, 63, 0}), data});
}

inline Bytes8 ThumbnailJpeg()
{
    return Concat({Soi(), Tables(), Scan(EntropyData(120, 7)), Eoi()});
}

// An Exif APP1 segment whose TIFF block carries the thumbnail at its end.
inline Bytes8 ExifSegment(const Bytes8& thumbnail)
{
    return Segment(0xE1, Concat({{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0}, Bytes8(40, 0), thumbnail}));
}

// A camera picture: SOI, Exif with thumbnail, tables, one scan, EOI.
inline Bytes8 CameraJpeg(std::size_t entropyBytes, int seed = 1)
{
    return Concat({Soi(), ExifSegment(ThumbnailJpeg()), Tables(), Scan(EntropyData(entropyBytes, seed)), Eoi()});
}

}  // namespace recovery::testing
