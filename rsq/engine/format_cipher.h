#pragma once
// Enciphering of the format list: AES-256-GCM with a key derived by
// PBKDF2-HMAC-SHA256 from the pass phrase, a random salt and nonce per file,
// stored as base64 text. A damaged or tampered file fails to decipher.

#include <string>

namespace recovery {

struct CipherResult {
    bool ok = false;
    std::string text;   // the plain or enciphered text
    std::string error;  // why it failed
};

CipherResult EncipherFormatList(const std::string& plain, const std::string& passPhrase);
CipherResult DecipherFormatList(const std::string& stored, const std::string& passPhrase);

}  // namespace recovery
