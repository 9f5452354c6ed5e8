#pragma once
// The one way the recovery engine reports whether something worked: a success,
// or a failure with a message for the user saying what failed, on which file,
// and why. Result adds the value a successful call produces.

#include <string>
#include <utility>

namespace recovery {

struct [[nodiscard]] Status {
    bool ok = true;
    std::string error;  // empty on success

    static Status Success() { return {}; }
    static Status Failure(std::string why) { return {false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};

template <class T>
struct [[nodiscard]] Result {
    bool ok = false;
    T value{};          // meaningful only when ok
    std::string error;  // empty on success

    static Result Success(T v) { return {true, std::move(v), {}}; }
    static Result Failure(std::string why) { return {false, T{}, std::move(why)}; }
    explicit operator bool() const { return ok; }
    Status status() const { return ok ? Status::Success() : Status::Failure(error); }
};

}  // namespace recovery
