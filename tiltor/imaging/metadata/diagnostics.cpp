// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/metadata/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace tiltor::imaging {

namespace {

std::string formatList(const char* format, va_list args)
{
    va_list copy;
    // The first vsnprintf pass consumes its va_list, so it measures on a copy and leaves args
    // intact for the second pass that writes the text.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative count (formatting error) and an empty result both yield an empty string.
    if (needed <= 0) {
        return {};
    }
    // One extra byte holds the terminating zero vsnprintf always writes; pop_back removes it
    // afterwards, so "ab" gives a size-3 buffer and a size-2 string.
    std::string text(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.pop_back();
    return text;
}

}  // namespace

DiagnosticSink standardErrorSink()
{
    return [](const std::string& line) { std::fputs(line.c_str(), stderr); };
}

Diagnostics::Diagnostics(std::string path, DiagnosticSink sink) : path_(std::move(path)), sink_(std::move(sink)) {}

void Diagnostics::nonfatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatList(format, args);
    va_end(args);
    // With no sink installed, the report is formatted and then discarded.
    if (sink_) {
        sink_("Nonfatal Error : '" + path_ + "' " + text + "\n");
    }
}

void Diagnostics::plain(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatList(format, args);
    va_end(args);
    if (sink_) {
        sink_(text);
    }
}

}  // namespace tiltor::imaging
