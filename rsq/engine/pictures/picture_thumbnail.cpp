// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/pictures/picture_thumbnail.h"

#include "rsq/engine/common/byte_order.h"
#include "rsq/engine/pictures/iso_media_preview.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

namespace recovery {

namespace {

// How much of a file's start is read to look for its Exif preview: an Exif
// segment is at most 64 KiB, and a camera writes it first or second.
constexpr std::size_t kHeadBytes = 160 * 1024;
// The decoder's working memory for one picture; a hostile header asking for more
// (a progressive picture of 60,000 × 60,000 pixels) ends the decode as broken.
constexpr long kDecoderMemory = 64L * 1024 * 1024;

// ---- The Exif block ----

// Reads 16- and 32-bit values in the byte order the block's header names,
// every read checked against the block's end.
class TiffReader {
public:
    explicit TiffReader(std::span<const std::uint8_t> block) : b_(block) {}

    bool readOrder()
    {
        if (b_.size() < 8) return false;
        if (b_[0] == 'I' && b_[1] == 'I')
            little_ = true;
        else if (b_[0] == 'M' && b_[1] == 'M')
            little_ = false;
        else
            return false;
        std::uint32_t magic = 0;
        return u16(2, magic) && magic == 42;
    }
    bool u16(std::uint64_t at, std::uint32_t& v) const
    {
        if (at + 2 > b_.size()) return false;
        v = little_ ? Le16(&b_[at]) : Be16(&b_[at]);
        return true;
    }
    bool u32(std::uint64_t at, std::uint32_t& v) const
    {
        if (at + 4 > b_.size()) return false;
        v = little_ ? Le32(&b_[at]) : Be32(&b_[at]);
        return true;
    }
    std::size_t size() const { return b_.size(); }
    std::uint8_t at(std::size_t i) const { return b_[i]; }

private:
    std::span<const std::uint8_t> b_;
    bool little_ = true;
};

constexpr std::uint32_t kThumbnailOffsetTag = 0x0201;  // where the preview's JPEG stream begins
constexpr std::uint32_t kThumbnailLengthTag = 0x0202;  // how many bytes it has
constexpr std::uint32_t kTypeShort = 3, kTypeLong = 4;

// The preview inside the TIFF-structured block that follows "Exif\0\0": the
// second directory (the first one describes the main picture) points at it.
std::optional<ByteRange> thumbnailInTiff(std::span<const std::uint8_t> block)
{
    TiffReader tiff(block);
    std::uint32_t first = 0, entries = 0, second = 0;
    if (!tiff.readOrder() || !tiff.u32(4, first) || !tiff.u16(first, entries)) return std::nullopt;
    if (!tiff.u32(std::uint64_t{first} + 2 + std::uint64_t{entries} * 12, second) || second == 0 || second == first)
        return std::nullopt;
    if (!tiff.u16(second, entries)) return std::nullopt;
    std::optional<std::uint32_t> offset, length;
    for (std::uint32_t e = 0; e < entries; ++e) {
        std::uint64_t at = std::uint64_t{second} + 2 + std::uint64_t{e} * 12;
        std::uint32_t tag = 0, type = 0, value = 0;
        if (!tiff.u16(at, tag) || !tiff.u16(at + 2, type)) return std::nullopt;
        if (tag != kThumbnailOffsetTag && tag != kThumbnailLengthTag) continue;
        if (type == kTypeLong) {
            if (!tiff.u32(at + 8, value)) return std::nullopt;
        } else if (type == kTypeShort) {
            if (!tiff.u16(at + 8, value)) return std::nullopt;
        } else {
            continue;
        }
        (tag == kThumbnailOffsetTag ? offset : length) = value;
    }
    if (!offset || !length || *length < 4 || *offset > tiff.size() || *length > tiff.size() - *offset)
        return std::nullopt;
    if (tiff.at(*offset) != 0xFF || tiff.at(*offset + 1) != 0xD8) return std::nullopt;
    return ByteRange{*offset, *length};
}

// ---- Decoding ----

// The decoder's error manager, bridged to one longjmp: an error and any warning
// (corrupt data, the bytes running out) end the decode as broken.
struct DecodeErrors {
    jpeg_error_mgr base{};
    std::jmp_buf exit{};
};

[[noreturn]] void onError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<DecodeErrors*>(cinfo->err)->exit, 1);
}

void onMessage(j_common_ptr cinfo, int level)
{
    if (level < 0) std::longjmp(reinterpret_cast<DecodeErrors*>(cinfo->err)->exit, 1);
}

