// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session's sink, refusing pictures above a few million pixels: the fuzzers look for
// faults in the readers, not for the memory a large but honest picture takes.

#include "tiltor/engine/session/session_picture_sink.h"

#include <cstdint>

namespace tiltor::fuzzing {

class BoundedSink final : public PictureSink {
public:
    explicit BoundedSink(TiltorSession& session) : inner_(session) {}

    void Reserve(int width, int height, std::uint64_t readerBytes) override
    {
        inner_.Reserve(width, height, readerBytes);
    }
    Status Begin(int width, int height) override
    {
        if (static_cast<std::int64_t>(width) * height > kMaxPixels) return Status::Failure("too large for fuzzing");
        began_ = true;
        return inner_.Begin(width, height);
    }
    std::uint8_t* Row(int row) override { return inner_.Row(row); }
    Status BeginDeep() override { return inner_.BeginDeep(); }
    std::uint16_t* DeepRow(int row) override { return inner_.DeepRow(row); }
    void RowsDone(int first, int count) override { inner_.RowsDone(first, count); }
    void End() override { inner_.End(); }
    bool Began() const { return began_; }

private:
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 22;
    SessionPictureSink inner_;
    bool began_ = false;
};

}  // namespace tiltor::fuzzing
