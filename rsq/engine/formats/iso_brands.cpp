// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/formats/iso_brands.h"

#include "rsq/engine/common/byte_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace recovery {
namespace {

// Brands that files of many kinds declare; IsoMediaRecord tries them only after the specific ones,
// because they say little about which kind a file is.
constexpr std::array<std::string_view, 12> kGenericBrands = {"mif1", "msf1", "miaf", "isom", "iso2", "iso3",
                                                             "iso4", "iso5", "iso6", "iso7", "iso8", "iso9"};

bool Generic(std::string_view brand)
{
    return std::find(kGenericBrands.begin(), kGenericBrands.end(), brand) != kGenericBrands.end();
}

// A name ending in '*' matches any brand that starts with the text before the star, so a named
// "ab*" takes both "abcd" and "abxy"; any other name must equal the brand.
bool Names(const FormatRecord& record, std::string_view brand)
{
    return std::any_of(record.brands.begin(), record.brands.end(), [&](const std::string& named) {
        if (named.back() == '*')
            return brand.substr(0, named.size() - 1) == std::string_view(named).substr(0, named.size() - 1);
        return brand == named;
    });
}

// The first "iso" record that names brand, or -1.
int RecordNaming(const FormatTable& table, std::string_view brand)
{
    for (std::size_t r = 0; r < table.size(); ++r)
        if (table[r].family == "iso" && Names(table[r], brand)) return static_cast<int>(r);
    return -1;
}

// The first "iso" record, in list order, that names one of brands.
int FirstRecordNamingAny(const FormatTable& table, const std::vector<std::string_view>& brands)
{
    // Records are the outer loop, so the list's order wins over the brands' order: if record 2
    // names the second brand and record 5 names the first, record 2 is returned.
    for (std::size_t r = 0; r < table.size(); ++r) {
        if (table[r].family != "iso") continue;
        for (std::string_view brand : brands)
            if (Names(table[r], brand)) return static_cast<int>(r);
    }
    return -1;
}

}  // namespace

int IsoMediaRecord(const FormatTable& table, std::span<const std::uint8_t> head)
{
    // An ftyp box holds its size, its type, the major brand and a minor version, so the compatible
    // brands begin at byte 16.
    if (head.size() < 16 || std::memcmp(head.data() + 4, "ftyp", 4) != 0) return -1;
    // Capping at head's size keeps the loop inside the bytes at hand: a box that declares 40
    // bytes, with 24 present, yields brands only at 16 and 20.
    const std::uint64_t boxSize = std::min<std::uint64_t>(Be32(head.data()), head.size());
    auto brandAt = [&](std::size_t at) { return std::string_view(reinterpret_cast<const char*>(head.data() + at), 4); };
    const std::string_view major = brandAt(8);
    // generic starts with the major brand, so the major brand is tried before any generic
    // compatible brand.
    std::vector<std::string_view> specific, generic{major};
    for (std::size_t at = 16; at + 4 <= boxSize; at += 4)
        (Generic(brandAt(at)) ? generic : specific).push_back(brandAt(at));
    if (!Generic(major))
        if (int record = RecordNaming(table, major); record >= 0) return record;
    if (int record = FirstRecordNamingAny(table, specific); record >= 0) return record;
    for (std::string_view brand : generic)
        if (int record = RecordNaming(table, brand); record >= 0) return record;
    return -1;
}

}  // namespace recovery
