#include "commands.h"

#include "configuration.h"
#include "file_replace.h"
#include "format_cipher.h"
#include "format_list.h"

#include <iostream>

namespace recovery::cli {

namespace {

std::string passPhrase() { return LoadConfiguration(ProgramFolder()).passPhrase; }

// Parses a plain list and prints what a maintainer needs to know; false when unusable.
bool checkPlain(const std::string& xml, const std::string& label) {
    FormatListResult r = ParseFormatList(xml);
    if (!r.ok) {
        std::cerr << label << ": " << r.error << "\n";
        return false;
    }
    for (const auto& p : r.list.problems) std::cerr << label << ": " << p << "\n";
    std::cout << label << ": list version " << r.list.FormatListVersion << ", program version "
              << r.list.ListAppVersion << ", " << r.list.records.size() << " formats\n";
    for (const auto& rec : r.list.records)
        std::cout << "  " << rec.name << " (" << rec.ext << ")" << (rec.selectable == 1 ? " selectable" : "")
                  << (rec.dummy ? " group" : "") << (rec.postCheck ? " post-checked" : "") << "\n";
    return r.list.problems.empty();
}

}  // namespace

int RunFormatListEncrypt(const std::string& plainPath, const std::string& outPath) {
    std::string plain, error;
    if (!ReadFormatListFile(plainPath, plain, error)) {
        std::cerr << error << "\n";
        return kBadInput;
    }
    if (!ParseFormatList(plain).ok) {
        checkPlain(plain, plainPath);
        return kBadInput;
    }
    CipherResult enc = EncipherFormatList(plain, passPhrase());
    if (!enc.ok) {
        std::cerr << "Cannot encipher " << plainPath << ": " << enc.error << "\n";
        return kBadInput;
    }
    if (outPath == "-") {
        std::cout << enc.text;
        return kOk;
    }
    if (Status written = ReplaceFile(outPath, enc.text); !written) {
        std::cerr << written.error << "\n";
        return kBadInput;
    }
    return kOk;
}

int RunFormatListDecrypt(const std::string& storedPath, const std::string& outPath) {
    std::string stored, error;
    if (!ReadFormatListFile(storedPath, stored, error)) {
        std::cerr << error << "\n";
        return kBadInput;
    }
    CipherResult plain = DecipherFormatList(stored, passPhrase());
    if (!plain.ok) {
        std::cerr << "Cannot decipher " << storedPath << ": " << plain.error << "\n";
        return kBadInput;
    }
    if (outPath == "-") {
        std::cout << plain.text;
        return kOk;
    }
    if (Status written = ReplaceFile(outPath, plain.text); !written) {
        std::cerr << written.error << "\n";
        return kBadInput;
    }
    return kOk;
}

int RunFormatListCheck(const std::string& path) {
    std::string content, error;
    if (!ReadFormatListFile(path, content, error)) {
        std::cerr << error << "\n";
        return kBadInput;
    }
    // Either form is accepted: an enciphered list or its plain XML.
    CipherResult plain = DecipherFormatList(content, passPhrase());
    if (!plain.ok && content.find('<') == std::string::npos) {
        std::cerr << "Cannot decipher " << path << ": " << plain.error << "\n";
        return kBadInput;
    }
    return checkPlain(plain.ok ? plain.text : content, path) ? kOk : kBadInput;
}

}  // namespace recovery::cli
