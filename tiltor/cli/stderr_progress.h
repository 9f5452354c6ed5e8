// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Progress of one picture as short lines on standard error.

#include "tiltor/engine/common/progress.h"

#include <string>

namespace tiltor::cli {

// Writes "name: caption" when a caption is set or a phase begins (phases in English) and
// one line per quarter of the range; each line goes out in one write so that pictures
// running side by side do not mix.
class StderrProgress final : public Progress {
public:
    explicit StderrProgress(std::string name, bool quiet = false) : name_(std::move(name)), quiet_(quiet) {}
    void Open(int maximum) override;
    void SetPhase(CorrectionPhase phase) override;
    void Advance() override;
    void Close() override;

private:
    void SetCaption(std::string_view caption);
    void Line(const std::string& text) const;

    std::string name_;
    std::string caption_;
    bool quiet_;
    int maximum_ = 0;
    int position_ = 0;
    int reportedQuarter_ = 0;
};

}  // namespace tiltor::cli
