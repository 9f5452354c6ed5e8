// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/pictures/iso_media_preview.h"

#include "rsq/engine/common/byte_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <libheif/heif.h>

namespace recovery {

namespace {

// A photo larger than this is not decoded for a preview when it carries no
// preview of its own: its pixels alone would take several hundred megabytes.
constexpr std::uint64_t kMostDecodedPixels = 64ull * 1000 * 1000;
// A walk over a file's boxes gives up after this many (a real file has a handful
// at its top, and a movie header among the first few boxes of "moov").
constexpr int kMostBoxes = 4096;

struct Box {
    std::uint64_t payload = 0;  // where its contents begin
    std::uint64_t end = 0;      // where the next box begins
    std::array<char, 4> type{};
};

bool readAt(std::FILE* file, std::uint64_t at, void* into, std::size_t length)
{
    return fseeko(file, static_cast<off_t>(at), SEEK_SET) == 0 && std::fread(into, 1, length, file) == length;
}

// The box that begins at at, within limit; nothing when its size is impossible.
// A box of size 0 runs to limit.
std::optional<Box> readBox(std::FILE* file, std::uint64_t at, std::uint64_t limit)
{
    std::uint8_t header[16];
    if (at + 8 > limit || !readAt(file, at, header, 8)) return std::nullopt;
    Box box;
    std::memcpy(box.type.data(), header + 4, 4);
    std::uint64_t size = Be32(header);
    std::uint64_t headerSize = 8;
    if (size == 1) {
        if (at + 16 > limit || !readAt(file, at + 8, header + 8, 8)) return std::nullopt;
        size = Be64(header + 8);
        headerSize = 16;
    } else if (size == 0) {
        size = limit - at;
    }
    if (size < headerSize || size > limit - at) return std::nullopt;
    box.payload = at + headerSize;
    box.end = at + size;
    return box;
}

bool is(const Box& box, const char* type)
{
    return std::memcmp(box.type.data(), type, 4) == 0;
}

// The first box of the given type among those from begin to limit.
std::optional<Box> findBox(std::FILE* file, std::uint64_t begin, std::uint64_t limit, const char* type)
{
    std::uint64_t at = begin;
    for (int n = 0; n < kMostBoxes && at < limit; ++n) {
        std::optional<Box> box = readBox(file, at, limit);
        if (!box) return std::nullopt;
        if (is(*box, type)) return box;
        at = box->end;
    }
    return std::nullopt;
}

std::uint64_t fileSize(std::FILE* file)
{
    if (fseeko(file, 0, SEEK_END) != 0) return 0;
    const off_t size = ftello(file);
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

// The boxes at the top of a file that tell what it is, found in one walk.
struct TopBoxes {
    std::optional<Box> type, meta, movie;
};

TopBoxes readTopBoxes(std::FILE* file)
{
    TopBoxes top;
    const std::uint64_t limit = fileSize(file);
    std::uint64_t at = 0;
    for (int n = 0; n < kMostBoxes && at < limit; ++n) {
        std::optional<Box> box = readBox(file, at, limit);
        if (!box) break;
        if (is(*box, "ftyp") && !top.type) top.type = box;
        if (is(*box, "meta") && !top.meta) top.meta = box;
        if (is(*box, "moov") && !top.movie) top.movie = box;
        at = box->end;
    }
    return top;
}

PictureThumbnail unsupported()
{
    PictureThumbnail none;
    none.source = ThumbnailSource::Unsupported;
    return none;
}

// ---- Photos, through libheif ----

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageRelease {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
using Handle = std::unique_ptr<heif_image_handle, HandleRelease>;

void initialiseLibheifOnce()
{
    static const bool ready = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)ready;
}

// The decoded picture reduced by averaging blocks of pixels to at most maxSide
// on its longest side.
PictureThumbnail reduce(const std::uint8_t* pixels, int stride, int width, int height, int maxSide)
{
    PictureThumbnail out;
    const int step = std::max(1, (std::max(width, height) + maxSide - 1) / maxSide);
    out.width = (width + step - 1) / step;
    out.height = (height + step - 1) / step;
    out.rgb.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3, 0);
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(out.width) * 3);
    for (int oy = 0; oy < out.height; ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        const int rows = std::min(step, height - oy * step);
        for (int y = oy * step; y < oy * step + rows; ++y) {
            const std::uint8_t* p = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
            for (int x = 0; x < width; ++x, p += 3)
                for (int c = 0; c < 3; ++c) sums[static_cast<std::size_t>(x / step) * 3 + c] += p[c];
        }
        for (int ox = 0; ox < out.width; ++ox) {
            const auto area = static_cast<std::uint32_t>(std::min(step, width - ox * step) * rows);
            for (int c = 0; c < 3; ++c)
                out.rgb[(static_cast<std::size_t>(oy) * out.width + ox) * 3 + c] =
                    static_cast<std::uint8_t>(sums[static_cast<std::size_t>(ox) * 3 + c] / area);
        }
    }
    out.source = ThumbnailSource::Decoded;
    return out;
}

PictureThumbnail decodeHandle(const heif_image_handle* handle, bool strict, int maxSide)
{
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    options->convert_hdr_to_8bit = 1;
    options->strict_decoding = strict ? 1 : 0;
    heif_image* raw = nullptr;
    heif_error error = heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options.get());
    std::unique_ptr<heif_image, ImageRelease> image(raw);
    if (error.code != heif_error_Ok || !image) return {};
    int stride = 0;
    const std::uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // A preview's coded picture may be padded below and to the right of the size
    // its item gives (a camera's 320 × 212 preview is coded as 320 × 256).
    const int width =
        std::min(heif_image_get_width(image.get(), heif_channel_interleaved), heif_image_handle_get_width(handle));
    const int height =
        std::min(heif_image_get_height(image.get(), heif_channel_interleaved), heif_image_handle_get_height(handle));
    if (!pixels || width <= 0 || height <= 0 || stride < width * 3) return {};
    return reduce(pixels, stride, width, height, std::max(1, maxSide));
}

