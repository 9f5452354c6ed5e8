// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/common/parallel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tiltor {

namespace {

std::atomic<int> helperNiceness{0};

// Lowers the calling thread's priority by `steps` (a thread of its own on Linux).
void LowerThisThread(int steps)
{
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno != 0) return;
    static_cast<void>(::setpriority(PRIO_PROCESS, thread, std::min(current + steps, 19)));
}

}  // namespace

void SetHelperThreadNiceness(int niceness)
{
    helperNiceness = std::max(0, niceness);
}

int ThreadCount(int requested)
{
    if (requested > 0) return requested;
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void ParallelFor(int threads, int count, const std::function<void(int)>& task)
{
    if (count <= 0) return;
    const int workers = std::min(ThreadCount(threads), count);
    if (workers == 1) {
        for (int i = 0; i < count; ++i) task(i);
        return;
    }
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto work = [&] {
        for (;;) {
            const int i = next.fetch_add(1);
            if (i >= count) return;
            try {
                task(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure) failure = std::current_exception();
                // The remaining tasks are skipped: the caller gives up on the whole job.
                next = count;
            }
        }
    };
    std::vector<std::thread> helpers;
    // Every helper that was started is joined before this function is left, whatever
    // happens on the way: the helpers use this frame's variables.
    struct JoinHelpers {
        std::vector<std::thread>& threads;
        ~JoinHelpers()
        {
            for (std::thread& thread : threads) {
                if (thread.joinable()) thread.join();
            }
        }
    } joinHelpers{helpers};
    const int niceness = helperNiceness.load();
    try {
        helpers.reserve(static_cast<std::size_t>(workers - 1));
        for (int i = 1; i < workers; ++i) {
            helpers.emplace_back([&work, niceness] {
                if (niceness > 0) LowerThisThread(niceness);
                work();
            });
        }
    } catch (...) {
        // No more threads to be had (the system refused one, or the memory for its start
        // ran out): the ones started and this one do all the work.
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

void ParallelBands(int threads, int total, int minimumBand, const std::function<void(int, int)>& band)
{
    if (total <= 0) return;
    // A few bands per thread even out bands that cost more than others.
    constexpr int kBandsPerThread = 4;
    const int wanted = ThreadCount(threads) == 1 ? 1 : ThreadCount(threads) * kBandsPerThread;
    const int size = std::max({1, minimumBand, (total + wanted - 1) / wanted});
    const int bands = (total + size - 1) / size;
    ParallelFor(threads, bands, [&](int i) { band(i * size, std::min(total, (i + 1) * size)); });
}

}  // namespace tiltor
