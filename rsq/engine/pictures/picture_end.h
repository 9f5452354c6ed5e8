// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finds where a picture ends from its own structure while it is being written.
//
// A search writes each picture from its start onwards; without help it runs on
// into whatever bytes follow on the volume, up to the next start or the size
// limit. An end finder is fed the same bytes as the file, in pieces of any size,
// and follows the picture's structure (JPEG marker segments and scans, PNG
// chunks, GIF blocks, TIFF directories and the data they point to, the parts a
// Fujifilm raw header lists) until it can say exactly where the picture ends,
// or that the bytes do not form one.

#include "rsq/engine/pictures/jpeg_structure.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace recovery {

class PictureEndFinder {
public:
    virtual ~PictureEndFinder() = default;
    // Feeds the next bytes of the file, continuing where the previous call
    // stopped. Once the walk has ended or failed, further bytes are ignored.
    virtual WalkStatus feed(std::span<const std::uint8_t> bytes) = 0;
    virtual WalkStatus status() const = 0;
    // Offset just after the picture's last byte (when Ended). It may lie in a
    // later piece than the one that settled it only if the structure says so;
    // a finder reports Ended only once it has been fed up to the end.
    virtual std::uint64_t end() const = 0;
    // Where the bytes that broke the structure most likely begin (when
    // Malformed); 0 for kinds that do not say.
    virtual std::uint64_t brokenFrom() const { return 0; }
    // The next byte belongs to compressed picture data (a JPEG scan), where a
    // run of one byte value means the data broke off.
    virtual bool inCompressedData() const { return false; }
    // The next byte lies inside a part of the picture its structure has already
    // placed: a JPEG segment being passed over by its length, or, once a TIFF's
    // or RAF's directories have given the end, anything before it. What looks
    // like a picture start there (a thumbnail, a preview) belongs to the picture.
    virtual bool insidePart() const { return false; }
    // The structure points at data that begins offset bytes into the picture
    // (a strip, a tile, a JPEG preview).
    virtual bool placesDataAt(std::uint64_t offset) const { return (void)offset, false; }
    // The next byte lies among the picture's data blocks, past its directories:
    // the start of another kind of picture there means the placed end is wrong.
    virtual bool inDataRegion() const { return false; }
    // The structure has placed an end beyond the bytes fed so far, so the file
    // is written on to it whatever the size limit of plain carving.
    virtual bool runsOnByStructure() const { return insidePart(); }
    // Where the picture ends if the next byte is no longer its own (a structure
    // that may go on or stop at a part's boundary); 0 where it cannot end here.
    virtual std::uint64_t completeAt() const { return 0; }
};

// The finder for a picture whose first bytes are head (the unit in which the
// search found the start), chosen by the picture's own leading bytes: JPEG,
// PNG, GIF, TIFF in either byte order with the raw types built on it (Canon
// CR2, Olympus ORF, Panasonic RW2), Fujifilm RAF, or an ISO base media file
// (HEIF/HEIC, AVIF, CR3, MP4, MOV, 3GP). Nothing for any other kind
// (Canon CRW, Minolta MRW and Sigma X3F among them: their headers do not give
// the end outright). maxBytes
// is the most the file may span: a structure that reaches beyond it has no end
// here. A finder that needs to look back (TIFF) keeps at most that much of the
// file, and never more than 64 MiB.
std::unique_ptr<PictureEndFinder> MakePictureEndFinder(std::span<const std::uint8_t> head, std::uint64_t maxBytes);

// The end of a whole picture held in memory, or 0 when its structure gives none.
std::uint64_t FindPictureEnd(std::span<const std::uint8_t> bytes, std::uint64_t maxBytes = UINT64_MAX);

}  // namespace recovery
