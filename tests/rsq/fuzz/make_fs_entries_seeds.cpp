// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a small seed corpus for the file-system entry fuzzer: an exFAT volume
// with files in use and deleted, a chained and fragmented file and nested
// directories, an NTFS volume with files in one run, in two runs and deleted, and
// a whole disk whose MBR holds the exFAT volume in a partition.
// Each seed is cut after its last byte that is not zero; the fuzzer reads zeros
// beyond the input.
//
//   rsq_fs_entries_fuzz_seeds DIRECTORY

#include "fs_entry_builders.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace recovery::testing;

namespace {

bool WriteSeed(const std::string& path, std::vector<std::uint8_t> bytes)
{
    while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: rsq_fs_entries_fuzz_seeds DIRECTORY\n");
        return EXIT_FAILURE;
    }
    const std::string dir = argv[1];

    MiniExfat exfat;
    exfat.entry(2, 0, {.name = Utf16("DCIM"), .firstCluster = 10, .length = 1024, .directory = true});
    exfat.entry(2, 3, {.name = Utf16("IMG_0001.JPG"), .firstCluster = 100, .length = 5000});
    exfat.entry(2, 6, {.name = Utf16("IMG_0002.JPG"), .firstCluster = 120, .length = 700, .deleted = true});
    exfat.entry(10, 0, {.name = Utf16("IMG_0003.JPG"), .firstCluster = 130, .length = 1300, .contiguous = false});
    exfat.link(130, 131);
    exfat.link(131, 140);
    exfat.link(140, 0xFFFFFFFF);
    exfat.entry(10, 3, {.name = Utf16("a longer name across two entries.JPG"), .firstCluster = 150, .length = 10});
    bool ok = WriteSeed(dir + "/exfat", exfat.image);

    // The partition starts at sector 8; the table's one entry says so.
    std::vector<std::uint8_t> disk(8 * 512, 0);
    disk[446] = 0x80;      // bootable
    disk[446 + 4] = 0x07;  // the type byte exFAT and NTFS share
    PutLe(disk, 446 + 8, 8, 4);
    PutLe(disk, 446 + 12, exfat.image.size() / 512, 4);
    disk[510] = 0x55;
    disk[511] = 0xAA;
    disk.insert(disk.end(), exfat.image.begin(), exfat.image.end());
    ok = WriteSeed(dir + "/partitioned", disk) && ok;

    MiniNtfs ntfs;
    ntfs.put(16, {.name = Utf16("IMG_0001.JPG"), .runs = {0x21, 0x10, 0x00, 0x04, 0x00}, .realSize = 8000});
    ntfs.put(17, {.name = Utf16("IMG_0002.JPG"),
                  .shortName = Utf16("IMG_00~2.JPG"),
                  .runs = {0x21, 0x03, 0xE8, 0x03, 0x21, 0x02, 0xA8, 0xFD, 0x00},
                  .realSize = 2300});
    ntfs.put(18, {.name = Utf16("gone.jpg"),
                  .nameSpace = 0,
                  .deleted = true,
                  .runs = {0x11, 0x02, 0x50, 0x00},
                  .realSize = 1000});
    ok = WriteSeed(dir + "/ntfs", ntfs.image) && ok;
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
