// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tiltor/engine/common/progress.h"
#include "tiltor/engine/session/session.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tiltor::test {

// Loads a gray picture into the session as a loader would: gray(x, y) with rows counted
// from the bottom.
inline void LoadGrayPicture(TiltorSession& session, int width, int height, const std::function<int(int, int)>& gray)
{
    // The picture must be allocated before any pixel is written; a failed ASSERT here returns only
    // from this helper, not from the calling test.
    const Status status = BeginPictureLoad(session, width, height);
    ASSERT_TRUE(status) << status.error();
    WorkingImage& image = session.image;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &image.pictureBits[image.PixelOffset(x, y)];
            // The same clamped gray goes into all three channels, so any channel weights see the
            // same value.
            pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint8_t>(Clamp255(gray(x, y)));
        }
    }
    const Settings& s = session.settings;
    // The order copies the loader: raw gray from the channel weights, then FinishPictureLoad, then
    // analysis gray under the preprocessing setting.
    DeriveRawGray(image, s.redWeight, s.greenWeight, s.blueWeight);
    FinishPictureLoad(session);
    DeriveAnalysisGray(image, s.preprocessing);
}

// Records what the engine reports.
class RecordingProgress final : public Progress {
public:
    // Counts each Open and keeps the latest maximum, so a test can check both that the bar was
    // opened and how large it was.
    void Open(int maximum) override
    {
        ++opened;
        range = maximum;
    }
    void SetPhase(CorrectionPhase phase) override { phases.push_back(phase); }
    void Advance() override { ++steps; }
    void Close() override { ++closed; }

    int opened = 0;
    int closed = 0;
    // Holds −1 until Open is called, so a test can tell "never opened" apart from a range of 0.
    int range = -1;
    int steps = 0;
    std::vector<CorrectionPhase> phases;
};

}  // namespace tiltor::test
