// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/common/memory_budget.h"

#include "tiltor/engine/session/session.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tiltor {
namespace {

// Tests that a MemoryBudget grants byte shares only while their total stays within its limit,
// except that one share larger than the whole budget is granted when nothing else is held. Acquire
// waits for room, so parallel jobs never overlap past the limit. Releasing a lease, by Reset or by
// destruction, returns its share. Starting a picture load first reports its byte share through the
// session's reserveMemory hook.
TEST(MemoryBudget, SharesWaitForEachOtherAndAnOversizedOneRunsAlone)
{
    MemoryBudget budget(100);
    MemoryBudget::Lease first;
    ASSERT_TRUE(budget.TryAcquire(60, first));
    MemoryBudget::Lease second;
    EXPECT_FALSE(budget.TryAcquire(60, second)) << "two shares of 60 exceed 100";
    EXPECT_TRUE(budget.TryAcquire(40, second));
    EXPECT_EQ(budget.InUse(), 100u);
    // Both leases are released here, so the oversized request below finds the budget empty.
    first.Reset();
    second.Reset();
    EXPECT_EQ(budget.InUse(), 0u);
    MemoryBudget::Lease huge;
    EXPECT_TRUE(budget.TryAcquire(1000, huge)) << "a share larger than the budget is granted when alone";
    MemoryBudget::Lease small;
    // While the oversized lease is held, even one byte is refused.
    EXPECT_FALSE(budget.TryAcquire(1, small));
}

TEST(MemoryBudget, ParallelJobsNeverHoldMoreThanTheBudget)
{
    MemoryBudget budget(100);
    std::atomic<int> holders{0};
    std::atomic<int> mostHolders{0};
    std::vector<std::thread> jobs;
    for (int i = 0; i < 6; ++i) {
        jobs.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                // Two shares of 60 exceed 100, so each Acquire waits until the other holder's
                // lease is destroyed at the end of its round.
                const MemoryBudget::Lease lease = budget.Acquire(60);
                const int now = ++holders;
                int most = mostHolders.load();
                // Raises mostHolders to now unless a larger value is already stored; a failed
                // exchange reloads most and retries.
                while (now > most && !mostHolders.compare_exchange_weak(most, now)) {}
                std::this_thread::yield();
                --holders;
            }
        });
    }
    for (std::thread& job : jobs) job.join();
    EXPECT_EQ(mostHolders.load(), 1);
    EXPECT_EQ(budget.InUse(), 0u);
}

TEST(MemoryBudget, LoadingAPictureTakesItsShareFirst)
{
    TiltorSession session;
    std::uint64_t asked = 0;
    session.reserveMemory = [&](std::uint64_t bytes) { asked = bytes; };
    const Status status = BeginPictureLoad(session, 40, 30);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(asked, PictureMemoryBytes(40, 30));
    // For 40 × 30 this is at least 23 × 1200 = 27,600 bytes.
    EXPECT_GE(asked, 23u * 40 * 30);
}

}  // namespace
}  // namespace tiltor
