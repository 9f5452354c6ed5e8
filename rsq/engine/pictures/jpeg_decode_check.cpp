// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/pictures/jpeg_decode_check.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <utility>

#include <jerror.h>
#include <jpeglib.h>

namespace recovery {

namespace {

// The decoder's error manager, bridged to one longjmp: an error, any warning,
// and the end of the bytes all end the decode at once.
struct CheckErrors {
    jpeg_error_mgr base{};
    std::jmp_buf exit{};
    bool ranOut = false;
};

[[noreturn]] void onError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<CheckErrors*>(cinfo->err)->exit, 1);
}

void onMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0) return;  // trace messages
    auto* errors = reinterpret_cast<CheckErrors*>(cinfo->err);
    // The source reports the end of its bytes as a warning before it makes up
    // an end marker; up to there the bytes decoded cleanly.
    errors->ranOut = cinfo->err->msg_code == JWRN_JPEG_EOF;
    std::longjmp(errors->exit, 1);
}

void silent(j_common_ptr) {}

// A decoder source that asks the input for its bytes as the decoder needs them.
struct InputSource {
    jpeg_source_mgr base{};
    DecodeInput* input = nullptr;
};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<InputSource*>(cinfo->src);
    std::span<const std::uint8_t> bytes = src->input->next();
    if (bytes.empty()) {
        // As the memory source does: the warning (which ends the check as
        // "ran out"), then a made-up end marker.
        static const JOCTET kEndMarker[2] = {0xFF, JPEG_EOI};
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->base.next_input_byte = kEndMarker;
        src->base.bytes_in_buffer = 2;
        return TRUE;
    }
    src->base.next_input_byte = bytes.data();
    src->base.bytes_in_buffer = bytes.size();
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<InputSource*>(cinfo->src);
    while (count > 0) {
        if (src->base.bytes_in_buffer == 0) fillInput(cinfo);
        const auto take = std::min<std::size_t>(static_cast<std::size_t>(count), src->base.bytes_in_buffer);
        src->base.next_input_byte += take;
        src->base.bytes_in_buffer -= take;
        count -= static_cast<long>(take);
    }
}

// One span as an input.
class WholeInput final : public DecodeInput {
public:
    explicit WholeInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::span<const std::uint8_t> next() override { return std::exchange(bytes_, {}); }

private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace

DecodeVerdict CheckJpegDecode(DecodeInput& input)
{
    jpeg_decompress_struct cinfo{};
    CheckErrors errors;
    InputSource source;
    source.input = &input;
    source.base.init_source = initSource;
    source.base.fill_input_buffer = fillInput;
    source.base.skip_input_data = skipInput;
    source.base.resync_to_restart = jpeg_resync_to_restart;
    source.base.term_source = termSource;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    errors.base.output_message = silent;
    // Nothing with a destructor is made between here and the decode's end (the
    // row buffer belongs to the decoder's own memory), so the longjmp is safe.
    if (setjmp(errors.exit) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return errors.ranOut ? DecodeVerdict::SoundSoFar : DecodeVerdict::Broken;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.src = &source.base;
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return DecodeVerdict::Broken;
    }
    // An eighth of the size, fast and plain: the entropy decoding is what
    // checks the bytes, the pixels are thrown away.
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.do_block_smoothing = FALSE;
    cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    JSAMPARRAY rows =
        (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                   cinfo.output_width * static_cast<JDIMENSION>(cinfo.output_components), 1);
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
    // Reads on to the end-of-image marker: bytes left over before it are a complaint too.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return DecodeVerdict::Whole;
}

DecodeVerdict CheckJpegDecode(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) return DecodeVerdict::SoundSoFar;
    WholeInput input(bytes);
    return CheckJpegDecode(input);
}

}  // namespace recovery