void silent(j_common_ptr) {}

void quiet(DecodeErrors& errors)
{
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    errors.base.output_message = silent;
}

// Decodes the picture the source of cinfo gives into out, averaging blocks of
// pixels where the decoder's scales cannot reduce it enough. Called between
// setjmp and the decoder's end: it keeps its state in out and in the decoder's
// own memory only.
void decodeScaled(jpeg_decompress_struct& cinfo, int maxSide, PictureThumbnail& out)
{
    jpeg_read_header(&cinfo, TRUE);
    const unsigned longest = std::max(cinfo.image_width, cinfo.image_height);
    const unsigned target = static_cast<unsigned>(maxSide);
    // The smallest of the scales 1/8 … 8/8 that still gives at least maxSide pixels:
    // the averaging below then makes a clean preview of it.
    unsigned eighths = 1;
    while (eighths < 8 && (longest * eighths + 7) / 8 < target) ++eighths;
    cinfo.scale_num = eighths;
    cinfo.scale_denom = 8;
    cinfo.dct_method = JDCT_IFAST;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const unsigned width = cinfo.output_width, height = cinfo.output_height;
    const unsigned step = std::max(1u, (std::max(width, height) + target - 1) / target);
    out.width = static_cast<int>((width + step - 1) / step);
    out.height = static_cast<int>((height + step - 1) / step);
    out.rgb.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3, 0);
    const int components = cinfo.output_components;
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                width * static_cast<JDIMENSION>(components), 1);
    // Sums of the pixels of one output row's blocks, kept in the decoder's pool.
    auto* sums = static_cast<std::uint32_t*>((*cinfo.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, sizeof(std::uint32_t) * 3 * out.width));
    auto flush = [&](unsigned outRow, unsigned rows) {
        for (unsigned x = 0; x < static_cast<unsigned>(out.width); ++x) {
            const unsigned cols = std::min(step, width - x * step);
            for (unsigned c = 0; c < 3; ++c) {
                out.rgb[(static_cast<std::size_t>(outRow) * out.width + x) * 3 + c] =
                    static_cast<std::uint8_t>(sums[x * 3 + c] / (cols * rows));
                sums[x * 3 + c] = 0;
            }
        }
    };
    std::memset(sums, 0, sizeof(std::uint32_t) * 3 * out.width);
    while (cinfo.output_scanline < height) {
        const unsigned y = cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, row, 1);
        const JSAMPLE* p = row[0];
        for (unsigned x = 0; x < width; ++x, p += components) {
            unsigned r, g, b;
            if (cmyk) {  // stored inverted, as the usual writers of CMYK JPEGs do
                r = p[0] * p[3] / 255u;
                g = p[1] * p[3] / 255u;
                b = p[2] * p[3] / 255u;
            } else {
                r = p[0];
                g = p[1];
                b = p[2];
            }
            std::uint32_t* s = sums + (x / step) * 3;
            s[0] += r;
            s[1] += g;
            s[2] += b;
        }
        if ((y + 1) % step == 0 || y + 1 == height) flush(y / step, y % step + 1);
    }
    jpeg_finish_decompress(&cinfo);
}

