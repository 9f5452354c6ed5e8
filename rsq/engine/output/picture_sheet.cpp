// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/output/picture_sheet.h"

#include "rsq/engine/common/size_format.h"
#include "rsq/engine/output/file_replace.h"
#include "rsq/engine/pictures/picture_thumbnail.h"

#include <filesystem>
#include <fstream>
#include <string_view>

namespace recovery {

namespace fs = std::filesystem;

namespace {

// How the page words a file's state, and the class its tile's label gets.
struct StateWords {
    const char* text;
    const char* css;
};
// Unchecked breaks out to the shared fallback below, which also covers any value the switch does
// not list. Reassembled files share the "whole" class, so their labels get the same colour as
// whole ones.
StateWords Words(FileState state)
{
    switch (state) {
        case FileState::Whole:
            return {"whole", "whole"};
        case FileState::WholeDamaged:
            return {"whole, picture damaged", "damaged"};
        case FileState::Reassembled:
            return {"put back together", "whole"};
        case FileState::Incomplete:
            return {"incomplete", "damaged"};
        case FileState::EndNotFound:
            return {"end not found", "doubtful"};
        case FileState::Unchecked:
            break;
    }
    return {"end not checked", "doubtful"};
}

// The style of the page: a grid of fixed tiles that wraps with the window.
constexpr std::string_view kStyle = R"(body{font-family:sans-serif;margin:1.5em;background:#f4f4f4;color:#222}
h1{font-size:1.4em;margin:0 0 .3em}
p.counts{margin:0 0 1.2em}
ul.grid{list-style:none;margin:0;padding:0;display:flex;flex-wrap:wrap;gap:12px}
li.tile{width:272px;background:#fff;border:1px solid #ccc;border-radius:4px;padding:8px;box-sizing:border-box}
.preview{text-decoration:none;display:flex;align-items:center;justify-content:center;width:256px;height:256px;background:#e8e8e8}
.preview img{max-width:256px;max-height:256px}
.preview span{font-weight:bold;font-size:1.2em;padding:.4em .8em;border-radius:3px}
.broken .preview{background:#fbe3e3}
.broken .preview span{color:#fff;background:#b00020}
.nopreview .preview span{color:#555}
.clip .preview{background:#30343c}
.clip .preview span{color:#f0f0f0}
.name{display:block;margin-top:6px;word-break:break-all}
.size{color:#555;font-size:.9em}
.state{float:right;font-size:.9em;padding:0 .4em;border-radius:3px}
.state.whole{background:#dff3df}
.state.damaged{background:#fbe3e3}
.state.doubtful{background:#fff1cc}
)";

// Decodes UTF-8, replacing every byte that does not begin a valid sequence,
// and every control character, with U+FFFD: names come from the card.
std::string CleanText(const std::string& text)
{
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        unsigned char c = s[i];
        // The lead byte gives the sequence length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx
        // gives 3, 11110xxx gives 4; a continuation byte or anything from 0xF8 up gives 0. For
        // example, 0xC3 >> 5 is 6, so its length is 2.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // A sequence cut off by the end of the text is invalid.
        bool valid = length != 0 && i + length <= n;
        // Starts from the lead byte's payload bits; each continuation byte adds six more bits.
        std::uint32_t code = length == 1 ? c : length == 2 ? (c & 0x1Fu) : length == 3 ? (c & 0x0Fu) : (c & 0x07u);
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (s[i + k] & 0xC0) == 0x80;
            code = code << 6 | (s[i + k] & 0x3Fu);
        }
        // Overlong forms, surrogates and values past the last code point are not text.
        static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // kLeast is indexed by length: C0 80 decodes to 0, which is below 0x80, so this overlong
        // form is replaced.
        if (valid && (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)) valid = false;
        // This drops the C0 controls, DEL and the C1 controls; a tab or newline in a name also
        // becomes U+FFFD.
        if (valid && (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0))) valid = false;
        if (valid) {
            out.append(text, i, length);
            i += length;
        } else {
            out += kReplacement;
            // Only one byte is skipped, so the next byte is checked afresh as a possible lead
            // byte; a trailing E2 82 gives two replacement characters.
            ++i;
        }
    }
    return out;
}

std::string Number(std::uint64_t n)
{
    return std::to_string(n);
}

// Plain carving leaves out the per-state counts. The names part appears only when originalNames
// holds a value.
std::string CountsLine(const SheetRun& run)
{
    std::string line = Number(run.files.size()) + " file(s) recovered";
    const std::string names =
        run.originalNames ? " · original name and date: " + Number(*run.originalNames) : std::string();
    if (run.plainCarving) return line + " by plain carving: their ends were not checked" + names + ".";
    return line + " · ended at their true end: " + Number(run.exactEnds) +
           " · put back together from fragments: " + Number(run.reassembled) +
           " · incomplete: " + Number(run.incomplete) + " · end not found: " + Number(run.endNotFound) + names;
}

Status WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    // trunc overwrites a preview file left from an earlier write of the same name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // The stream state after close catches a failed open, write or flush in a single check.
    if (!out) return Status::Failure("Cannot write the preview " + path.string() + ".");
    return Status();
}

}  // namespace

// All five characters are escaped, so the result can go into element text and double-quoted
// attributes alike. The work is byte by byte, and UTF-8 bytes are all 0x80 or above, so they pass
// unchanged.
std::string EscapeHtml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Every byte outside letters, digits and "-._~" is percent-encoded, so '/', '#', '?', '%' or a
// space in a name cannot change where the link leads. UTF-8 names are encoded byte by byte.
std::string EscapeLinkName(const std::string& name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high nibble comes first, then the low one: a space (0x20) becomes "%20".
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    // A name such as "." or ".." must not lead to a folder.
    if (out == "." || out == "..") {
        std::string dots;
        // Each dot becomes "%2E", so ".." turns into "%2E%2E".
        for (std::size_t i = 0; i < out.size(); ++i) dots += "%2E";
        out = dots;
    }
    return out;
}

// Stems run index, index-2, … index-999. A stem is taken only when neither its page nor its
// thumbnail folder exists. symlink_status makes a dangling link count as present, and any lookup
// error other than not-found leaves a type other than not_found, so that stem is skipped too.
Result<SheetPlace> ChooseSheetPlace(const std::string& folder)
{
    const fs::path base = folder.empty() ? fs::path(".") : fs::path(folder);
    for (int n = 1; n < 1000; ++n) {
        const std::string stem = n == 1 ? "index" : "index-" + std::to_string(n);
        fs::path page = base / (stem + ".html"), previews = base / (stem + "-thumbnails");
        std::error_code ec1, ec2;
        if (fs::symlink_status(page, ec1).type() == fs::file_type::not_found &&
            fs::symlink_status(previews, ec2).type() == fs::file_type::not_found)
            return SheetPlace{page.string(), previews.string()};
    }
    return Status::Failure("The folder " + base.string() + " already holds 999 picture sheets.");
}

Result<SheetWritten> WritePictureSheet(const std::string& folder, const SheetRun& run, const std::atomic<bool>* stop)
{
    // The sheet is built in this order: pick free names, create the thumbnail folder, write the
    // thumbnails while the page is assembled in memory, then write the page last.
    Result<SheetPlace> place = ChooseSheetPlace(folder);
    if (!place) return Status::Failure(place.error());
    SheetWritten written;
    written.page = place.value().page;
    written.thumbnailFolder = place.value().thumbnailFolder;
    std::error_code ec;
    // create_directory returns false without an error when the folder already exists, for example
    // when it was made after ChooseSheetPlace looked; that case gets the "exists already" text.
    if (!fs::create_directory(written.thumbnailFolder, ec) || ec)
        return Status::Failure("Cannot create the folder " + written.thumbnailFolder + ": " +
                               (ec ? ec.message() : std::string("it exists already")));
    // Every failure after the folder exists goes through fail, which removes the folder with all
    // thumbnails written so far; the page has not been written at that point.
    auto fail = [&](const std::string& why) {
        std::error_code ignored;
        fs::remove_all(written.thumbnailFolder, ignored);
        return Status::Failure(why);
    };
    // The page and the folder sit side by side in one folder, so the folder's escaped name alone
    // is a relative link to it.
    const std::string previewsLink = EscapeLinkName(fs::path(written.thumbnailFolder).filename().string());

    std::string page;
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    page += "<title>Recovered pictures</title>\n<style>\n";
    page += kStyle;
    page += "</style>\n</head>\n<body>\n<h1>Recovered pictures</h1>\n";
    page += "<p class=\"counts\">" + EscapeHtml(CountsLine(run)) + "</p>\n<ul class=\"grid\">\n";
    for (std::size_t k = 0; k < run.files.size(); ++k) {
        // Stop is checked once per tile; stopping discards the thumbnails already written.
        if (stop && stop->load()) return fail("The picture sheet was stopped.");
        // When states is shorter than files, the remaining files count as Unchecked.
        const FileState state = k < run.states.size() ? run.states[k] : FileState::Unchecked;
        const fs::path file(run.files[k]);
        const std::string name = file.filename().string();
        const std::string link = EscapeLinkName(name);
        std::error_code sizeError;
        // A file that cannot be sized gets a "missing" tile rather than failing the whole sheet.
        const std::uintmax_t size = fs::file_size(file, sizeError);

        std::string preview, tileClass;
        if (sizeError) {
            tileClass = " broken";
            preview = "<span>missing</span>";
            ++written.broken;
        } else {
            // Only Whole and Reassembled files are passed to MakeThumbnail as trusted.
            const bool trusted = state == FileState::Whole || state == FileState::Reassembled;
            PictureThumbnail thumbnail = MakeThumbnail(file.string(), trusted);
            if (thumbnail.usable()) {
                Result<std::vector<std::uint8_t>> jpeg = EncodeThumbnailJpeg(thumbnail);
                if (!jpeg) return fail(jpeg.error());
                // Thumbnails are named by their 1-based position, so names in the folder never
                // clash, whatever the recovered files are called.
                const std::string thumbName = std::to_string(k + 1) + ".jpg";
                if (Status saved = WriteBytes(fs::path(written.thumbnailFolder) / thumbName, jpeg.value()); !saved)
                    return fail(saved.error());
                preview = "<img src=\"" + previewsLink + "/" + thumbName + "\" alt=\"\" width=\"" +
                          std::to_string(thumbnail.width) + "\" height=\"" + std::to_string(thumbnail.height) + "\">";
                ++written.previews;
            } else if (thumbnail.source == ThumbnailSource::Clip) {
                tileClass = " clip";
                preview = "<span>&#9654; video " + EscapeHtml(ClipDurationText(thumbnail.clipSeconds)) + "</span>";
                ++written.clips;
            } else if (thumbnail.source == ThumbnailSource::Unsupported) {
                tileClass = " nopreview";
                preview = "<span>no preview</span>";
                ++written.unsupported;
            } else {
                tileClass = " broken";
                preview = "<span>broken</span>";
                ++written.broken;
            }
        }
        const StateWords words = Words(state);
        // Both the preview and the name link to the file by its escaped file name alone, relative
        // to the page.
        page += "<li class=\"tile" + tileClass + "\"><a class=\"preview\" href=\"" + link + "\">" + preview + "</a>";
        // CleanText makes the name valid UTF-8 without control characters; EscapeHtml then
        // neutralises markup characters.
        page += "<a class=\"name\" href=\"" + link + "\">" + EscapeHtml(CleanText(name)) + "</a>";
        page +=
            "<span class=\"size\">" + (sizeError ? std::string("—") : EscapeHtml(FormatSize(size, '.'))) + "</span>";
        page += "<span class=\"state " + std::string(words.css) + "\">" + words.text + "</span></li>\n";
    }
    page += "</ul>\n</body>\n</html>\n";
    // The page goes through ReplaceFile last, so it appears only once it is complete, and with the
    // process's umask permissions by default.
    if (Status saved = ReplaceFile(written.page, page); !saved) return fail(saved.error());
    return written;
}

}  // namespace recovery
