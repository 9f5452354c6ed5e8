// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the metadata module's reports go. Every report is one finished line; the
// default sink writes it to standard error. Tests install a sink that collects lines.

#include <functional>
#include <string>

namespace tiltor::imaging {

using DiagnosticSink = std::function<void(const std::string& line)>;

// Writes each line to standard error with a single call, so lines of pictures
// processed on different threads do not interleave inside a line.
DiagnosticSink standardErrorSink();

// Formats the reports of one run on one file.
class Diagnostics {
public:
    Diagnostics(std::string path, DiagnosticSink sink);

    // "Nonfatal Error : '<path>' <text>" and a line end.
    void nonfatal(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The text as it stands (callers include the line end).
    void plain(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const std::string& path() const { return path_; }

private:
    std::string path_;
    DiagnosticSink sink_;
};

}  // namespace tiltor::imaging
