// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Start and end of the program: per-user values, settings file, command line, main
// window and splash.

#include <QString>

class QApplication;
class QTranslator;

namespace tiltor::ui {

inline constexpr const char* kOrganization = "Harnwick Freeware";
inline constexpr const char* kApplication = "Tiltor";

// Per-user values: "Language" (0 German, otherwise English; absent the desktop's language
// between the two, English when it is neither) and
// "SaveExit" (0 the "Save" button, otherwise "Save and exit").
int StoredLanguage();
int StoredSaveButtonMode();
// "Refine" (0 the line estimation alone, otherwise refined; absent refined) and its writing.
bool StoredRefinement();
void StoreRefinement(bool refine);
// "Lens" (0 the settings' distortion alone, otherwise the lens database's stands in while
// the settings give none; absent the latter) and its writing.
bool StoredLensDistortion();
void StoreLensDistortion(bool use);

// Installs Qt's own German texts (standard buttons, file dialogs) when German is chosen
// and removes them for English.
void ApplyQtTranslation(int language);

// Runs the program until its window closes; returns the exit code.
int RunTiltor(QApplication& app);

}  // namespace tiltor::ui