// Runs decodeScaled on a decoder whose source attach sets up; broken on any complaint.
template <class Attach>
PictureThumbnail decodeWith(Attach attach, int maxSide)
{
    // On the heap, so that nothing the longjmp skips back over lives in this frame's registers.
    auto result = std::make_unique<PictureThumbnail>();
    auto cinfo = std::make_unique<jpeg_decompress_struct>();
    auto errors = std::make_unique<DecodeErrors>();
    cinfo->err = jpeg_std_error(&errors->base);
    quiet(*errors);
    if (setjmp(errors->exit) != 0) {
        jpeg_destroy_decompress(cinfo.get());
        return PictureThumbnail{};
    }
    jpeg_create_decompress(cinfo.get());
    cinfo->mem->max_memory_to_use = kDecoderMemory;
    attach(*cinfo);
    decodeScaled(*cinfo, std::max(1, maxSide), *result);
    jpeg_destroy_decompress(cinfo.get());
    result->source = ThumbnailSource::Decoded;
    return std::move(*result);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::optional<ByteRange> FindExifThumbnail(std::span<const std::uint8_t> head)
{
    if (head.size() < 4 || head[0] != 0xFF || head[1] != 0xD8) return std::nullopt;
    std::size_t pos = 2;
    while (pos + 4 <= head.size()) {
        if (head[pos] != 0xFF) return std::nullopt;
        const std::uint8_t marker = head[pos + 1];
        if (marker == 0xFF) {  // fill byte before a marker
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // the picture's data: no Exif came first
        const std::size_t length = Be16(&head[pos + 2]);
        if (length < 2 || pos + 2 + length > head.size()) return std::nullopt;
        const std::size_t body = pos + 4, end = pos + 2 + length;
        static constexpr std::uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
        if (marker == 0xE1 && end - body >= sizeof kExif && std::equal(kExif, kExif + sizeof kExif, &head[body])) {
            const std::size_t tiff = body + sizeof kExif;
            if (auto range = thumbnailInTiff(head.subspan(tiff, end - tiff)))
                return ByteRange{tiff + range->offset, range->length};
        }
        pos = end;
    }
    return std::nullopt;
}

PictureThumbnail DecodeJpegThumbnail(std::span<const std::uint8_t> bytes, int maxSide)
{
    if (bytes.size() < 4) return {};
    return decodeWith(
        [&](jpeg_decompress_struct& cinfo) {
            jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        },
        maxSide);
}

PictureThumbnail MakeThumbnail(const std::string& path, bool embeddedTrusted, int maxSide)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return {};
    std::vector<std::uint8_t> head(kHeadBytes);
    head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    if (head.size() >= 8 && std::memcmp(&head[4], "ftyp", 4) == 0)
        return MakeIsoMediaThumbnail(path, file.get(), embeddedTrusted, maxSide);
    if (head.size() < 3 || head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF) {
        PictureThumbnail none;
        none.source = ThumbnailSource::Unsupported;
        return none;
    }
    if (embeddedTrusted) {
        if (auto range = FindExifThumbnail(head)) {
            PictureThumbnail own =
                DecodeJpegThumbnail(std::span<const std::uint8_t>(head).subspan(range->offset, range->length), maxSide);
            if (own.usable()) {
                own.source = ThumbnailSource::Embedded;
                return own;
            }
        }
    }
    head = {};
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) return {};
    std::FILE* stream = file.get();
    return decodeWith([stream](jpeg_decompress_struct& cinfo) { jpeg_stdio_src(&cinfo, stream); }, maxSide);
}

std::string ClipDurationText(double seconds)
{
    const auto total = static_cast<long long>(std::max(0.0, seconds) + 0.5);
    const long long hours = total / 3600, minutes = total / 60 % 60, rest = total % 60;
    char text[32];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, rest);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", minutes, rest);
    return text;
}

Result<std::vector<std::uint8_t>> EncodeThumbnailJpeg(const PictureThumbnail& thumbnail, int quality)
{
    using Bytes = std::vector<std::uint8_t>;
    if (!thumbnail.usable() || thumbnail.width <= 0 || thumbnail.height <= 0 ||
        thumbnail.rgb.size() != static_cast<std::size_t>(thumbnail.width) * thumbnail.height * 3)
        return Status::Failure("There is no preview to compress.");
    auto cinfo = std::make_unique<jpeg_compress_struct>();
    auto errors = std::make_unique<DecodeErrors>();
    // The output buffer belongs to the encoder until it is done; freed on every path.
    auto buffer = std::make_unique<unsigned char*>(nullptr);
    auto size = std::make_unique<unsigned long>(0);
    cinfo->err = jpeg_std_error(&errors->base);
    quiet(*errors);
    if (setjmp(errors->exit) != 0) {
        jpeg_destroy_compress(cinfo.get());
        std::free(*buffer);
        return Status::Failure("The preview cannot be compressed.");
    }
    jpeg_create_compress(cinfo.get());
    jpeg_mem_dest(cinfo.get(), buffer.get(), size.get());
    cinfo->image_width = static_cast<JDIMENSION>(thumbnail.width);
    cinfo->image_height = static_cast<JDIMENSION>(thumbnail.height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo.get());
    jpeg_set_quality(cinfo.get(), quality, TRUE);
    jpeg_start_compress(cinfo.get(), TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        auto* row = const_cast<JSAMPLE*>(thumbnail.rgb.data() +
                                         static_cast<std::size_t>(cinfo->next_scanline) * thumbnail.width * 3);
        jpeg_write_scanlines(cinfo.get(), &row, 1);
    }
    jpeg_finish_compress(cinfo.get());
    Bytes out(*buffer, *buffer + *size);
    jpeg_destroy_compress(cinfo.get());
    std::free(*buffer);
    return out;
}

}  // namespace recovery
