// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/search/recovered_file_rewrite.h"

#include <filesystem>

namespace recovery {

Status RewriteRecoveredFile(RawSource& source, RecoveredFileWriter& writer, const std::string& path,
                            const std::vector<SourceExtent>& pieces)
{
    // The picture is written to a separate file beside path, so path keeps its bytes until the
    // rename.
    const std::string whole = path + ".mended";
    Status written = writer.begin(whole);
    PieceStream stream(source, pieces);
    for (std::span<const std::uint8_t> bytes = stream.next(); written && !bytes.empty(); bytes = stream.next())
        written = writer.append(bytes.data(), bytes.size());
    // Close runs even after a failed append, and its error counts only when writing succeeded, so
    // the first failure is the one reported.
    Status closed = writer.close();
    if (written) written = closed;
    std::error_code ec;
    if (written) {
        std::filesystem::rename(whole, path, ec);
        if (ec) written = Status::Failure("Cannot replace " + path + ": " + ec.message());
    }
    if (written) return written;
    // Any failure removes the partial copy; an error from removing it is ignored.
    std::filesystem::remove(whole, ec);
    return Status::Failure(written.error() + " (" + path + " is kept as it was found)");
}

}  // namespace recovery
