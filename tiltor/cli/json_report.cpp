// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/cli/json_report.h"

#include "tiltor/imaging/write/output_names.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tiltor::cli {

namespace {

// Length of the valid UTF-8 sequence at the start of `text`, 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text)
{
    // `text` must not be empty: byte 0 is read unchecked, and IsValidUtf8 and JsonString call this
    // only while text remains. Lead bytes 0x80–0xC1 and 0xF5–0xFF are rejected outright, because
    // they are continuation bytes or would start overlong or out-of-range sequences.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (text.size() < length) return 0;
    // Only the second byte gets the narrowed range. E2 82 AC gives 3, while ED A0 80 gives 0
    // because A0 is above the 0x9F allowed after ED.
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

// An empty text is valid.
bool IsValidUtf8(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t length = Utf8SequenceLength(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

// Standard alphabet with '=' padding; an empty input gives an empty string.
std::string Base64(std::string_view bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        // Each group of up to three bytes fills 24 bits, and the missing bytes are zeros.
        for (std::size_t j = 0; j < 3; ++j) {
            group = group << 8 | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        }
        for (std::size_t j = 0; j < 4; ++j) {
            // A group of `count` bytes yields count + 1 digits and is padded to four. The single
            // byte 0x4D gives the group 0x4D0000, the digits 19 ('T') and 16 ('Q'), then "==",
            // which makes "TQ==".
            out += j <= count ? kDigits[(group >> (18 - 6 * j)) & 0x3F] : '=';
        }
    }
    return out;
}

std::string JsonString(std::string_view text, InvalidBytes invalid)
{
    std::string out = "\"";
    while (!text.empty()) {
        const char c = text.front();
        const std::size_t length = Utf8SequenceLength(text);
        // Each byte that does not start a valid sequence is replaced on its own. Latin1 reads it
        // as the code point of the same value: 0xE9 becomes C3 A9.
        if (length == 0) {
            const auto value = static_cast<unsigned char>(c);
            if (invalid == InvalidBytes::Latin1) {
                out += static_cast<char>(0xC0 | (value >> 6));
                out += static_cast<char>(0x80 | (value & 0x3F));
            } else {
                out += "\xEF\xBF\xBD";  // U+FFFD
            }
            text.remove_prefix(1);
            continue;
        }
        // Valid multibyte sequences are copied as UTF-8, not escaped.
        if (length > 1) {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
        text.remove_prefix(1);
    }
    return out + "\"";
}

std::string JsonNumber(double value)
{
    // NaN and infinities have no JSON form, so they become null.
    if (!std::isfinite(value)) return "null";
    char text[64];
    // to_chars without a format writes the shortest text that reads back as the same double; 64
    // characters leave room for any value.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

namespace {

// The companion field of a path that is not valid UTF-8.
std::string InputBytes(const std::string& path)
{
    // The JSON string has invalid bytes replaced, so the Base64 copy is the only way to recover
    // the exact path; valid paths get no extra field.
    return IsValidUtf8(path) ? std::string() : ",\"inputBytes\":\"" + Base64(path) + "\"";
}

// The lens the database knows (null when none) and the radial distortion in force.
std::string LensJson(const LensReport& lens)
{
    std::string json = ",\"lens\":";
    // The lens object appears only when the database has a coefficient; its name may hold Latin-1
    // bytes.
    json += lens.database ? "{\"name\":" + JsonString(lens.name, InvalidBytes::Latin1) +
                                ",\"distortion\":" + JsonNumber(*lens.database) + "}"
                          : std::string("null");
    return json + ",\"radialDistortion\":" + JsonNumber(lens.used);
}

}  // namespace

std::string PictureReportJson(const PictureReport& report)
{
    std::string json = "{\"input\":" + JsonString(report.input) + InputBytes(report.input);
    json += ",\"loaded\":" + std::string(report.loaded ? "true" : "false");
    json += ",\"corrected\":" + std::string(report.corrected ? "true" : "false");
    std::string outputs;
    std::string outputBytes;
    bool exact = true;
    // Only files written successfully are listed; the Base64 list follows the same order.
    for (const imaging::WrittenFile& file : report.outputs) {
        if (!file.ok) continue;
        const char* comma = outputs.empty() ? "" : ",";
        outputs += comma + JsonString(file.path);
        outputBytes += comma + ("\"" + Base64(file.path) + "\"");
        exact = exact && IsValidUtf8(file.path);
    }
    json += ",\"outputs\":[" + outputs + "]";
    // The byte list appears only when at least one listed path is not valid UTF-8.
    if (!exact) json += ",\"outputBytes\":[" + outputBytes + "]";
    // The measurements are written for every loaded picture; a picture stopped early reports its
    // zero defaults.
    if (report.loaded) {
        json += ",\"rotation\":" + JsonNumber(report.rotation);
        json += ",\"keystone\":" + JsonNumber(report.keystone);
        if (report.corrected) {
            // Both estimates: the line estimation's, and the refinement's (null when it did not run).
            json += ",\"lineEstimate\":{\"rotation\":" + JsonNumber(report.estimatedRotation) +
                    ",\"keystone\":" + JsonNumber(report.estimatedKeystone) + "}";
            json += ",\"refinedEstimate\":";
            // When the refinement ran, rotation and keystone are its result, so they are repeated
            // here.
            json += report.refined ? "{\"rotation\":" + JsonNumber(report.rotation) +
                                         ",\"keystone\":" + JsonNumber(report.keystone) + "}"
                                   : std::string("null");
        }
        json += ",\"focalLength\":" + std::to_string(report.focalLength);
        json += ",\"focalSource\":" + JsonString(report.focalSource);
        json += LensJson(report.lens);
        const LineCounts& l = report.lines;
        json += ",\"lines\":{\"usable\":" + std::to_string(l.usable) + ",\"rejected\":" + std::to_string(l.rejected) +
                ",\"short\":" + std::to_string(l.shortLines) + ",\"oblique\":" + std::to_string(l.oblique) +
                ",\"excluded\":" + std::to_string(l.excluded) + "}";
        json += ",\"outputWidth\":" + std::to_string(report.outputWidth);
        json += ",\"outputHeight\":" + std::to_string(report.outputHeight);
    }
    std::string problems;
    // Metadata problems of every output, failed or not, are listed with the file's path in front.
    for (const imaging::WrittenFile& file : report.outputs) {
        for (const std::string& problem : file.metadataProblems) {
            problems += (problems.empty() ? "" : ",") + JsonString(file.path + ": " + problem);
        }
    }
    if (!problems.empty()) json += ",\"metadataProblems\":[" + problems + "]";
    if (!report.error.empty()) json += ",\"error\":" + JsonString(report.error);
    return json + "}";
}

std::string InfoReportJson(const InfoReport& report)
{
    std::string json = "{\"input\":" + JsonString(report.input) + InputBytes(report.input);
    if (report.loaded) {
        // Cameras write their texts in Latin-1 as often as in UTF-8.
        json += ",\"metadata\":" + JsonString(report.exifInfoText, InvalidBytes::Latin1);
        json += ",\"focalLength\":" + std::to_string(report.focalLength);
        json += ",\"focalSource\":" + JsonString(report.focalSource);
        json += LensJson(report.lens);
    }
    if (!report.error.empty()) json += ",\"error\":" + JsonString(report.error);
    return json + "}";
}

}  // namespace tiltor::cli
