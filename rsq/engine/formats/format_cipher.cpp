// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/formats/format_cipher.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace recovery {
namespace {

// Turns the format list into base64 text of a binary blob and back: eight magic bytes, a 16-byte
// salt, a 12-byte nonce, the AES-256-GCM ciphertext and a 16-byte tag, in that order. The key is
// derived from the pass phrase and the salt with 100000 rounds of PBKDF2-HMAC-SHA256, so every
// enciphering gets its own key and nonce. The whole 36-byte header is fed to GCM as additional
// authenticated data, so a changed magic, salt or nonce also makes deciphering fail. Keys live
// only in stack arrays and are wiped with OPENSSL_cleanse once the cipher has run.
constexpr char kMagic[8] = {'R', 'S', 'Q', 'F', 'L', 'S', 'T', '1'};
constexpr int kSaltBytes = 16;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
constexpr int kKeyBytes = 32;
constexpr int kIterations = 100000;
constexpr std::size_t kHeaderBytes = sizeof(kMagic) + kSaltBytes + kNonceBytes;

using Bytes = std::vector<unsigned char>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Fills key with kKeyBytes bytes; false when OpenSSL reports failure. The same salt and pass
// phrase always give the same key.
bool deriveKey(const std::string& passPhrase, const unsigned char* salt, unsigned char* key)
{
    return PKCS5_PBKDF2_HMAC(passPhrase.data(), static_cast<int>(passPhrase.size()), salt, kSaltBytes, kIterations,
                             EVP_sha256(), kKeyBytes, key) == 1;
}

std::string toBase64(const Bytes& data)
{
    // EVP_EncodeBlock writes 4 characters per started group of 3 bytes plus a terminating NUL, so
    // 40 bytes need 56 + 1; the NUL is cut off by the resize to the returned length.
    std::string encoded(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), data.data(), static_cast<int>(data.size()));
    encoded.resize(static_cast<std::size_t>(n));
    std::string wrapped;
    // Splits the text into lines of 76 characters, each ending in a newline, the last one possibly
    // shorter.
    for (std::size_t i = 0; i < encoded.size(); i += 76) wrapped += encoded.substr(i, 76) + "\n";
    return wrapped;
}

bool fromBase64(const std::string& text, Bytes& out)
{
    // Drops line breaks, spaces and tabs so that the wrapped text written by toBase64, or text
    // re-wrapped by hand, decodes the same.
    std::string compact;
    for (char c : text)
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t') compact += c;
    if (compact.empty() || compact.size() % 4 != 0) return false;
    // EVP_DecodeBlock yields 3 bytes for every group of 4 characters, padding included, so the '='
    // signs counted below are taken off afterwards: "QUI=" decodes to 3 bytes, of which 2 are
    // kept.
    out.assign(compact.size() / 4 * 3, 0);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(compact.data()),
                            static_cast<int>(compact.size()));
    if (n < 0) return false;
    std::size_t padding = 0;
    if (compact.back() == '=') ++padding;
    // Reading the second-last character is safe because compact holds at least 4 characters here.
    if (compact[compact.size() - 2] == '=') ++padding;
    out.resize(static_cast<std::size_t>(n) - padding);
    return true;
}

}  // namespace

Result<std::string> EncipherFormatList(const std::string& plain, const std::string& passPhrase)
{
    if (passPhrase.empty()) {
        return Status::Failure("no pass phrase configured");
    }
    // Sized for header, ciphertext and tag at once; in GCM the ciphertext is exactly as long as
    // the plain text, so the tag goes at body + plain.size().
    Bytes blob(kHeaderBytes + plain.size() + kTagBytes);
    std::copy(std::begin(kMagic), std::end(kMagic), blob.begin());
    unsigned char* salt = blob.data() + sizeof(kMagic);
    unsigned char* nonce = salt + kSaltBytes;
    unsigned char key[kKeyBytes];
    // Salt and nonce lie next to each other in the header, so one RAND_bytes call fills both.
    if (RAND_bytes(salt, kSaltBytes + kNonceBytes) != 1 || !deriveKey(passPhrase, salt, key)) {
        return Status::Failure("the cipher could not be prepared");
    }
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    unsigned char* body = blob.data() + kHeaderBytes;
    // The first update with a null output passes the header as authenticated data only; the tag is
    // fetched after EncryptFinal_ex, which adds no bytes in GCM.
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &len, blob.data(), static_cast<int>(kHeaderBytes)) == 1 &&
              EVP_EncryptUpdate(ctx.get(), body, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), body + len, &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, body + plain.size()) == 1;
    OPENSSL_cleanse(key, sizeof(key));
    if (!ok) {
        return Status::Failure("enciphering failed");
    }
    return toBase64(blob);
}

Result<std::string> DecipherFormatList(const std::string& stored, const std::string& passPhrase)
{
    Bytes blob;
    // Magic and size are checked before the pass phrase, so any other file is reported as such
    // even when no pass phrase is configured.
    if (!fromBase64(stored, blob) || blob.size() < kHeaderBytes + kTagBytes ||
        !std::equal(std::begin(kMagic), std::end(kMagic), blob.begin())) {
        return Status::Failure("the file is not an enciphered format list");
    }
    if (passPhrase.empty()) {
        return Status::Failure("no pass phrase configured");
    }
    const unsigned char* salt = blob.data() + sizeof(kMagic);
    const unsigned char* nonce = salt + kSaltBytes;
    const unsigned char* body = blob.data() + kHeaderBytes;
    // Everything between the 36-byte header and the last 16 bytes is ciphertext; an empty list
    // gives a zero-length body, which still deciphers.
    std::size_t bodyLen = blob.size() - kHeaderBytes - kTagBytes;
    unsigned char key[kKeyBytes];
    if (!deriveKey(passPhrase, salt, key)) {
        return Status::Failure("the cipher could not be prepared");
    }
    std::string plain(bodyLen, '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    Bytes tag(body + bodyLen, body + bodyLen + kTagBytes);
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    // The expected tag has to be set before DecryptFinal_ex, which then fails on any mismatch; a
    // wrong pass phrase and a damaged file therefore end in the same message.
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, nonce) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &len, blob.data(), static_cast<int>(kHeaderBytes)) == 1 &&
              EVP_DecryptUpdate(ctx.get(), out, &len, body, static_cast<int>(bodyLen)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), out + len, &len) == 1;
    OPENSSL_cleanse(key, sizeof(key));
    if (!ok) {
        return Status::Failure("the format list is damaged or was enciphered with another pass phrase");
    }
    return plain;
}

}  // namespace recovery