// The photo's own preview that best fits maxSide: the smallest that is at least
// that large, else the largest.
Handle ownPreview(const heif_image_handle* primary, int maxSide)
{
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0) return nullptr;
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    Handle best;
    int bestSide = 0;
    for (heif_item_id id : ids) {
        heif_image_handle* raw = nullptr;
        if (heif_image_handle_get_thumbnail(primary, id, &raw).code != heif_error_Ok || !raw) continue;
        Handle candidate(raw);
        const int side = std::max(heif_image_handle_get_width(raw), heif_image_handle_get_height(raw));
        const bool better = !best || (bestSide < maxSide ? side > bestSide : side >= maxSide && side < bestSide);
        if (better) {
            best = std::move(candidate);
            bestSide = side;
        }
    }
    return best;
}

PictureThumbnail decodePhoto(const std::string& path, bool embeddedTrusted, int maxSide)
{
    initialiseLibheifOnce();
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context || heif_context_read_from_file(context.get(), path.c_str(), nullptr).code != heif_error_Ok) return {};
    heif_image_handle* raw = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok || !raw) return {};
    Handle primary(raw);
    if (embeddedTrusted) {
        if (Handle own = ownPreview(primary.get(), maxSide)) {
            PictureThumbnail preview = decodeHandle(own.get(), false, maxSide);
            if (preview.usable()) {
                preview.source = ThumbnailSource::Embedded;
                return preview;
            }
        }
    }
    const std::uint64_t pixels = std::uint64_t(std::max(0, heif_image_handle_get_width(primary.get()))) *
                                 std::uint64_t(std::max(0, heif_image_handle_get_height(primary.get())));
    if (pixels > kMostDecodedPixels) return unsupported();
    return decodeHandle(primary.get(), true, maxSide);
}

// The running time of a clip from the movie header ("mvhd") inside its movie box.
// Nothing when there is none, or a box size on the way is impossible.
std::optional<double> clipSeconds(std::FILE* file, const Box& movie)
{
    std::optional<Box> header = findBox(file, movie.payload, movie.end, "mvhd");
    if (!header) return std::nullopt;
    std::uint8_t body[32];
    const std::uint64_t length = header->end - header->payload;
    if (length < 20 || !readAt(file, header->payload, body, std::min<std::uint64_t>(length, sizeof body)))
        return std::nullopt;
    std::uint32_t timescale = 0;
    std::uint64_t duration = 0;
    if (body[0] == 1) {  // 64-bit times
        if (length < 32) return std::nullopt;
        timescale = Be32(body + 20);
        duration = Be64(body + 24);
        if (duration == ~std::uint64_t{0}) return std::nullopt;
    } else {
        timescale = Be32(body + 12);
        duration = Be32(body + 16);
        if (duration == 0xFFFFFFFFu) return std::nullopt;
    }
    if (timescale == 0) return std::nullopt;
    return static_cast<double>(duration) / timescale;
}

}  // namespace

PictureThumbnail MakeIsoMediaThumbnail(const std::string& path, std::FILE* file, bool embeddedTrusted, int maxSide)
{
    const TopBoxes top = readTopBoxes(file);
    std::array<char, 4> major{};
    if (!top.type || top.type->end - top.type->payload < 4 || !readAt(file, top.type->payload, major.data(), 4))
        return unsupported();
    // A Canon raw has a movie box too, holding its pictures rather than a clip.
    if (std::memcmp(major.data(), "crx ", 4) == 0) return unsupported();
    if (top.meta) return decodePhoto(path, embeddedTrusted, maxSide);
    if (std::optional<double> seconds = top.movie ? clipSeconds(file, *top.movie) : std::nullopt) {
        PictureThumbnail clip;
        clip.source = ThumbnailSource::Clip;
        clip.clipSeconds = *seconds;
        return clip;
    }
    return unsupported();
}

}  // namespace recovery
