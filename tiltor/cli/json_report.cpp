#include "json_report.h"

#include "output_names.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tiltor::cli {

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string JsonNumber(double value)
{
    if (!std::isfinite(value)) return "null";
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string PictureReportJson(const PictureReport& report)
{
    std::string json = "{\"input\":" + JsonString(report.input);
    json += ",\"loaded\":" + std::string(report.loaded ? "true" : "false");
    json += ",\"corrected\":" + std::string(report.corrected ? "true" : "false");
    json += ",\"outputs\":[";
    bool first = true;
    for (const imaging::WrittenFile& file : report.outputs) {
        if (!file.ok) continue;
        json += (first ? "" : ",") + JsonString(file.path);
        first = false;
    }
    json += "]";
    if (report.loaded) {
        json += ",\"rotation\":" + JsonNumber(report.rotation);
        json += ",\"keystone\":" + JsonNumber(report.keystone);
        json += ",\"focalLength\":" + std::to_string(report.focalLength);
        json += ",\"focalSource\":" + JsonString(report.focalSource);
        const LineCounts& l = report.lines;
        json += ",\"lines\":{\"usable\":" + std::to_string(l.usable) + ",\"rejected\":" + std::to_string(l.rejected) +
                ",\"short\":" + std::to_string(l.shortLines) + ",\"oblique\":" + std::to_string(l.oblique) +
                ",\"excluded\":" + std::to_string(l.excluded) + "}";
        json += ",\"outputWidth\":" + std::to_string(report.outputWidth);
        json += ",\"outputHeight\":" + std::to_string(report.outputHeight);
    }
    std::string problems;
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
    std::string json = "{\"input\":" + JsonString(report.input);
    if (report.loaded) {
        json += ",\"metadata\":" + JsonString(report.exifInfoText);
        json += ",\"focalLength\":" + std::to_string(report.focalLength);
        json += ",\"focalSource\":" + JsonString(report.focalSource);
    }
    if (!report.error.empty()) json += ",\"error\":" + JsonString(report.error);
    return json + "}";
}

}  // namespace tiltor::cli
