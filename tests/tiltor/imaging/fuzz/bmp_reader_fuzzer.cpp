// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the bitmap reader: the input is read as a bitmap file. Every
// path must end without a crash, a hang or a read outside the input, and a header
// that lies about the size must not lead to a huge allocation.

#include "tiltor/engine/session/session_picture_sink.h"
#include "tiltor/imaging/read/picture_loader.h"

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
    tiltor::SessionPictureSink sink(session);
    const tiltor::Status status = tiltor::imaging::ReadBmp(file, sink, progress);
    std::fclose(file);
    if (status.ok() && session.image.pictureBits.empty()) __builtin_trap();
    return 0;
}
