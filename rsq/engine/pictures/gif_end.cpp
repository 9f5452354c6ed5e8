// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/pictures/gif_end.h"

#include "rsq/engine/pictures/block_walker.h"

#include <cstring>

namespace recovery {
namespace {

// GIF: header and logical screen descriptor, the global colour table, then
// extension blocks and images (descriptor, local colour table, code size),
// each followed by data sub-blocks up to an empty one, until the trailer 3B.
class GifEndFinder final : public BlockWalker {
public:
    // The first 13 bytes are the 6-byte signature and the 7-byte logical screen descriptor.
    GifEndFinder() { gather(13); }

private:
    enum class Part { Screen, Table, Block, Label, ImageDescriptor, CodeSize, SubBlockSize, SubBlockData };

    static std::uint64_t colourTableBytes(std::uint8_t packed)
    {
        // Bit 7 says a table is present, and bits 0–2 give 2^(n+1) entries of 3 bytes each: packed
        // 0x87 gives 3 << 8 = 768 bytes.
        return (packed & 0x80) ? 3ull << ((packed & 7) + 1) : 0;
    }

    void step() override
    {
        const std::uint8_t* f = field();
        switch (part_) {
            case Part::Screen:
                // f[10] is the logical screen descriptor's packed byte.
                if (std::memcmp(f, "GIF87a", 6) != 0 && std::memcmp(f, "GIF89a", 6) != 0) return fail();
                part_ = Part::Table;
                pass(colourTableBytes(f[10]));
                return;
            case Part::Table:
                part_ = Part::Block;
                gather(1);
                return;
            case Part::Block:
                // finish() records the offset just past the trailer byte as the end.
                if (f[0] == 0x3B) return finish();
                if (f[0] == 0x21) {
                    part_ = Part::Label;
                    gather(1);
                } else if (f[0] == 0x2C) {
                    part_ = Part::ImageDescriptor;
                    gather(9);
                } else {
                    fail();
                }
                return;
            case Part::Label:
                // The label is not checked, so every extension's data is walked as sub-blocks.
                part_ = Part::SubBlockSize;
                gather(1);
                return;
            case Part::ImageDescriptor:
                part_ = Part::CodeSize;
                // f[8] is the image descriptor's packed byte, the last of the 9 bytes after the
                // separator.
                pass(colourTableBytes(f[8]));
                return;
            case Part::CodeSize:
                // CodeSize is reached twice: once after the local colour table has passed, which
                // only gathers the code size byte, and then with that byte in the field.
                if (codeSizeRead_) {
                    codeSizeRead_ = false;
                    // A minimum code size outside 1–12 marks the data as malformed.
                    if (f[0] < 1 || f[0] > 12) return fail();
                    part_ = Part::SubBlockSize;
                } else {
                    codeSizeRead_ = true;  // the colour table has passed: the code size follows
                }
                gather(1);
                return;
            case Part::SubBlockSize:
                // A size byte of zero ends the sub-blocks, and the next block introducer is read.
                if (f[0] == 0) {
                    part_ = Part::Block;
                    gather(1);
                } else {
                    part_ = Part::SubBlockData;
                    pass(f[0]);
                }
                return;
            case Part::SubBlockData:
                part_ = Part::SubBlockSize;
                gather(1);
                return;
        }
    }

    Part part_ = Part::Screen;
    bool codeSizeRead_ = false;
};

}  // namespace

std::unique_ptr<PictureEndFinder> MakeGifEndFinder()
{
    return std::make_unique<GifEndFinder>();
}

}  // namespace recovery
