// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builds small PNG, GIF and TIFF pictures byte by byte for the tests, with their
// structure right (chunk CRCs, sub-blocks, directories) and their contents made up.

#include "jpeg_builder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

namespace recovery::testing {

inline Bytes8 RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    Bytes8 b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(gen() & 0xFF);
    return b;
}

inline void PutBig32(Bytes8& b, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Length, type, data and the CRC over type and data.
inline Bytes8 PngChunk(const std::string& type, const Bytes8& data)
{
    Bytes8 c;
    PutBig32(c, static_cast<std::uint32_t>(data.size()));
    Bytes8 typed(type.begin(), type.end());
    typed.insert(typed.end(), data.begin(), data.end());
    c.insert(c.end(), typed.begin(), typed.end());
    PutBig32(c, static_cast<std::uint32_t>(::crc32(0L, typed.data(), static_cast<uInt>(typed.size()))));
    return c;
}

inline Bytes8 Png(std::size_t dataBytes, unsigned seed = 3)
{
    Bytes8 png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes8 header = {0, 0, 0, 16, 0, 0, 0, 16, 8, 2, 0, 0, 0};
    return Concat(
        {png, PngChunk("IHDR", header), PngChunk("IDAT", RandomBytes(dataBytes, seed)), PngChunk("IEND", {})});
}

// A GIF89a with a global colour table, a graphic control extension and one
// image whose data sub-blocks hold trailer bytes (3B) as data.
inline Bytes8 Gif(std::size_t dataBytes, unsigned seed = 4)
{
    Bytes8 g = {'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0, 0x81, 0, 0};
    Bytes8 table = RandomBytes(12, seed);
    g.insert(g.end(), table.begin(), table.end());
    Bytes8 control = {0x21, 0xF9, 4, 0, 0, 0, 0, 0};
    g.insert(g.end(), control.begin(), control.end());
    Bytes8 image = {0x2C, 0, 0, 0, 0, 16, 0, 16, 0, 0, 2};
    g.insert(g.end(), image.begin(), image.end());
    Bytes8 data = RandomBytes(dataBytes, seed + 1);
    for (std::size_t i = 0; i < data.size(); i += 37) data[i] = 0x3B;
    for (std::size_t at = 0; at < data.size();) {
        std::size_t n = std::min<std::size_t>(255, data.size() - at);
        g.push_back(static_cast<std::uint8_t>(n));
        g.insert(g.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    g.push_back(0);
    g.push_back(0x3B);
    return g;
}

// A TIFF whose strips come first, then the main directory, the strip tables, an
// Exif directory, and last a text value of the Exif directory: the picture's
// furthest byte belongs to neither a strip nor the main directory.
inline Bytes8 Tiff(bool motorola, std::size_t stripBytes, unsigned seed = 5)
{
    Bytes8 t;
    auto put16 = [&](std::uint32_t v) {
        if (motorola) {
            t.push_back(static_cast<std::uint8_t>(v >> 8));
            t.push_back(static_cast<std::uint8_t>(v));
        } else {
            t.push_back(static_cast<std::uint8_t>(v));
            t.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    };
    auto put32 = [&](std::uint32_t v) {
        if (motorola) {
            put16(v >> 16);
            put16(v & 0xFFFF);
        } else {
            put16(v & 0xFFFF);
            put16(v >> 16);
        }
    };
    auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t count, std::uint32_t value) {
        put16(tag);
        put16(type);
        put32(count);
        if (type == 3 && count == 1) {
            put16(value);
            put16(0);
        } else
            put32(value);
    };
    stripBytes &= ~std::size_t{1};
    const std::uint32_t half = static_cast<std::uint32_t>(stripBytes / 2);
    const std::uint32_t ifd = 8 + static_cast<std::uint32_t>(stripBytes);
    const std::uint32_t mainEntries = 6;
    const std::uint32_t tables = ifd + 2 + 12 * mainEntries + 4;  // two offsets, then two counts
    const std::uint32_t exif = tables + 16;
    const std::uint32_t text = exif + 2 + 12 + 4;
    const std::string model = "made-up camera model";
    if (motorola)
        t = {'M', 'M', 0, 42};
    else
        t = {'I', 'I', 42, 0};
    put32(ifd);
    Bytes8 strips = RandomBytes(stripBytes, seed);
    t.insert(t.end(), strips.begin(), strips.end());
    put16(mainEntries);
    entry(256, 3, 1, 16);
    entry(257, 3, 1, 16);
    entry(259, 3, 1, 1);
    entry(273, 4, 2, tables);
    entry(279, 4, 2, tables + 8);
    entry(34665, 4, 1, exif);
    put32(0);
    put32(8);
    put32(8 + half);
    put32(half);
    put32(static_cast<std::uint32_t>(stripBytes) - half);
    put16(1);
    entry(272, 2, static_cast<std::uint32_t>(model.size() + 1), text);
    put32(0);
    t.insert(t.end(), model.begin(), model.end());
    t.push_back(0);
    return t;
}

// A TIFF-based raw picture: the TIFF above with the maker's own mark in place
// of 42 (Olympus ORF "RO", Panasonic RW2 0x55).
inline Bytes8 MarkedTiff(std::uint8_t first, std::uint8_t second, std::size_t stripBytes)
{
    Bytes8 t = Tiff(false, stripBytes, 6);
    t[2] = first;
    t[3] = second;
    return t;
}

// A Fujifilm RAF: the header, a preview JPEG, the raw data's description and
// the raw data, each where the header's directory says.
inline Bytes8 Raf(const Bytes8& preview, std::size_t rawBytes)
{
    Bytes8 r;
    for (const char* part : {"FUJIFILMCCD-RAW ", "0201", "FF389501"}) r.insert(r.end(), part, part + std::strlen(part));
    Bytes8 camera(32, 0);
    std::memcpy(camera.data(), "made-up camera", 14);
    r.insert(r.end(), camera.begin(), camera.end());
    r.insert(r.end(), {'0', '1', '0', '0'});
    r.resize(84, 0);
    const std::uint32_t description = 108 + static_cast<std::uint32_t>(preview.size());
    for (std::uint32_t v : {108u, static_cast<std::uint32_t>(preview.size()), description, 32u, description + 32,
                            static_cast<std::uint32_t>(rawBytes)})
        PutBig32(r, v);
    r.insert(r.end(), preview.begin(), preview.end());
    Bytes8 rest = RandomBytes(32 + rawBytes, 17);
    r.insert(r.end(), rest.begin(), rest.end());
    return r;
}

// A progressive JPEG: two scans, the second with stuffed zeros and restart markers.
inline Bytes8 ProgressiveJpeg(std::size_t entropyBytes)
{
    Bytes8 second = EntropyData(entropyBytes, 9);
    for (std::size_t i = 50; i + 2 < second.size(); i += 200) {
        second[i] = 0xFF;
        second[i + 1] = (i / 200) % 2 ? 0x00 : static_cast<std::uint8_t>(0xD0 + (i / 200) % 8);
    }
    return Concat(
        {Soi(), Tables(0xC2), Scan(EntropyData(entropyBytes, 8)), Segment(0xC4, Bytes8(29, 1)), Scan(second), Eoi()});
}

// An Intel TIFF of many two-byte strips whose main directory leads to a chain of
// small directories at the end of the file; the last one points to loopTo (0:
// the chain ends there).
inline Bytes8 ChainedTiff(std::uint32_t strips, std::uint32_t chained, std::uint32_t loopTo = 0)
{
    Bytes8 t = {'I', 'I', 42, 0};
    auto put16 = [&t](std::uint32_t v) {
        t.push_back(static_cast<std::uint8_t>(v));
        t.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t count, std::uint32_t value) {
        put16(tag);
        put16(type);
        put32(count);
        put32(value);
    };
    const std::uint32_t main = 8 + 2 * strips;
    const std::uint32_t offsets = main + 2 + 3 * 12 + 4;
    const std::uint32_t counts = offsets + 4 * strips;
    const std::uint32_t first = counts + 4 * strips;
    put32(main);
    Bytes8 data = RandomBytes(2 * strips, 31);
    t.insert(t.end(), data.begin(), data.end());
    put16(3);
    entry(256, 3, 1, 16);
    entry(273, 4, strips, offsets);
    entry(279, 4, strips, counts);
    put32(first);
    for (std::uint32_t k = 0; k < strips; ++k) put32(8 + 2 * k);
    for (std::uint32_t k = 0; k < strips; ++k) put32(2);
    for (std::uint32_t k = 0; k < chained; ++k) {
        put16(1);
        entry(257, 3, 1, 16);
        put32(k + 1 < chained ? first + 18 * (k + 1) : loopTo);
    }
    return t;
}

// Bytes from up to to of b (to clipped to its size).
inline Bytes8 Slice(const Bytes8& b, std::size_t from, std::size_t to)
{
    to = std::min(to, b.size());
    return Bytes8(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

// Pads bytes with old random bytes to whole clusters, as a file's last cluster is left.
inline Bytes8 PaddedToClusters(Bytes8 b, unsigned seed, std::size_t clusterBytes = 2048)
{
    Bytes8 slack = RandomBytes((clusterBytes - b.size() % clusterBytes) % clusterBytes, seed);
    b.insert(b.end(), slack.begin(), slack.end());
    return b;
}

// An ISO base media box: its 32-bit size, its type and its payload.
inline Bytes8 IsoBox(const std::string& type, const Bytes8& payload)
{
    Bytes8 b;
    PutBig32(b, static_cast<std::uint32_t>(8 + payload.size()));
    b.insert(b.end(), type.begin(), type.end());
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// A box whose size is in the 64-bit field.
inline Bytes8 IsoLargeBox(const std::string& type, const Bytes8& payload)
{
    Bytes8 b;
    PutBig32(b, 1);
    b.insert(b.end(), type.begin(), type.end());
    const std::uint64_t size = 16 + payload.size();
    PutBig32(b, static_cast<std::uint32_t>(size >> 32));
    PutBig32(b, static_cast<std::uint32_t>(size));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// A "ftyp" box: major brand, minor version 0, compatible brands.
inline Bytes8 IsoFtyp(const std::string& major, const std::vector<std::string>& compatible)
{
    std::string text = major + std::string(4, '\0');
    for (const std::string& brand : compatible) text += brand;
    return IsoBox("ftyp", Bytes8(text.begin(), text.end()));
}

}  // namespace recovery::testing
