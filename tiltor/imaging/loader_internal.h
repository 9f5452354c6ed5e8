#pragma once
// Pieces shared by the picture readers (not part of the public interface).

#include "tiltor/engine/session.h"

#include <cstdint>

namespace tiltor::imaging::detail {

// Writes decoded pixels (blue, green, red) into pictureBits. The gray planes are derived
// afterwards, in bands (DeriveGray), because rawGray's column-wise layout makes per-pixel
// writes slow.
class PixelWriter {
public:
    explicit PixelWriter(TiltorSession& session)
        : picture_(session.image.pictureBits.data()),
          height_(session.image.height),
          stride_(static_cast<std::size_t>(session.image.stride))
    {
    }

    // Pixel at column x, top-down row t.
    void Put(int x, int t, int red, int green, int blue)
    {
        Put(RowStart(t) + static_cast<std::size_t>(x) * 3, red, green, blue);
    }
    // Pixel at byte offset `at` of the buffer.
    void Put(std::size_t at, int red, int green, int blue)
    {
        picture_[at] = static_cast<std::uint8_t>(blue);
        picture_[at + 1] = static_cast<std::uint8_t>(green);
        picture_[at + 2] = static_cast<std::uint8_t>(red);
    }
    std::size_t RowStart(int t) const { return static_cast<std::size_t>(height_ - 1 - t) * stride_; }

private:
    std::uint8_t* picture_;
    int height_;
    std::size_t stride_;
};

// Fills rawGray from pictureBits with the session's gray weights (grayBits follows when
// first shown).
void DeriveGray(TiltorSession& session);

// Turns a picture-size refusal into the loader's wording.
bool StartWorkingImage(TiltorSession& session, int width, int height, std::string& error);

}  // namespace tiltor::imaging::detail
