#include "rsq/engine/jpeg_decode_check.h"

#include <csetjmp>
#include <cstdio>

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
    // The memory source reports the end of its bytes as a warning before it
    // makes up an end marker; up to there the bytes decoded cleanly.
    errors->ranOut = cinfo->err->msg_code == JWRN_JPEG_EOF;
    std::longjmp(errors->exit, 1);
}

void silent(j_common_ptr) {}

}  // namespace

DecodeVerdict CheckJpegDecode(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) return DecodeVerdict::SoundSoFar;
    jpeg_decompress_struct cinfo{};
    CheckErrors errors;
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
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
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

}  // namespace recovery
