// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line: Tiltor [picture [destination [mode]]].

#include <QString>
#include <QStringList>

namespace tiltor::ui {

enum class CommandLineMode {
    None,         // interactive: outputs are named after the picture
    Destination,  // saves go to outputPath
    Automatic,    // correct, save and exit once the picture is loaded
    Manual,       // only load; later saves go to outputPath
};

struct CommandLine {
    QString picturePath;  // empty without a picture argument
    bool pendingLoad = false;
    QString outputPath;
    CommandLineMode mode = CommandLineMode::None;
    int resultTypesOverride = 0;  // 0 none, else 1..7 (bit 1 JPEG, 2 BMP, 4 TIFF)
};

// Reads the arguments after the program name. The mode is looked at only when its first
// character is m, M, a or A; then a second character 1..7 overrides the output types.
CommandLine ParseCommandLine(const QStringList& arguments);

}  // namespace tiltor::ui
