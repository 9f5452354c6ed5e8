// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/cli/commands.h"
#include "rsq/engine/formats/configuration.h"
#include "rsq/engine/formats/format_cipher.h"
#include "rsq/engine/formats/format_list.h"
#include "rsq/engine/output/file_replace.h"

#include <iostream>

namespace recovery::cli {

namespace {

// Loads the configuration from the program folder on every call. Each command below calls it once.
std::string passPhrase()
{
    return LoadConfiguration(ProgramFolder()).passPhrase;
}

// Parses a plain list and prints what a maintainer needs to know; false when unusable.
bool checkPlain(const std::string& xml, const std::string& label)
{
    // A failed parse prints only its single error. Otherwise each problem goes to stderr, and the
    // summary plus one line per record go to stdout. The result is false whenever problems were
    // found, even though the formats are still listed.
    Result<FormatList> parsed = ParseFormatList(xml);
    if (!parsed) {
        std::cerr << label << ": " << parsed.error() << "\n";
        return false;
    }
    const FormatList& list = parsed.value();
    for (const auto& p : list.problems) std::cerr << label << ": " << p << "\n";
    std::cout << label << ": list version " << list.FormatListVersion << ", program version " << list.ListAppVersion
              << ", " << list.records.size() << " formats\n";
    for (const auto& rec : list.records)
        std::cout << "  " << rec.name << " (" << rec.ext << ")" << (rec.selectable == 1 ? " selectable" : "")
                  << (rec.dummy ? " group" : "") << (rec.postCheck ? " post-checked" : "") << "\n";
    return list.problems.empty();
}

}  // namespace

// The plain list is parsed before it is enciphered, so text that does not parse is never written
// in the enciphered form. In that case checkPlain is called only to print the parse error. A list
// that parses but reports problems is still enciphered.
int RunFormatListEncrypt(const std::string& plainPath, const std::string& outPath)
{
    Result<std::string> plain = ReadFormatListFile(plainPath);
    if (!plain) {
        std::cerr << plain.error() << "\n";
        return kBadInput;
    }
    if (!ParseFormatList(plain.value()).ok()) {
        checkPlain(plain.value(), plainPath);
        return kBadInput;
    }
    Result<std::string> enc = EncipherFormatList(plain.value(), passPhrase());
    if (!enc) {
        std::cerr << "Cannot encipher " << plainPath << ": " << enc.error() << "\n";
        return kBadInput;
    }
    // An output path of "-" sends the enciphered text to stdout; any other path goes through
    // ReplaceFile.
    if (outPath == "-") {
        std::cout << enc.value();
        return kOk;
    }
    if (Status written = ReplaceFile(outPath, enc.value()); !written) {
        std::cerr << written.error() << "\n";
        return kBadInput;
    }
    return kOk;
}

// Works like encrypt in reverse, except that the deciphered text is written out as it is, without
// being parsed.
int RunFormatListDecrypt(const std::string& storedPath, const std::string& outPath)
{
    Result<std::string> stored = ReadFormatListFile(storedPath);
    if (!stored) {
        std::cerr << stored.error() << "\n";
        return kBadInput;
    }
    Result<std::string> plain = DecipherFormatList(stored.value(), passPhrase());
    if (!plain) {
        std::cerr << "Cannot decipher " << storedPath << ": " << plain.error() << "\n";
        return kBadInput;
    }
    if (outPath == "-") {
        std::cout << plain.value();
        return kOk;
    }
    if (Status written = ReplaceFile(outPath, plain.value()); !written) {
        std::cerr << written.error() << "\n";
        return kBadInput;
    }
    return kOk;
}

int RunFormatListCheck(const std::string& path)
{
    Result<std::string> content = ReadFormatListFile(path);
    if (!content) {
        std::cerr << content.error() << "\n";
        return kBadInput;
    }
    // Either form is accepted: an enciphered list or its plain XML.
    Result<std::string> plain = DecipherFormatList(content.value(), passPhrase());
    // A deciphering failure ends the check only when the content holds no '<'. For example, a
    // plain XML list fails deciphering but contains '<', so it falls through and is checked as
    // XML.
    if (!plain && content.value().find('<') == std::string::npos) {
        std::cerr << "Cannot decipher " << path << ": " << plain.error() << "\n";
        return kBadInput;
    }
    // The deciphered text is used when deciphering worked; otherwise the raw content, taken as
    // plain XML, is checked.
    return checkPlain(plain ? plain.value() : content.value(), path) ? kOk : kBadInput;
}

}  // namespace recovery::cli
