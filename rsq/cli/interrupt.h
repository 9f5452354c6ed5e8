// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ctrl+C and SIGTERM set an engine stop flag while an instance of this class lives,
// so a long run ends at its next check and keeps what it has done.

#include <atomic>
#include <csignal>

#include <signal.h>
#include <unistd.h>

namespace recovery::cli {

class StopOnInterrupt {
public:
    explicit StopOnInterrupt(std::atomic<bool>& flag)
    {
        target() = &flag;
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
    ~StopOnInterrupt()
    {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        target() = nullptr;
    }
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

private:
    static std::atomic<bool>*& target()
    {
        static std::atomic<bool>* flag = nullptr;
        return flag;
    }
    static void onSignal(int)
    {
        if (target()) target()->store(true);
    }
};

// While a question waits for its answer, Ctrl+C (or SIGTERM) ends the program at
// once with 128 + the signal number, 130 for Ctrl+C: nothing is being written then,
// and an answer after Ctrl+C would only start what the user meant to stop.
class ExitOnInterrupt {
public:
    ExitOnInterrupt()
    {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previousInt_);
        ::sigaction(SIGTERM, &action, &previousTerm_);
    }
    ~ExitOnInterrupt()
    {
        ::sigaction(SIGINT, &previousInt_, nullptr);
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
    }
    ExitOnInterrupt(const ExitOnInterrupt&) = delete;
    ExitOnInterrupt& operator=(const ExitOnInterrupt&) = delete;

private:
    static void onSignal(int signal)
    {
        static const char kStopped[] = "\nStopped.\n";
        ssize_t written = ::write(STDERR_FILENO, kStopped, sizeof kStopped - 1);
        static_cast<void>(written);
        ::_exit(128 + signal);
    }
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

}  // namespace recovery::cli
