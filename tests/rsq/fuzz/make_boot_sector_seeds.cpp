// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a small seed corpus for the boot-sector fuzzer: FAT12, FAT16 and FAT32
// layouts, NTFS and exFAT boot sectors, one claiming 4096-byte sectors, one
// claiming far more than it holds, and a sector without any file system.
//
//   rsq_boot_sector_fuzz_seeds DIRECTORY

#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

using namespace recovery::testing;

namespace {

bool WriteSeed(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<std::uint8_t> Named(const char* oem)
{
    std::vector<std::uint8_t> b(512, 0);
    std::memcpy(b.data() + 3, oem, 8);
    b[510] = 0x55;
    b[511] = 0xAA;
    return b;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: rsq_boot_sector_fuzz_seeds DIRECTORY\n");
        return EXIT_FAILURE;
    }
    const std::string dir = argv[1];
    auto fat16 = FatBootSector(4, 1, 2, 512, 17, 67 + 4100 * 4);
    auto fat16Big = fat16;
    fat16Big[11] = 0x00;
    fat16Big[12] = 0x10;  // 4096 bytes per sector
    auto ntfs = Named("NTFS    ");
    ntfs[12] = 0x02;
    ntfs[13] = 8;
    ntfs[0x28] = 0x00;
    ntfs[0x29] = 0x10;
    auto ntfsHuge = ntfs;
    std::memset(ntfsHuge.data() + 0x28, 0xFF, 8);
    auto exfat = Named("EXFAT   ");
    exfat[72] = 0x00;
    exfat[73] = 0x40;
    exfat[88] = 0x80;
    exfat[92] = 0xF0;
    exfat[93] = 0x0F;
    exfat[108] = 9;
    exfat[109] = 3;
    bool ok = WriteSeed(dir + "/fat12", FatBootSector(1, 1, 2, 224, 9, 2880));
    ok = WriteSeed(dir + "/fat16", fat16) && ok;
    ok = WriteSeed(dir + "/fat16-4096", fat16Big) && ok;
    ok = WriteSeed(dir + "/fat32", FatBootSector(8, 32, 2, 0, 0, 32 + 2 * 600 + 8 * 66000, 600)) && ok;
    ok = WriteSeed(dir + "/ntfs", ntfs) && ok;
    ok = WriteSeed(dir + "/ntfs-huge", ntfsHuge) && ok;
    ok = WriteSeed(dir + "/exfat", exfat) && ok;
    ok = WriteSeed(dir + "/blank", std::vector<std::uint8_t>(512, 0)) && ok;
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
