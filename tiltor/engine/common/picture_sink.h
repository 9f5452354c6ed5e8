#pragma once
// Where a picture reader puts the pixels it decodes, and the sink that fills a session's
// working image with them.

#include "tiltor/engine/common/status.h"
#include "tiltor/engine/session/session.h"

#include <cstdint>
#include <vector>

namespace tiltor {

// Receives one picture from a reader. The reader calls Reserve (optional), then Begin
// once the size is known, writes every row through Row, and calls End. A reader that
// completes rows top-down in order reports them with RowsDone, so that work on them runs
// while they are still in the cache; a reader that places pixels in any order reports
// none, and End does that work for the whole picture.
class PictureSink {
public:
    virtual ~PictureSink() = default;

    // Announces, before the reader allocates buffers of its own, the size the header
    // gives and the bytes those buffers take beside the picture.
    virtual void Reserve(int width, int height, std::uint64_t readerBytes) = 0;
    // Makes room for a width × height picture, or refuses it with a readable reason.
    virtual Status Begin(int width, int height) = 0;
    // Row `row` (0 = top) of the picture: width × 3 bytes, blue, green, red.
    virtual std::uint8_t* Row(int row) = 0;
    // Rows first … first + count − 1 (top-down) are complete.
    virtual void RowsDone(int first, int count) = 0;
    // Every row is complete.
    virtual void End() = 0;
};

// Fills the session's working image: Begin is BeginPictureLoad, and the gray plane is
// derived with the session's gray weights, band by band as rows are reported, or whole
// at End. The caller marks the picture loaded (FinishPictureLoad) once the load succeeded.
class SessionPictureSink final : public PictureSink {
public:
    explicit SessionPictureSink(TiltorSession& session);

    void Reserve(int width, int height, std::uint64_t readerBytes) override;
    Status Begin(int width, int height) override;
    std::uint8_t* Row(int row) override;
    void RowsDone(int first, int count) override;
    void End() override;

private:
    TiltorSession& session_;
    GrayFormula formula_;
    std::vector<std::uint8_t> grayScratch_;
    int rowsDerived_ = 0;
};

}  // namespace tiltor
