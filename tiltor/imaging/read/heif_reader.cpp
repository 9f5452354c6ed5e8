// SPDX-License-Identifier: GPL-3.0-or-later
// HEIF pictures through libheif: the primary picture, already turned and mirrored by the
// file's own rotation and mirror properties, with its EXIF block and colour profile. A
// picture of more than 8 bits a sample is decoded a second time at full depth.
#include "tiltor/engine/common/memory_budget.h"
#include "tiltor/engine/common/pixel_index.h"
#include "tiltor/imaging/read/picture_loader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <libheif/heif.h>

namespace tiltor::imaging {

namespace {

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

std::string Reason(const heif_error& error)
{
    return error.message && *error.message ? std::string(error.message) + "." : std::string("libheif refused it.");
}

// HEVC codes a flat picture in very few bytes: a uniform 4000 × 3000 picture takes about
// 3.3 kB, some 3600 pixels per byte, and no photograph comes near that. A header that
// claims more than 16384 pixels per byte of the whole file is refused before libheif
// decodes anything.
constexpr std::int64_t kMaxPixelsPerFileByte = 16384;

// The longest side libheif may decode for a file of this size: the side of a square
// of the most pixels the file can hold, between 64 and libheif's own limit of 32768.
int MaximumSide(std::size_t fileBytes)
{
    const double pixels = static_cast<double>(fileBytes) * static_cast<double>(kMaxPixelsPerFileByte);
    return static_cast<int>(std::clamp(std::sqrt(pixels), 64.0, 32768.0));
}

// Bytes libheif holds beside the picture while it decodes: the decoded planes (up to two
// bytes per sample at high bit depths, three samples per pixel) and the converted
// interleaved picture (four bytes per pixel with alpha).
constexpr std::uint64_t kDecoderBytesPerPixel = 10;

// The EXIF block of the picture: libheif hands it over behind a four-byte offset to the
// TIFF structure.
std::vector<std::uint8_t> ExifSegment(const heif_image_handle* handle)
{
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1) return {};
    const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
    if (size < 4 || size > 0xFFFF + 4) return {};
    std::vector<std::uint8_t> block(size);
    if (heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok) return {};
    const std::uint32_t offset = (std::uint32_t{block[0]} << 24) | (std::uint32_t{block[1]} << 16) |
                                 (std::uint32_t{block[2]} << 8) | std::uint32_t{block[3]};
    if (offset > size - 4) return {};
    return exifSegmentFromBlock(std::span<const std::uint8_t>(block).subspan(4 + offset));
}

void KeepProfile(const heif_image_handle* handle, PictureSource& source)
{
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return;
    const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    if (size == 0) return;
    std::vector<std::uint8_t> profile(size);
    if (heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok) return;
    source.iccProfile = std::move(profile);
    source.iccPresent = true;
}

// The primary picture decoded as interleaved RGB (with alpha when it has one): 8 bits a
// sample, higher depths converted by libheif, or with `deep` at the coded depth, each
// sample in two bytes.
using Image = std::unique_ptr<heif_image, ImageRelease>;

Status Decode(heif_image_handle* handle, bool alpha, bool deep, Image& image)
{
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options) return Status::Failure("not enough memory to read it.");
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = deep ? 0 : 1;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* rawImage = nullptr;
    const heif_error error = heif_decode_image(handle, &rawImage, heif_colorspace_RGB, chroma, options.get());
    if (error.code != heif_error_Ok) return Status::Failure(Reason(error));
    image.reset(rawImage);
    return {};
}

// Fills the sink's full-depth rows from a second decoding at the coded depth, stretched
// to 16 bits and laid on white like the 8-bit rows.
Status FillDeepRows(heif_image_handle* handle, bool alpha, int width, int height, PictureSink& sink)
{
    Image decoded;
    if (Status status = Decode(handle, alpha, true, decoded); !status) return status;
    heif_image* image = decoded.get();
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int bits = heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved);
    const int channels = alpha ? 4 : 3;
    if (!plane || bits <= 8 || bits > 16 || heif_image_get_width(image, heif_channel_interleaved) != width ||
        heif_image_get_height(image, heif_channel_interleaved) != height || stride < width * channels * 2) {
        return Status::Failure("libheif delivered no usable picture at full depth.");
    }
    if (Status deep = sink.BeginDeep(); !deep) return deep;
    const std::uint32_t top = (1u << bits) - 1;
    const auto stretch = [top](std::uint32_t value) {
        return std::min<std::uint32_t>(65535, (value * 65535 + top / 2) / top);
    };
    std::vector<std::uint16_t> row(static_cast<std::size_t>(width) * channels);
    for (int t = 0; t < height; ++t) {
        std::uint16_t* out = sink.DeepRow(t);
        if (!out) return {};
        std::memcpy(row.data(), plane + static_cast<std::size_t>(t) * static_cast<std::size_t>(stride), row.size() * 2);
        const std::uint16_t* in = row.data();
        for (int x = 0; x < width; ++x, in += channels, out += 3) {
            const std::uint64_t coverage = alpha ? stretch(in[3]) : 65535;
            for (int c = 0; c < 3; ++c) {
                const std::uint64_t value = stretch(in[2 - c]);
                out[c] = static_cast<std::uint16_t>((value * coverage + 65535 * (65535 - coverage) + 32767) / 65535);
            }
        }
    }
    return {};
}

}  // namespace

