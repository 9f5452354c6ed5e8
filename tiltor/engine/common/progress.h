// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tiltor {

// The stages of a correction: the three of the automatic correction, in the order it runs
// them, and the resampling of the result (by the method the settings choose). The engine
// reports which one has begun; each front end words it in its own language.
enum class CorrectionPhase { Labelling, LineDetection, Estimation, BicubicResampling, BilinearResampling };

// Progress of a long engine operation. A progress window or a command-line reporter
// implements it; the engine opens it with the number of steps the operation will take,
// names the stage it is in and advances one step at a time.
class Progress {
public:
    virtual ~Progress() = default;
    // Starts over with `maximum` steps to go and none taken.
    virtual void Open(int maximum) = 0;
    // A stage of the correction has begun.
    virtual void SetPhase(CorrectionPhase phase) = 0;
    virtual void Advance() = 0;
    virtual void Close() = 0;
};

class NullProgress final : public Progress {
public:
    void Open(int) override {}
    void SetPhase(CorrectionPhase) override {}
    void Advance() override {}
    void Close() override {}
};

}  // namespace tiltor
