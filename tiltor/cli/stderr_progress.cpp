// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/cli/stderr_progress.h"

#include <cstdio>

namespace tiltor::cli {

void StderrProgress::Line(const std::string& text) const
{
    if (quiet_) return;
    // The whole line is built first, so that it leaves in a single fwrite.
    const std::string line = name_ + ": " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void StderrProgress::Open(int maximum)
{
    maximum_ = maximum;
    position_ = 0;
    // Starting over lets a new range report its quarters from 25% again, and the cleared caption
    // keeps Advance silent until a phase is set.
    reportedQuarter_ = 0;
    caption_.clear();
}

namespace {

std::string_view PhaseName(CorrectionPhase phase)
{
    switch (phase) {
        case CorrectionPhase::Labelling:
            return "Computation of gradients";
        case CorrectionPhase::LineDetection:
            return "Line detection";
        case CorrectionPhase::Estimation:
            return "Homography estimation";
        case CorrectionPhase::BicubicResampling:
            return "Bicubic resampling";
        case CorrectionPhase::BilinearResampling:
            return "Bilinear resampling";
    }
    return "Correction";
}

}  // namespace

void StderrProgress::SetPhase(CorrectionPhase phase)
{
    SetCaption(PhaseName(phase));
}

void StderrProgress::SetCaption(std::string_view caption)
{
    caption_ = caption;
    Line(caption_);
}

void StderrProgress::Advance()
{
    ++position_;
    if (maximum_ <= 0 || caption_.empty()) return;
    // The product is taken in 64 bits, so 4 * position cannot overflow. With maximum 10 and
    // position 3, 12 / 10 gives 1, printed as 25%. Quarter 4, the end, is never printed.
    const int quarter = static_cast<int>(4LL * position_ / maximum_);
    if (quarter > reportedQuarter_ && quarter < 4) {
        reportedQuarter_ = quarter;
        Line(caption_ + " " + std::to_string(quarter * 25) + "%");
    }
}

void StderrProgress::Close()
{
    // With maximum_ at 0, Advance still counts but prints nothing until the next Open.
    maximum_ = 0;
}

}  // namespace tiltor::cli
