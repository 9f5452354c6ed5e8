// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/cli/commands.h"
#include "rsq/cli/console_listener.h"
#include "rsq/cli/interrupt.h"
#include "rsq/engine/formats/format_list.h"
#include "rsq/engine/search/post_check.h"

#include <iostream>

namespace recovery::cli {

namespace {

// "ff", "0a", "D9" to the end marker's own spelling: uppercase, no leading zero.
bool CanonicalMarkerEntry(const std::string& text, std::string& entry)
{
    // Only one or two hex digits pass, so the value always fits the byte cast below; "FF" gives
    // 255, while "100" or an empty value is refused.
    if (text.empty() || text.size() > 2) return false;
    std::optional<std::uint32_t> value = HexToNumber(text);
    if (!value) return false;
    entry = EndMarkerEntry(static_cast<std::uint8_t>(*value));
    return true;
}

}  // namespace

int RunPostCheck(const std::string& folder, const std::string& ext, const std::vector<std::string>& endMarker)
{
    // Every --end value is converted before any work starts, and the first bad one ends the
    // command with kUsage.
    std::vector<std::string> marker;
    for (const std::string& byte : endMarker) {
        std::string entry;
        if (!CanonicalMarkerEntry(byte, entry)) {
            std::cerr << "--end takes one byte per value in hexadecimal (for example --end FF D9), not \"" << byte
                      << "\"\n";
            return kUsage;
        }
        marker.push_back(entry);
    }
    // Strips one leading dot, so ".jpg" becomes "jpg"; a lone "." has size 1, stays "." and is not
    // treated as empty.
    std::string extension = ext.size() > 1 && ext[0] == '.' ? ext.substr(1) : ext;
    if (extension.empty() || marker.empty()) {
        std::cerr << "postcheck needs an extension (--ext jpg) and an end marker (--end FF D9)\n";
        return kUsage;
    }
    PostCheckReport report(folder, extension);
    cPostCheck check(&report);
    check.recoFolder = folder;
    check.formatExtension = extension;
    check.endString = marker;
    {
        // The braces end the StopOnInterrupt object as soon as processFiles returns, before the
        // summary is printed.
        StopOnInterrupt interrupt(check.StopPostCheck);
        check.processFiles();
    }
    std::cout << "Post-check: " << report.cut << " file(s) cut, " << report.withoutMarker << " without end marker, "
              << report.failures << " could not be checked.\n";
    // A missing folder outranks a stop, and a stop outranks failures, so each run gets exactly one
    // exit code.
    if (report.folderMissing) return kBadInput;
    if (report.stopped) return kInterrupted;
    return report.failures > 0 ? kRunFailed : kOk;
}

}  // namespace recovery::cli
