// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the HEIF reader: the input is read as a HEIF file. Every path must
// end without a crash, a hang, a leak or a read outside the input, and a file that lies
// about the picture's size must be refused before the picture is decoded.

#include "bounded_sink.h"
#include "tiltor/imaging/read/picture_loader.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tiltor::TiltorSession session;
    tiltor::NullProgress progress;
    tiltor::imaging::PictureSource source;
    tiltor::fuzzing::BoundedSink sink(session);
    const tiltor::imaging::MetadataContext quiet{&tiltor::imaging::CameraTable::standard(), nullptr};
    const tiltor::Status status =
        tiltor::imaging::ReadHeif(std::span(data, size), "fuzz.heic", sink, source, progress, quiet);
    if (status.ok() && session.image.pictureBits.empty()) __builtin_trap();
    return 0;
}
