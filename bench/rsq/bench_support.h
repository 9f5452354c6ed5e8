// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pieces shared by the recovery benchmarks: where the images live, warming the
// page cache, the plain read they are measured against, and a small format list.

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace recovery::bench {

inline std::string TmpFolder()
{
    const char* t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// What `cat image > /dev/null` does: read() in 128 KiB pieces. Also warms the cache.
inline std::uint64_t ReadAll(const std::string& path)
{
    std::vector<char> buf(128 * 1024);
    std::uint64_t total = 0;
    int fd = ::open(path.c_str(), O_RDONLY);
    ssize_t n;
    while ((n = ::read(fd, buf.data(), buf.size())) > 0) total += static_cast<std::uint64_t>(n);
    ::close(fd);
    return total;
}

// JPG and EXIF, as the shipped list has them, without post-check.
inline const char* kBenchList =
    "<formatlist><formatlistversion>1</formatlistversion><appversion>1</appversion><formats>"
    "<format><name>Auto</name><dummy>true</dummy><ext>dat</ext><arrlength>0</arrlength><strlength>0</strlength>"
    "<selectable>1</selectable><postCheck>false</postCheck></format>"
    "<format><name>JPG</name><dummy>false</dummy><ext>jpg</ext><arrlength>3</arrlength><strlength>3</strlength>"
    "<selectable>1</selectable><postCheck>false</postCheck><string><val pos=\"0\">FF</val><val pos=\"1\">D8</val>"
    "<val pos=\"2\">FF</val></string></format>"
    "<format><name>EXIF</name><dummy>false</dummy><ext>jpg</ext><arrlength>10</arrlength><strlength>8</strlength>"
    "<selectable>0</selectable><postCheck>false</postCheck><string><val pos=\"0\">FF</val><val pos=\"1\">D8</val>"
    "<val pos=\"2\">FF</val><val pos=\"3\">E1</val><val pos=\"6\">45</val><val pos=\"7\">78</val>"
    "<val pos=\"8\">69</val><val pos=\"9\">66</val></string></format></formats></formatlist>";

}  // namespace recovery::bench
