// SPDX-License-Identifier: GPL-3.0-or-later
// Handing work to several threads: every item exactly once, failures passed on.
#include "tiltor/engine/common/parallel.h"

#include <atomic>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace tiltor {
namespace {

// Checks that ParallelFor calls the function once for each index below the total, and that
// ParallelBands covers the same range once with non-empty half-open bands. The cases include zero
// threads, more threads than items and a minimum band larger than the total. An exception thrown
// by one item must reach the caller.
TEST(Parallel, EveryItemAndEveryBandExactlyOnce)
{
    struct Case {
        int threads;
        int total;
        int minimumBand;
    };
    for (const Case c :
         {Case{1, 10, 1}, Case{2, 1, 1}, Case{3, 1000, 7}, Case{8, 5, 1}, Case{0, 257, 64}, Case{4, 100, 1000}}) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.total));
        // The counters are atomic because several threads may increment them at once.
        std::vector<std::atomic<int>> items(static_cast<std::size_t>(c.total));
        ParallelFor(c.threads, c.total, [&](int i) { ++items[static_cast<std::size_t>(i)]; });
        for (const std::atomic<int>& item : items) EXPECT_EQ(item.load(), 1);

        std::vector<std::atomic<int>> covered(static_cast<std::size_t>(c.total));
        ParallelBands(c.threads, c.total, c.minimumBand, [&](int begin, int end) {
            EXPECT_LT(begin, end);
            for (int i = begin; i < end; ++i) ++covered[static_cast<std::size_t>(i)];
        });
        for (const std::atomic<int>& item : covered) EXPECT_EQ(item.load(), 1);
    }
}

TEST(Parallel, AFailingItemIsThrownToTheCaller)
{
    for (const int threads : {1, 4}) {
        EXPECT_THROW(ParallelFor(threads, 50,
                                 [](int i) {
                                     // Only index 17 throws, yet with four threads the exception
                                     // must still leave ParallelFor.
                                     if (i == 17) throw std::runtime_error("item 17");
                                 }),
                     std::runtime_error);
    }
}

}  // namespace
}  // namespace tiltor
