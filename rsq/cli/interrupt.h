#pragma once
// Ctrl+C and SIGTERM set an engine stop flag while an instance of this class lives,
// so a long run ends at its next check and keeps what it has done.

#include <atomic>
#include <csignal>

namespace recovery::cli {

class StopOnInterrupt {
public:
    explicit StopOnInterrupt(std::atomic<bool>& flag) {
        target() = &flag;
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
    ~StopOnInterrupt() {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        target() = nullptr;
    }
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

private:
    static std::atomic<bool>*& target() {
        static std::atomic<bool>* flag = nullptr;
        return flag;
    }
    static void onSignal(int) {
        if (target()) target()->store(true);
    }
};

}  // namespace recovery::cli
