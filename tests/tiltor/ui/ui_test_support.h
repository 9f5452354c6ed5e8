#pragma once
// Helpers of the window tests: prompts that answer by themselves, and small pictures
// made in the test.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "tiltor/engine/session.h"
#include "tiltor/ui/messages.h"

namespace tiltor::ui::test {

// Answers every question of the window from its fields and records the messages.
class FakePrompts : public UserPrompts {
public:
    QStringList messages;
    QString openFile;
    QStringList openFiles;
    QString saveFile;
    QString folder;
    QString proposedSaveName;
    SaveAnswer saveAnswer = SaveAnswer::Discard;
    int saveQuestions = 0;  // how often the unsaved-correction question came

    void Message(QWidget*, const QString& text, int, bool) override { messages << text; }
    SaveAnswer AskToSave(QWidget*, int) override
    {
        ++saveQuestions;
        return saveAnswer;
    }
    QString openFilter;  // the filter the last open dialog offered
    QString OpenFile(QWidget*, const QString&, const QString& filter) override
    {
        openFilter = filter;
        return openFile;
    }
    QStringList OpenFiles(QWidget*, const QString&, const QString& filter) override
    {
        openFilter = filter;
        return openFiles;
    }
    QString SaveFile(QWidget*, const QString&, const QString&, const QString& proposed) override
    {
        proposedSaveName = proposed;
        return saveFile;
    }
    QString Folder(QWidget*, const QString&) override { return folder; }
};

// Installs fresh fake prompts and returns them (owned by the prompt registry).
FakePrompts& InstallFakePrompts();

// Loads a W × H picture whose pixels come from colour(x, t) (t counted from the top),
// as a loader would, and derives the analysis plane.
void LoadSyntheticPicture(TiltorSession& session, int width, int height,
                          const std::function<void(int x, int t, std::uint8_t bgr[3])>& colour);

// Marks the picture as corrected by the identity: matrices built for R = S = 0 and the
// preview equal to the picture.
void SetIdentityCorrection(TiltorSession& session);

// Uses a private per-user store for the test run.
void UseTestProfile();

// How long a test waits for a job of the window (loading, correcting, saving), in ms.
inline constexpr int kJobTimeout = 120000;

// A picture pattern whose colour changes along both axes, so that a cut or a turn shows.
inline void Colourful(int x, int t, std::uint8_t bgr[3])
{
    bgr[0] = static_cast<std::uint8_t>(x * 7);
    bgr[1] = static_cast<std::uint8_t>(t * 11);
    bgr[2] = static_cast<std::uint8_t>(x * t);
}

}  // namespace tiltor::ui::test
