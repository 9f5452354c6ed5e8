#pragma once

#include <string_view>

namespace tiltor {

// Progress of a long engine operation. A progress window or a command-line reporter
// implements it; the engine opens it with a range, sets captions and advances one step
// at a time.
class Progress {
public:
    virtual ~Progress() = default;
    // Range 0 … maximum, step 1, position 0.
    virtual void Open(int maximum) = 0;
    virtual void SetCaption(std::string_view caption) = 0;
    virtual void Advance() = 0;
    virtual void Close() = 0;
};

class NullProgress final : public Progress {
public:
    void Open(int) override {}
    void SetCaption(std::string_view) override {}
    void Advance() override {}
    void Close() override {}
};

enum class CorrectionPhase { Labelling, LineDetection, Estimation };

// Caption of a phase: English when language is 1, German otherwise (UTF-8).
std::string_view PhaseCaption(CorrectionPhase phase, int language);

}  // namespace tiltor
