#include "commands.h"
#include "console_listener.h"
#include "interrupt.h"

#include "post_check.h"

#include <iostream>

namespace recovery::cli {

namespace {

// "ff", "0a", "D9" to the canonical entry spelling: uppercase, no leading zero.
bool CanonicalMarkerEntry(const std::string& text, std::string& entry) {
    if (text.empty() || text.size() > 2) return false;
    unsigned value = 0;
    for (char c : text) {
        int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                                   : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (digit < 0) return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    static const char* kDigits = "0123456789ABCDEF";
    entry = value >= 16 ? std::string{kDigits[value / 16], kDigits[value % 16]} : std::string(1, kDigits[value]);
    return true;
}

}  // namespace

int RunPostCheck(const std::string& folder, const std::string& ext, const std::vector<std::string>& endMarker) {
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
        StopOnInterrupt interrupt(check.StopPostCheck);
        check.processFiles();
    }
    std::cout << "Post-check: " << report.cut << " file(s) cut, " << report.withoutMarker << " without end marker, "
              << report.failures << " could not be checked.\n";
    if (report.folderMissing) return kBadInput;
    if (report.stopped) return kInterrupted;
    return report.failures > 0 ? kRunFailed : kOk;
}

}  // namespace recovery::cli
