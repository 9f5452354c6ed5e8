// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One JSON object per picture, on one line. A path that is not valid UTF-8 is written
// readable, with U+FFFD for the bad bytes, and exactly, as base64 of its bytes, in a
// companion field ("inputBytes", "outputBytes").

#include "tiltor/cli/batch_run.h"

#include <string>
#include <string_view>

namespace tiltor::cli {

// What becomes of bytes that are not valid UTF-8 in a JSON string.
enum class InvalidBytes {
    Replace,  // each becomes U+FFFD (file names, messages)
    Latin1,   // each is read as a Latin-1 character (text fields of camera metadata)
};

// The text as a JSON string, always valid UTF-8.
std::string JsonString(std::string_view text, InvalidBytes invalid = InvalidBytes::Replace);
bool IsValidUtf8(std::string_view text);
std::string Base64(std::string_view bytes);
// Shortest text that reads back as the same double ("0.1", "-2.5e-07"); null for NaN/inf.
std::string JsonNumber(double value);

std::string PictureReportJson(const PictureReport& report);
std::string InfoReportJson(const InfoReport& report);

}  // namespace tiltor::cli
