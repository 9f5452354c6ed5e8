// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outcome of an operation that can fail: success (with a value for Result), or the
// reason it failed, written for the user who meets it.

#include <string>
#include <utility>

namespace recovery {

class [[nodiscard]] Status {
public:
    // Success.
    Status() = default;
    static Status Failure(std::string reason)
    {
        Status status;
        status.failed_ = true;
        status.error_ = std::move(reason);
        return status;
    }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    // Why it failed; empty on success.
    const std::string& error() const { return error_; }

private:
    bool failed_ = false;
    std::string error_;
};

// A value, or the reason there is none.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    // A failed status; a successful one would leave the value default-made.
    Result(Status failure) : status_(std::move(failure)) {}

    bool ok() const { return status_.ok(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return status_.error(); }
    const Status& status() const { return status_; }
    // The value; default-made when the operation failed.
    const T& value() const& { return value_; }
    // Hands the value over, for values that can only be moved (an open source).
    T&& value() && { return std::move(value_); }

private:
    T value_{};
    Status status_;
};

}  // namespace recovery
