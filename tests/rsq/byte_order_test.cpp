// SPDX-License-Identifier: GPL-3.0-or-later
// Fields of 16, 32 and 64 bits in both byte orders, read at every alignment, and
// UTF-16 names given as units and as little-endian bytes.
#include "rsq/engine/common/byte_order.h"

#include "rsq/engine/filesystems/utf16_names.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace recovery::testing {
namespace {

// The bytes 01 02 03 04 05 06 07 08, then high bytes that would show a sign
// extension: 80 FF FE 81 90 A0 B0 C0.
constexpr std::array<std::uint8_t, 16> kBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                                 0x80, 0xFF, 0xFE, 0x81, 0x90, 0xA0, 0xB0, 0xC0};

struct FieldCase {
    std::size_t at;
    std::uint16_t le16, be16;
    std::uint32_t le32, be32;
    std::uint64_t le64, be64;
};

TEST(ByteOrder, ReadsEachWidthInBothOrdersAtAnyAlignment)
{
    const FieldCase cases[] = {
        {0, 0x0201, 0x0102, 0x04030201u, 0x01020304u, 0x0807060504030201ull, 0x0102030405060708ull},
        {1, 0x0302, 0x0203, 0x05040302u, 0x02030405u, 0x8008070605040302ull, 0x0203040506070880ull},
        {3, 0x0504, 0x0405, 0x07060504u, 0x04050607u, 0xFEFF800807060504ull, 0x040506070880FFFEull},
        {8, 0xFF80, 0x80FF, 0x81FEFF80u, 0x80FFFE81u, 0xC0B0A09081FEFF80ull, 0x80FFFE8190A0B0C0ull},
        {7, 0x8008, 0x0880, 0xFEFF8008u, 0x0880FFFEu, 0xB0A09081FEFF8008ull, 0x0880FFFE8190A0B0ull},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.at);
        const std::uint8_t* p = kBytes.data() + c.at;
        EXPECT_EQ(Le16(p), c.le16);
        EXPECT_EQ(Be16(p), c.be16);
        EXPECT_EQ(Le32(p), c.le32);
        EXPECT_EQ(Be32(p), c.be32);
        EXPECT_EQ(Le64(p), c.le64);
        EXPECT_EQ(Be64(p), c.be64);
    }
}

TEST(Utf16Names, UnitsAndLittleEndianBytesGiveTheSameText)
{
    struct Case {
        std::vector<std::uint16_t> units;
        std::string utf8;
    } const cases[] = {
        {{'I', 'M', 'G', '.', 'j', 'p', 'g'}, "IMG.jpg"},
        {{0x00E9, 0x20AC}, "\xC3\xA9\xE2\x82\xAC"},
        {{0xD83D, 0xDCF7}, "\xF0\x9F\x93\xB7"},  // a pair makes one character
        {{0xD83D, 'a'},
         "\xEF\xBF\xBD"
         "a"},  // a high half without its partner
        {{0xDCF7, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {{0x0001}, std::string(1, '\x01')},  // control characters are kept
        {{}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes;
        for (std::uint16_t unit : c.units) {
            bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        EXPECT_EQ(Utf16ToUtf8(c.units), c.utf8);
        EXPECT_EQ(Utf16LeToUtf8(bytes.data(), c.units.size()), c.utf8);
    }
}

}  // namespace
}  // namespace recovery::testing
