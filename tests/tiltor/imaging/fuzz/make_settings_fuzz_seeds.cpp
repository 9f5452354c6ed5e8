// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a small seed corpus for the settings reader's fuzzer: the default file, one with
// an empty suffix, one with Windows line ends, one cut short and one with absurd numbers.
//
//   tiltor_settings_fuzz_seeds DIRECTORY

#include "tiltor/engine/common/settings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool Write(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tiltor_settings_fuzz_seeds DIRECTORY\n");
        return EXIT_FAILURE;
    }
    const std::string dir = argv[1];
    const std::string defaults = tiltor::FormatSettings(tiltor::Settings{});
    tiltor::Settings empty;
    empty.fileNameSuffix.clear();
    tiltor::Settings odd;
    odd.correctionAmount = 1.75;
    odd.horizontalParameter = -0.3;
    odd.distortion = 0.012345678901234;
    odd.fileNameSuffix = " x y ";
    bool ok = Write(dir + "/defaults.ini", defaults);
    ok = Write(dir + "/empty-suffix.ini", tiltor::FormatSettings(empty)) && ok;
    ok = Write(dir + "/odd-values.ini", tiltor::FormatSettings(odd)) && ok;
    ok = Write(dir + "/crlf.ini", Replace(defaults, "\n", "\r\n")) && ok;
    ok = Write(dir + "/short.ini", defaults.substr(0, defaults.size() / 3)) && ok;
    ok = Write(dir + "/absurd.ini",
               Replace(Replace(defaults, "1\tamount", "nan\tamount"), "0\tparameter for", "1e308\tparameter for")) &&
         ok;
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
