// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the TIFF reader: the input is read as a TIFF file. Every path, the
// full-depth one for 16-bit pictures as well as libtiff's RGBA one, must end without a
// crash, a hang, a leak or a read outside the input, and a header that lies about the
// size must not lead to a huge allocation.

#include "bounded_sink.h"
#include "tiltor/imaging/read/picture_loader.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    // libtiff opens the file by name: the input goes into a file in memory.
    const int fd = ::memfd_create("fuzz.tif", 0);
    if (fd < 0) return 0;
    if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    tiltor::TiltorSession session;
    tiltor::NullProgress progress;
    tiltor::fuzzing::BoundedSink sink(session);
    const tiltor::Status status = tiltor::imaging::ReadTiff("/proc/self/fd/" + std::to_string(fd), sink, progress);
    ::close(fd);
    if (status.ok() && session.image.pictureBits.empty()) __builtin_trap();
    return 0;
}
