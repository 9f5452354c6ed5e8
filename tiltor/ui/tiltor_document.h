// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture under correction with everything the window keeps beside it: the engine
// session, the per-picture values of the loader, the command-line state and the title.
// Its operations run on a worker thread while the window shows their progress; nothing
// else touches the document meanwhile.

#include "tiltor/engine/session/correction_commands.h"
#include "tiltor/engine/session/session.h"
#include "tiltor/imaging/read/picture_loader.h"
#include "tiltor/imaging/write/render_result.h"
#include "tiltor/ui/command_line.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

namespace tiltor::ui {

std::string LocalPath(const QString& path);

class TiltorDocument {
public:
    TiltorSession session;
    imaging::PictureSource source;
    CommandLine commandLine;
    QString picturePath;  // also the document title
    // A correction exists that no save has written since it was made; dropping it asks first.
    bool correctionUnsaved = false;
    // What the view shows: the corrected preview beside the picture, and the detected
    // lines over the gray picture. Derived from the session after every engine command.
    bool showCorrected = false;
    bool showLines = false;

    Settings& settings() { return session.settings; }
    const Settings& settings() const { return session.settings; }
    // The window's language (0 German, 1 English) and its save button (1 "Save and exit",
    // 0 "Save"): kept in the desktop profile, not in the settings file.
    int language() const { return language_; }
    void setLanguage(int language) { language_ = language; }
    int saveButtonMode() const { return saveButtonMode_; }
    void setSaveButtonMode(int mode) { saveButtonMode_ = mode; }

    // Reads the settings once from `readFrom` and keeps `writeTo` for WriteSettings (an
    // installed program reads the shared defaults until it has a copy of its own); later
    // calls do nothing.
    void ReadSettingsOnce(const std::filesystem::path& readFrom, const std::filesystem::path& writeTo);
    void WriteSettings();
    const std::filesystem::path& SettingsFile() const { return settingsFile_; }

    // Releases the current picture and loads `path`; on success derives the analysis
    // plane. On failure no picture remains and the status says why.
    Status Load(const QString& path, Progress& progress);
    void Release();

    // Runs the automatic correction; `preview` says whether the view will show its result.
    CorrectionOutcome Correct(Progress& progress, Preview preview)
    {
        return OnAutomaticCorrection(session, progress, preview);
    }
    // Shows the correction when one is in force, and the lines when a list exists.
    void UpdateDisplayFlags()
    {
        showCorrected = session.correctionValid;
        showLines = !session.image.lineList.empty();
    }

    // Base name for Save and Save and exit: the command-line destination as given, or the
    // picture's name with the suffix.
    std::string SaveBaseName() const;
    // The name Save as proposes: the base name without its extension.
    QString ProposedSaveAsName() const;
    int EffectiveResultTypes() const;

    imaging::RenderOutcome Render(bool toFile, const std::string& baseName, const imaging::SelectionInput& selection,
                                  Progress& progress);

    // The title shown when no picture is loaded.
    QString NoFileTitle() const;

private:
    int language_ = 1;
    int saveButtonMode_ = 1;
    std::filesystem::path settingsFile_;
    bool settingsRead_ = false;
};

// Why a save did not deliver: empty when every selected file was written.
QString DescribeWriteProblems(const imaging::RenderOutcome& outcome, int language);

}  // namespace tiltor::ui
