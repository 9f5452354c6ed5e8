// SPDX-License-Identifier: GPL-3.0-or-later
// rsq-cli: recovers pictures from a card, disk or disk image without a window.

#include "rsq/cli/commands.h"

#include <CLI/CLI.hpp>

using namespace recovery::cli;

// Shown by --version: the program, its version and its licence.
constexpr const char* kVersionText =
    "rsq-cli " PHOTOTOOLS_VERSION
    "\n"
    "Copyright (C) 2026 The PhotoTools developers\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl-3.0.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.";

// Declares every subcommand and its options on one CLI11 app, parses once, then hands control to
// the Run function of the subcommand that was given. The variable source is shared by mediacheck
// and info, and in and out are shared by the three formatlist subcommands. This works because
// exactly one subcommand is accepted per run.
int main(int argc, char** argv)
{
    CLI::App app{"Recovers pictures from camera cards, disks and disk images whose directory is lost."};
    // Giving no subcommand, or more than one, is a parse error and ends with kUsage.
    app.require_subcommand(1);
    // CLI11 reports --version through a ParseError caught below, whose exit code of 0 maps to kOk.
    app.set_version_flag("--version", kVersionText);

    ScanOptions scan;
    CLI::App* scanCmd =
        app.add_subcommand("scan", "Search a source for pictures and write each one as a numbered file");
    scanCmd->add_option("SOURCE", scan.source, "Block device (/dev/sdb1) or disk-image file")->required();
    scanCmd
        ->add_option("--dest", scan.destination,
                     "Folder and base name of the recovered files, e.g. ~/rescued/card (gives card1.jpg, ...)")
        ->required();
    // capture_default_str shows the current field value in the help text as the default.
    scanCmd->add_option("--type", scan.type, "Picture type to look for (\"Auto\" for every type)")
        ->capture_default_str();
    scanCmd
        ->add_option("--thumbnails", scan.thumbnails,
                     "JPG only: which JPEG starts begin a new file and which are taken for\n"
                     "a thumbnail inside the picture before and appended to it.\n"
                     "auto: a start with EXIF data always begins a file; one without does\n"
                     "  only until the first start with EXIF data in the run.\n"
                     "with: every second start is taken for a thumbnail.\n"
                     "without: every start begins a file.")
        ->capture_default_str();
    scanCmd->add_option("--method", scan.method, "fast (cluster by cluster) or intensive (sector by sector)")
        ->check(CLI::IsMember({"fast", "intensive"}))
        ->capture_default_str();
    scanCmd->add_option("--max-size", scan.maxSizeMb, "Largest size of one recovered file in MB")
        ->capture_default_str();
    // The two flags exclude each other, so giving both is a parse error. Giving neither leaves the
    // answer open for the run to decide.
    auto* yes = scanCmd->add_flag("--yes", scan.yes, "Answer OK to the engine's questions");
    scanCmd->add_flag("--no", scan.no, "Answer Cancel to the engine's questions")->excludes(yes);
    scanCmd->add_option("--formatlist", scan.formatList,
                        "Use this enciphered format list instead of the installed one");
    scanCmd->add_flag("--no-postcheck", scan.noPostcheck,
                      "Keep the recovered files as found, without cutting them after their end marker");

    scanCmd->add_flag("--plain", scan.plain,
                      "Plain carving: each file runs from its start to the next start or the size limit,\n"
                      "instead of ending where the picture's own structure ends (also plainCarving=1 in rsq.conf)");
    scanCmd->add_flag("--sheet", scan.sheet,
                      "After the run, write index.html beside the recovered files: a page showing a preview,\n"
                      "the name, size and state of each (index-2.html, ... when index.html exists)");

    scanCmd
        ->add_option("--names", scan.names,
                     "original: a picture whose file the source's file system still lists takes that file's\n"
                     "name (after the base name, e.g. card_IMG_1234.JPG) and date; numbered: card1.jpg, ...")
        ->check(CLI::IsMember({"original", "numbered"}))
        ->capture_default_str();

    // Shared by mediacheck and info, since only one of them can run.
    std::string source;
    CLI::App* mediaCmd = app.add_subcommand("mediacheck", "Count the empty sectors and the sectors holding data");
    mediaCmd->add_option("SOURCE", source, "Block device or disk-image file")->required();
    CLI::App* infoCmd = app.add_subcommand("info", "Show type, capacity, readiness and file system of a source");
    infoCmd->add_option("SOURCE", source, "Block device or disk-image file")->required();

    ImageOptions image;
    CLI::App* imageCmd = app.add_subcommand(
        "image", "Copy a failing card or disk into an image file, readable areas first, to recover from the copy");
    imageCmd->add_option("SOURCE", image.source, "Block device or disk-image file, only ever read")->required();
    imageCmd->add_option("IMAGE", image.image, "Image file to write; with its map, a stopped copy goes on")->required();
    imageCmd->add_option("--map", image.map,
                         "Map file recording which areas were read, unreadable or not yet tried\n"
                         "(GNU ddrescue's map file format; default IMAGE.map)");

    std::string folder, ext;
    std::vector<std::string> endMarker;
    CLI::App* postCmd = app.add_subcommand("postcheck", "Cut the files of one type in a folder after their end marker");
    postCmd->add_option("FOLDER", folder, "Folder holding the files")->required();
    postCmd->add_option("--ext", ext, "Extension of the files to check, e.g. jpg (any letter case)")->required();
    // expected(1, -1) takes one or more values with no upper limit, so a marker of any length can
    // be given.
    postCmd->add_option("--end", endMarker, "End marker, one hexadecimal byte per value, e.g. --end FF D9")
        ->required()
        ->expected(1, -1);

    CLI::App* listCmd = app.add_subcommand("formatlist", "Maintain the enciphered format list");
    // formatlist on its own is a usage error; one of encrypt, decrypt or check must follow it.
    listCmd->require_subcommand(1);
    // out starts as "-". encrypt requires OUT, while decrypt may leave it out and then writes to
    // stdout.
    std::string in, out = "-";
    CLI::App* enc = listCmd->add_subcommand("encrypt", "Encipher a plain XML list into the shipped form");
    enc->add_option("PLAIN", in, "Plain XML list")->required();
    enc->add_option("OUT", out, "Enciphered list to write, - for standard output")->required();
    CLI::App* dec = listCmd->add_subcommand("decrypt", "Decipher a shipped list back to XML");
    dec->add_option("ENCIPHERED", in, "Enciphered list")->required();
    dec->add_option("OUT", out, "Plain XML to write, - for standard output");
    CLI::App* chk = listCmd->add_subcommand("check", "Check a list (enciphered or plain) and show its formats");
    chk->add_option("FILE", in, "List to check")->required();

    // Every command-line error ends with the one documented code; CLI11's own
    // codes tell its kinds of error apart, which a script need not know.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints help, version or the error message and returns CLI11's code. A code of
        // 0, as for help and version, becomes kOk, and every other code becomes kUsage.
        return app.exit(e) == 0 ? kOk : kUsage;
    }

    // Each parsed subcommand converts to true, and the first match is run. The nested formatlist
    // subcommands are tested directly.
    if (*scanCmd) return RunScan(scan);
    if (*mediaCmd) return RunMediaCheck(source);
    if (*infoCmd) return RunInfo(source);
    if (*imageCmd) return RunImage(image);
    if (*postCmd) return RunPostCheck(folder, ext, endMarker);
    if (*enc) return RunFormatListEncrypt(in, out);
    if (*dec) return RunFormatListDecrypt(in, out);
    if (*chk) return RunFormatListCheck(in);
    // Reached only if none of the tests above matched.
    return kUsage;
}
