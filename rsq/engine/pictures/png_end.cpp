// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/pictures/png_end.h"

#include "rsq/engine/common/byte_order.h"
#include "rsq/engine/pictures/block_walker.h"

#include <cstring>

#include <zlib.h>

namespace recovery {
namespace {

// PNG: the eight-byte signature, then chunks (length, type, data, CRC over type
// and data) up to IEND. A chunk whose CRC does not match breaks the walk.
class PngEndFinder final : public BlockWalker {
public:
    // The walk begins by gathering the eight signature bytes; step then handles each field as it
    // becomes complete.
    PngEndFinder() { gather(8); }

private:
    // The parts of one chunk in the order they occur; each step handles the part just completed
    // and asks for the next.
    enum class Part { Signature, Head, Data, Crc };

    void step() override
    {
        static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        switch (part_) {
            case Part::Signature:
                if (std::memcmp(field(), kSignature, 8) != 0) return fail();
                part_ = Part::Head;
                gather(8);
                return;
            case Part::Head: {
                std::uint32_t length = Be32(field());
                // The PNG standard caps a chunk length at 2^31−1, so a larger value means these
                // bytes are not a chunk.
                if (length > 0x7FFFFFFFu) return fail();
                // Type bytes must be ASCII letters, which rejects most random bytes that follow a
                // picture lost mid-chunk.
                for (std::size_t k = 4; k < 8; ++k) {
                    std::uint8_t c = field()[k];
                    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return fail();
                }
                last_ = std::memcmp(field() + 4, "IEND", 4) == 0;
                // The CRC starts over the type; passed extends it over the data as it streams by,
                // so no chunk is held in memory.
                crc_ = ::crc32(0L, field() + 4, 4);
                part_ = Part::Data;
                pass(length);
                return;
            }
            case Part::Data:
                part_ = Part::Crc;
                gather(4);
                return;
            case Part::Crc:
                if (Be32(field()) != static_cast<std::uint32_t>(crc_)) return fail();
                // The walk ends only after IEND's CRC checks, so the end lies just past those four
                // bytes.
                if (last_) return finish();
                part_ = Part::Head;
                gather(8);
                return;
        }
    }
    void passed(std::span<const std::uint8_t> bytes) override
    {
        crc_ = ::crc32(crc_, bytes.data(), static_cast<uInt>(bytes.size()));
    }

    Part part_ = Part::Signature;
    // The running CRC of the current chunk, restarted at each header.
    uLong crc_ = 0;
    bool last_ = false;
};

}  // namespace

std::unique_ptr<PictureEndFinder> MakePngEndFinder()
{
    return std::make_unique<PngEndFinder>();
}

}  // namespace recovery
