// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every message text of the recovery program and the message-box title.
// Lines of a message are joined with "\n".

#include <array>
#include <string>

namespace recovery::ui {

struct InterfaceTexts {
    std::string TitleText;
    std::array<std::string, 7> driveTypes;
    std::string driveReady, driveNotReady;
    std::string saveDialogTitle;
    std::string folderMissing, folderNotCreated, noDestination, sameDrive;
    std::string noConnection, listMissing;
    std::string unexpectedError, errorNumber, errorDescription, errorSource, errorRepeats, errorContact;
    std::string badFileSize, noUpdate, updateDone, newVersion;
    std::string tooDamaged, noFilesFound, ntfsFastUnavailable, formatOffer;
    std::string freeSpaceQuestion;
    // The end of a search: files closed at their true end, pictures put back
    // together from their parts, pictures left incomplete, files whose end was
    // not found; %1 to %4 stand for the four numbers.
    std::string endsSummary;
    // The pictures that took their name and date from the card, after the ends
    // summary, or alone after plain carving.
    std::string namesSummary;
    std::string namesSummaryAlone;
    // After the pass, while broken pictures are mended: %1 of %2 tried.
    std::string repairProgress;
    std::string mappingProgress;
};

// The run-time texts in the language of the installed translation (Dutch, the language of the
// source, without one). newVersionSite is the address named in the new-version message.
InterfaceTexts RunTimeTexts(const std::string& newVersionSite = "https://www.example.org/rsq");

}  // namespace recovery::ui