Status ReadHeif(std::span<const std::uint8_t> file, const std::string& name, PictureSink& sink, PictureSource& source,
                Progress& progress, const MetadataContext& context)
{
    std::unique_ptr<heif_context, ContextFree> heif(heif_context_alloc());
    if (!heif) return Status::Failure("not enough memory to read it.");
    // Overlay and grid pictures carry a canvas size of their own that the primary
    // picture's size does not show; libheif allocates that canvas while decoding. The
    // limit on each side keeps it within what the file's size can plausibly hold.
    heif_context_set_maximum_image_size_limit(heif.get(), MaximumSide(file.size()));
    heif_error error = heif_context_read_from_memory_without_copy(heif.get(), file.data(), file.size(), nullptr);
    if (error.code != heif_error_Ok) return Status::Failure(Reason(error));
    heif_image_handle* rawHandle = nullptr;
    error = heif_context_get_primary_image_handle(heif.get(), &rawHandle);
    if (error.code != heif_error_Ok) return Status::Failure(Reason(error));
    std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);

    // The size after the file's own rotation, as the picture will be.
    const std::int64_t claimedWidth = heif_image_handle_get_width(handle.get());
    const std::int64_t claimedHeight = heif_image_handle_get_height(handle.get());
    if (claimedWidth < 1 || claimedHeight < 1 || claimedWidth * claimedHeight > kMaxPicturePixels) {
        return Status::Failure("the picture size " + std::to_string(claimedWidth) + " x " +
                               std::to_string(claimedHeight) + " is not supported.");
    }
    if (claimedWidth * claimedHeight > static_cast<std::int64_t>(file.size()) * kMaxPixelsPerFileByte) {
        return Status::Failure("the header claims " + std::to_string(claimedWidth) + " x " +
                               std::to_string(claimedHeight) + " pixels, far more than the file's " +
                               std::to_string(file.size()) + " bytes can hold.");
    }
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
    sink.Reserve(static_cast<int>(claimedWidth), static_cast<int>(claimedHeight),
                 static_cast<std::uint64_t>(claimedWidth * claimedHeight) * kDecoderBytesPerPixel +
                     (deep ? DeepPictureExtraBytes(static_cast<int>(claimedWidth), static_cast<int>(claimedHeight))
                           : std::uint64_t{0}));

    Image image;
    if (Status status = Decode(handle.get(), alpha, false, image); !status) return status;
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int channels = alpha ? 4 : 3;
    if (!plane || width < 1 || height < 1 || stride < width * channels ||
        heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8) {
        return Status::Failure("libheif delivered no usable picture.");
    }

    source.exifSegment = ExifSegment(handle.get());
    if (!source.exifSegment.empty()) {
        // Make, model, focal length and date count; the orientation tag does not, as the
        // file's rotation properties have turned the picture already.
        const PictureMetadata metadata =
            readExifSegmentMetadata(source.exifSegment, name, width, height, true, context);
        KeepMetadata(source, metadata);
    }
    source.orientationApplied = true;
    KeepProfile(handle.get(), source);

    if (Status begun = sink.Begin(width, height); !begun) return begun;
    progress.Open(height + 1);
    progress.Advance();
    for (int t = 0; t < height; ++t) {
        const std::uint8_t* in = plane + static_cast<std::size_t>(t) * static_cast<std::size_t>(stride);
        std::uint8_t* out = sink.Row(t);
        for (int x = 0; x < width; ++x, in += channels, out += 3) {
            const std::uint8_t coverage = alpha ? in[3] : 255;
            out[0] = OnWhite(in[2], coverage);
            out[1] = OnWhite(in[1], coverage);
            out[2] = OnWhite(in[0], coverage);
        }
        sink.RowsDone(t, 1);
        progress.Advance();
    }
    if (deep) {
        // The 8-bit picture goes before the second decoding takes its memory.
        image.reset();
        if (Status filled = FillDeepRows(handle.get(), alpha, width, height, sink); !filled) return filled;
    }
    sink.End();
    progress.Close();
    return {};
}

}  // namespace tiltor::imaging
