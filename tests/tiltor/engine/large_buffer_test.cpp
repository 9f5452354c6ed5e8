// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/common/large_buffer.h"

#include "tiltor/engine/detection/working_image.h"
#include "tiltor/engine/session/session.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tiltor {
namespace {

template <typename T>
bool AllZero(const LargeBuffer<T>& buffer)
{
    // Checks every element from begin to end, so one leftover value anywhere fails the test.
    return std::all_of(buffer.begin(), buffer.end(), [](T value) { return value == 0; });
}

template <typename T>
void ExpectZeroFilledAfterReuse(std::size_t n)
{
    SCOPED_TRACE(std::to_string(n) + " values of " + std::to_string(sizeof(T)) + " bytes");
    LargeBuffer<T> buffer;
    // The second round allocates the same size after the buffer was filled with 7, so any reused
    // memory must be zeroed again.
    for (int round = 0; round < 2; ++round) {
        buffer.Allocate(n);
        ASSERT_EQ(buffer.size(), n);
        // Allocate(0) must leave the buffer empty, not holding a zero-length block.
        ASSERT_EQ(buffer.empty(), n == 0);
        EXPECT_TRUE(AllZero(buffer)) << "round " << round;
        std::fill(buffer.begin(), buffer.end(), T{7});  // the next Allocate must not show these
    }
    // Blocks above the mapping threshold must start on a kLargeBlockBytes boundary.
    if (LargeBufferAllocator<T>::IsMapped(n)) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % kLargeBlockBytes, 0u) << "huge-page aligned";
    }
    // Release must drop the block entirely, leaving data() null.
    buffer.Release();
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.data(), nullptr);
}

TEST(LargeBuffer, EveryAllocateIsZeroFilledOnBothSidesOfTheMappingThreshold)
{
    // The byte sizes cover zero and land just below, at and just above kLargeBlockBytes.
    const std::size_t bytes[] = {
        0, 1, 4096, kLargeBlockBytes - 1, kLargeBlockBytes, kLargeBlockBytes + 1, 3 * kLargeBlockBytes + 12345};
    for (std::size_t n : bytes) ExpectZeroFilledAfterReuse<std::uint8_t>(n);
    // At 4 bytes per value, kLargeBlockBytes / 4 values is exactly the threshold in bytes.
    for (std::size_t n : {kLargeBlockBytes / 4 - 1, kLargeBlockBytes / 4, kLargeBlockBytes / 4 + 3}) {
        ExpectZeroFilledAfterReuse<std::int32_t>(n);
    }
}

TEST(LargeBuffer, CopiesAreDeepAndMovesLeaveTheSourceEmpty)
{
    // One size stays in ordinary memory and the other is above the mapping threshold.
    for (std::size_t n : {std::size_t{10}, kLargeBlockBytes + 10}) {
        SCOPED_TRACE(n);
        LargeBuffer<std::uint8_t> original;
        original.Allocate(n);
        // Marking both ends shows that the whole range is copied, not just a prefix.
        original[0] = 1;
        original[n - 1] = 2;

        LargeBuffer<std::uint8_t> copy = original;
        EXPECT_TRUE(copy == original);
        // A deep copy owns its own block, so changing it must leave the original at 2.
        EXPECT_NE(copy.data(), original.data());
        copy[n - 1] = 3;
        EXPECT_EQ(original[n - 1], 2);
        EXPECT_FALSE(copy == original);

        LargeBuffer<std::uint8_t> assigned;
        // The target first holds a block of a different size, so assignment must replace it, not
        // copy into it.
        assigned.Allocate(3);
        assigned = original;
        EXPECT_TRUE(assigned == original);
        assigned = assigned;  // self-assignment keeps the contents
        EXPECT_TRUE(assigned == original);

        const std::uint8_t* block = original.data();
        LargeBuffer<std::uint8_t> moved = std::move(original);
        // A move hands over the same block without copying, and the source is left empty.
        EXPECT_EQ(moved.data(), block);
        EXPECT_TRUE(original.empty());
    }
}

TEST(LargeBuffer, ImpossibleSizesThrowBadAllocAndLeaveItEmpty)
{
    LargeBuffer<std::int32_t> buffer;
    buffer.Allocate(16);
    EXPECT_THROW(buffer.Allocate(std::numeric_limits<std::size_t>::max() / 2), std::bad_alloc);  // overflows bytes
    // A failed Allocate must leave the buffer empty even though it held 16 values before.
    EXPECT_TRUE(buffer.empty());
    LargeBuffer<std::uint8_t> bytes;
    EXPECT_THROW(bytes.Allocate(std::numeric_limits<std::size_t>::max() / 4), std::bad_alloc);  // the kernel refuses
    EXPECT_TRUE(bytes.empty());
}

TEST(LargeBufferAllocator, VectorGrowthAcrossTheThresholdKeepsValues)
{
    std::vector<std::int32_t, LargeBufferAllocator<std::int32_t>> values;
    // Just over twice the threshold in bytes, so push_back growth crosses from small blocks to
    // mapped ones.
    const std::int32_t count = static_cast<std::int32_t>(kLargeBlockBytes / 4) * 2 + 5;
    for (std::int32_t i = 0; i < count; ++i) values.push_back(i);
    // Sampling every 4099th value checks the contents after each reallocation without a full scan.
    for (std::int32_t i = 0; i < count; i += 4099) ASSERT_EQ(values[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(values.back(), count - 1);
    values.assign(3, -1);  // shrink back to a small block
    // shrink_to_fit moves the values back into a small block, and they must survive the move.
    values.shrink_to_fit();
    EXPECT_EQ(values, (std::vector<std::int32_t, LargeBufferAllocator<std::int32_t>>{-1, -1, -1}));
}

// The engine relies on a fresh working image being all zero, also when the previous
// picture of the same size left its pixels and labels in the same kind of memory.
TEST(WorkingImageReuse, NextPictureStartsFromZeroedBuffers)
{
    TiltorSession session;
    Status status;
    const int width = 1000;  // 3000-byte rows: every buffer is mapped
    const int height = 800;
    status = BeginPictureLoad(session, width, height);
    ASSERT_TRUE(status) << status.error();
    WorkingImage& image = session.image;
    // The buffers are filled with nonzero values so the second load can show they were cleared.
    std::fill(image.pictureBits.begin(), image.pictureBits.end(), std::uint8_t{200});
    std::fill(image.previewBits.begin(), image.previewBits.end(), std::uint8_t{100});
    image.labelPlaneA.Fill(9);
    image.extentPlaneB.Fill(-5);

    // A second load of the same size must clear every buffer, including grayBits, which was never
    // written here.
    status = BeginPictureLoad(session, width, height);
    ASSERT_TRUE(status) << status.error();
    EXPECT_TRUE(AllZero(image.pictureBits));
    EXPECT_TRUE(AllZero(image.grayBits));
    EXPECT_TRUE(AllZero(image.previewBits));
    // The checks cover the far corner, the origin and the centre of the planes.
    EXPECT_EQ(image.labelPlaneA(width - 1, height - 1), 0);
    EXPECT_EQ(image.extentPlaneB(0, 0), 0);
    EXPECT_EQ(image.extentPlaneB(width / 2, height / 2), 0);
}

}  // namespace
}  // namespace tiltor
