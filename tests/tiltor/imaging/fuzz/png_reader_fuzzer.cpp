// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the PNG reader: the input is read as a PNG file. Every path must
// end without a crash, a hang, a leak or a read outside the input, and a header that
// lies about the size must not lead to a huge allocation.

#include "bounded_sink.h"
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
    tiltor::imaging::PictureSource source;
    tiltor::fuzzing::BoundedSink sink(session);
    const tiltor::imaging::MetadataContext quiet{&tiltor::imaging::CameraTable::standard(), nullptr};
    const tiltor::Status status = tiltor::imaging::ReadPng(file, "fuzz.png", sink, source, true, progress, quiet);
    std::fclose(file);
    if (status.ok() && session.image.pictureBits.empty()) __builtin_trap();
    return 0;
}
