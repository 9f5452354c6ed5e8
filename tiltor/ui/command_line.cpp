// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/command_line.h"

namespace tiltor::ui {

// Parsing stops at the first missing or empty argument, so an empty picture argument leaves every
// field at its default. No input sets the mode to Destination here.
CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    if (arguments.isEmpty() || arguments[0].isEmpty()) return line;
    line.picturePath = arguments[0];
    line.pendingLoad = true;
    if (arguments.size() < 2 || arguments[1].isEmpty()) return line;
    line.outputPath = arguments[1];
    line.mode = CommandLineMode::Automatic;
    if (arguments.size() < 3 || arguments[2].isEmpty()) return line;

    const QString& mode = arguments[2];
    const QChar first = mode[0];
    if (first == u'm' || first == u'M') {
        line.mode = CommandLineMode::Manual;
    } else if (first != u'a' && first != u'A') {
        return line;  // not a mode: ignored, digit included
    }
    // Only the second character is read. "a5" gives 5 (JPEG and TIFF), "m12" gives 1, and "a0" or
    // "a9" leave 0.
    if (mode.size() >= 2 && mode[1] >= u'1' && mode[1] <= u'7') {
        line.resultTypesOverride = mode[1].unicode() - u'0';
    }
    return line;
}

}  // namespace tiltor::ui
