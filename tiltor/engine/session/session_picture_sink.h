// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sink that fills a session's working image with the rows a picture reader decodes.

#include "tiltor/engine/common/picture_sink.h"
#include "tiltor/engine/session/session.h"

#include <cstdint>
#include <vector>

namespace tiltor {

// Fills the session's working image: Begin is BeginPictureLoad, and the gray plane is
// derived with the session's gray weights, band by band as rows are reported, or whole
// at End. The caller marks the picture loaded (FinishPictureLoad) once the load succeeded.
class SessionPictureSink final : public PictureSink {
public:
    explicit SessionPictureSink(TiltorSession& session);

    void Reserve(int width, int height, std::uint64_t readerBytes) override;
    Status Begin(int width, int height) override;
    std::uint8_t* Row(int row) override;
    Status BeginDeep() override;
    std::uint16_t* DeepRow(int row) override;
    void RowsDone(int first, int count) override;
    void End() override;

private:
    TiltorSession& session_;
    GrayFormula formula_;
    std::vector<std::uint8_t> grayScratch_;
    int rowsDerived_ = 0;
};

}  // namespace tiltor
