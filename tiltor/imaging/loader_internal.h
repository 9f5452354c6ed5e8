#pragma once
// Pieces shared by the picture readers (not part of the public interface).

#include "tiltor/engine/session.h"

#include <cstdint>

namespace tiltor::imaging::detail {

// Writes decoded pixels into the working image: pictureBits (blue, green, red) and the
// gray value in all three bytes of grayBits. rawGray is filled once at the end
// (FinishGray), because its column-wise layout makes per-row writes slow.
class PixelWriter {
public:
    explicit PixelWriter(TiltorSession& session);

    // Pixel at column x, top-down row t.
    void Put(int x, int t, int red, int green, int blue)
    {
        const std::size_t at = RowStart(t) + static_cast<std::size_t>(x) * 3;
        Put(at, red, green, blue);
    }
    // Pixel at byte offset `at` of the buffers.
    void Put(std::size_t at, int red, int green, int blue)
    {
        picture_[at] = static_cast<std::uint8_t>(blue);
        picture_[at + 1] = static_cast<std::uint8_t>(green);
        picture_[at + 2] = static_cast<std::uint8_t>(red);
        const auto gray = Gray(red, green, blue);
        gray_[at] = gray_[at + 1] = gray_[at + 2] = gray;
    }
    std::uint8_t Gray(int red, int green, int blue) const
    {
        const int value = (red * redWeight_ + green * greenWeight_ + blue * blueWeight_) / weightSum_;
        return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
    }
    std::size_t RowStart(int t) const { return static_cast<std::size_t>(height_ - 1 - t) * stride_; }

private:
    std::uint8_t* picture_;
    std::uint8_t* gray_;
    int height_;
    std::size_t stride_;
    int redWeight_;
    int greenWeight_;
    int blueWeight_;
    int weightSum_;
};

// Copies grayBits into the rawGray plane, in tiles so that both layouts are walked
// in cache-sized pieces.
void FinishGray(WorkingImage& image);

// Turns a picture-size refusal into the loader's wording.
bool StartWorkingImage(TiltorSession& session, int width, int height, std::string& error);

}  // namespace tiltor::imaging::detail
