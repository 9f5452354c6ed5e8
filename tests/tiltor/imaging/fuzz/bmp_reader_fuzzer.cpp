// libFuzzer target for the bitmap reader: the input is read as a bitmap file. Every
// path must end without a crash, a hang or a read outside the input, and a header
// that lies about the size must not lead to a huge allocation.

#include "picture_loader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    std::FILE* file = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file) return 0;
    tiltor::TiltorSession session;
    tiltor::NullProgress progress;
    std::string error;
    const tiltor::imaging::BmpStatus status = tiltor::imaging::DecodeBmpStream(file, session, progress, error);
    std::fclose(file);
    if (status == tiltor::imaging::BmpStatus::Loaded && session.image.pictureBits.empty()) __builtin_trap();
    return 0;
}
