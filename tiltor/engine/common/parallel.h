// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace tiltor {

// Threads to use for a requested count: the count itself when positive, otherwise one per
// core of the machine (at least one).
int ThreadCount(int requested);

// Makes the helper threads that ParallelFor starts from now on run `niceness` steps below
// the priority of the thread that starts them (0, the default: the same priority). A
// window uses it so that its own thread keeps getting its turn while the helpers keep
// every core busy.
void SetHelperThreadNiceness(int niceness);

// Runs task(i) for every i in [0, count) on up to ThreadCount(threads) threads, the
// calling one included, and returns once all are done. Tasks are handed out in order of
// i; each must touch only what no other task touches. An exception thrown by a task is
// thrown again here (the first one, when several throw) after every thread finished. When
// the system gives fewer threads than asked for, the ones it gave and the calling one do
// all the tasks; every thread started is joined before the call returns.
void ParallelFor(int threads, int count, const std::function<void(int)>& task);

// Splits [0, total) into consecutive bands of at least `minimumBand` items, a few per
// thread, and runs band(begin, end) for each as ParallelFor does.
void ParallelBands(int threads, int total, int minimumBand, const std::function<void(int, int)>& band);

}  // namespace tiltor
