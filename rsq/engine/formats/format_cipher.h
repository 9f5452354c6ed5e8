// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Enciphering of the format list: AES-256-GCM with a key derived by
// PBKDF2-HMAC-SHA256 from the pass phrase, a random salt and nonce per file,
// stored as base64 text. A damaged or tampered file fails to decipher.

#include "rsq/engine/common/status.h"

#include <string>

namespace recovery {

// The enciphered text, as stored in the list file.
Result<std::string> EncipherFormatList(const std::string& plain, const std::string& passPhrase);
// The plain text of a stored list.
Result<std::string> DecipherFormatList(const std::string& stored, const std::string& passPhrase);

}  // namespace recovery
