// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/session/session_picture_sink.h"

#include "tiltor/engine/common/memory_budget.h"

namespace tiltor {

SessionPictureSink::SessionPictureSink(TiltorSession& session)
    : session_(session), formula_(session.settings.redWeight, session.settings.greenWeight, session.settings.blueWeight)
{
}

void SessionPictureSink::Reserve(int width, int height, std::uint64_t readerBytes)
{
    // The reader's own bytes are added to the picture's. BeginPictureLoad later asks again for the
    // picture alone, which the larger share already covers.
    if (session_.reserveMemory) session_.reserveMemory(PictureMemoryBytes(width, height) + readerBytes);
}

Status SessionPictureSink::Begin(int width, int height)
{
    if (Status begun = BeginPictureLoad(session_, width, height); !begun) return begun;
    // This restarts the count that End uses to decide whether the gray plane is complete.
    rowsDerived_ = 0;
    return {};
}

std::uint8_t* SessionPictureSink::Row(int row)
{
    // The working image keeps its rows bottom-up.
    WorkingImage& image = session_.image;
    // The caller's rows are numbered top-down; with height 100, row 0 maps to buffer row 99.
    return image.pictureBits.data() + image.rowOffset[image.height - 1 - row];
}

Status SessionPictureSink::BeginDeep()
{
    return AllocateDeepBits(session_.image);
}

std::uint16_t* SessionPictureSink::DeepRow(int row)
{
    WorkingImage& image = session_.image;
    // This returns null when no deep buffer exists, for example when BeginDeep was not called or
    // failed.
    return image.HasDeepBits() ? image.DeepRow(image.height - 1 - row) : nullptr;
}

void SessionPictureSink::RowsDone(int first, int count)
{
    // Top-down rows first … first + count − 1 are buffer rows height − first − count …
    // height − first − 1.
    WorkingImage& image = session_.image;
    // With height 100, first 10 and count 5, the buffer rows 85 to 89 are derived (end 90 is
    // exclusive).
    DeriveGrayRows(image, formula_, image.height - first - count, image.height - first, grayScratch_);
    rowsDerived_ += count;
}

void SessionPictureSink::End()
{
    WorkingImage& image = session_.image;
    // When fewer rows were reported than the height, the whole plane is derived from all rows, so
    // a reader that never calls RowsDone still gets a gray plane.
    if (rowsDerived_ < image.height) DeriveGrayRows(image, formula_, 0, image.height, grayScratch_);
}

}  // namespace tiltor
