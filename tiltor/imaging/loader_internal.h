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
    void Put(int x, int t, int red, int green, int blue) const
    {
        const std::size_t at = RowStart(t) + static_cast<std::size_t>(x) * 3;
        Put(at, red, green, blue);
    }
    // Pixel at byte offset `at` of the buffers.
    void Put(std::size_t at, int red, int green, int blue) const
    {
        picture_[at] = static_cast<std::uint8_t>(blue);
        picture_[at + 1] = static_cast<std::uint8_t>(green);
        picture_[at + 2] = static_cast<std::uint8_t>(red);
        const auto gray = Gray(red, green, blue);
        gray_[at] = gray_[at + 1] = gray_[at + 2] = gray;
    }
    // GrayValue without its division: a hardware divide per pixel costs more than the
    // rest of the pixel. The quotient comes from the reciprocal of the weight sum, which
    // is exact or one too small for sums below 2^32 (the weight limits keep them below
    // 2^30), and one correction step makes it exact.
    std::uint8_t Gray(int red, int green, int blue) const
    {
        const int sum = red * redWeight_ + green * greenWeight_ + blue * blueWeight_;
        if (sum <= 0) return 0;
        auto quotient = static_cast<std::uint32_t>((static_cast<std::uint64_t>(sum) * reciprocal_) >> 32);
        if (static_cast<std::uint32_t>(sum) - quotient * weightSum_ >= weightSum_) ++quotient;
        return static_cast<std::uint8_t>(quotient > 255 ? 255 : quotient);
    }
    // `count` pixels of red, green, blue samples, left to right from byte offset `at`.
    void PutRow(std::size_t at, const std::uint8_t* rgb, int count) const
    {
        // Works on a copy: the byte stores may alias the members as far as the compiler
        // can tell, which would make it reload every one of them for every pixel.
        const PixelWriter local = *this;
        for (int x = 0; x < count; ++x, rgb += 3, at += 3) local.Put(at, rgb[0], rgb[1], rgb[2]);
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
    std::uint32_t weightSum_;
    std::uint64_t reciprocal_;  // floor(2^32 / weightSum_)
};

// Copies grayBits into the rawGray plane, in tiles so that both layouts are walked
// in cache-sized pieces.
void FinishGray(WorkingImage& image);

// Turns a picture-size refusal into the loader's wording.
bool StartWorkingImage(TiltorSession& session, int width, int height, std::string& error);

}  // namespace tiltor::imaging::detail
