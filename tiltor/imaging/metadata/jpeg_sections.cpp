// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/metadata/jpeg_sections.h"

#include "tiltor/engine/common/pending_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tiltor::imaging {

namespace {

// APP0, length 16, "JFIF", version 1.01, dots per inch, 300 x 300, no thumbnail.
constexpr std::array<std::uint8_t, 18> kJfifSegment = {0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00,
                                                       0x01, 0x01, 0x01, 0x01, 0x2C, 0x01, 0x2C, 0x00, 0x00};

// A marker may be preceded by fill bytes; seven 0xFF bytes in a row mean the
// stream is not a sequence of segments.
constexpr int kMaxPaddingBytes = 7;

// Reads from a stream it does not close; the path overload owns the FILE through FileCloser.
class FileSource final : public ByteSource {
public:
    explicit FileSource(std::FILE* file) : file_(file) {}
    // fgetc gives EOF, a negative value, both at the end and on error, and readSegments treats the
    // two alike.
    int get() override { return std::fgetc(file_); }
    std::size_t read(std::uint8_t* out, std::size_t count) override { return std::fread(out, 1, count, file_); }
    bool readRest(std::vector<std::uint8_t>& out) override;

private:
    std::FILE* file_;
};

bool FileSource::readRest(std::vector<std::uint8_t>& out)
{
    std::array<std::uint8_t, 65536> chunk{};
    try {
        struct stat info {};
        const long position = std::ftell(file_);
        // Reserves the rest of the file at once when its size and the position are known; a failed
        // fstat or ftell only skips the reservation.
        if (fstat(fileno(file_), &info) == 0 && position >= 0 && info.st_size > position) {
            out.reserve(out.size() + static_cast<std::size_t>(info.st_size - position));
        }
        for (;;) {
            const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file_);
            out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
            // A short chunk means end of file or an error; ferror decides which, so only a clean
            // end succeeds.
            if (got < chunk.size()) {
                return std::ferror(file_) == 0;
            }
        }
    } catch (const std::bad_alloc&) {
        // An allocation failure in reserve or insert becomes a failed read instead of an
        // exception.
        return false;
    }
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Whether a segment just read stays in the list.
bool keepSection(const JpegSection& section, unsigned mode, bool& haveComment)
{
    switch (section.marker) {
        case kMarkerCom:
            if ((mode & kReadMetadata) == 0 || haveComment) {
                return false;
            }
            haveComment = true;
            return true;
        case kMarkerApp0:
            // A JFIF header is written anew when the list goes back to a file.
            return false;
        case kMarkerApp1:
            // Only EXIF survives; other APP1 segments (XMP) are dropped.
            return (mode & kReadMetadata) != 0 && isExifSegment(section);
        // Every other segment is kept in every mode, so writing back reproduces it.
        default:
            return true;
    }
}

// Reads the marker byte after any fill bytes; -1 at the end of the stream, -2
// when there is too much fill.
int readMarker(ByteSource& source)
{
    // Trace: FF E1 gives 0xE1; FF FF E1 also gives 0xE1; seven FF bytes in a row give -2 at the
    // seventh; an exhausted source's -1 is passed on.
    for (int count = 0;; ++count) {
        const int byte = source.get();
        if (byte != 0xFF) {
            return byte;
        }
        if (count + 1 >= kMaxPaddingBytes) {
            return -2;
        }
    }
}

bool readSegments(ByteSource& source, unsigned mode, SectionList& list, Diagnostics& diagnostics)
{
    // Seeded from the list, so a comment already held, e.g. kept from another file's metadata,
    // keeps this stream's comments out.
    bool haveComment = std::any_of(list.sections.begin(), list.sections.end(),
                                   [](const JpegSection& s) { return s.marker == kMarkerCom; });
    for (;;) {
        // Checked before each segment and counting sections from earlier reads, so the list never
        // exceeds kMaxSections.
        if (list.sections.size() >= SectionList::kMaxSections) {
            diagnostics.nonfatal("Too many sections in jpeg file");
            return false;
        }
        const int marker = readMarker(source);
        if (marker == -2) {
            diagnostics.plain("too many padding bytes\n");
            return false;
        }
        if (marker < 0) {
            diagnostics.nonfatal("Premature end of file?");
            return false;
        }
        // An end-of-image before any start-of-scan leaves no image data to keep.
        if (marker == kMarkerEoi) {
            diagnostics.plain("No image in jpeg!\n");
            return false;
        }
        std::array<std::uint8_t, 2> lengthBytes{};
        if (source.read(lengthBytes.data(), 2) != 2) {
            diagnostics.nonfatal("Premature end of file?");
            return false;
        }
        // Big-endian and counting its own two bytes: 00 10 gives 16, so 14 payload bytes follow.
        const std::size_t length = (std::size_t{lengthBytes[0]} << 8) | lengthBytes[1];
        // Below 2 cannot hold the length field itself, and length - 2 would wrap.
        if (length < 2) {
            diagnostics.nonfatal("invalid marker");
            return false;
        }
        JpegSection section;
        section.marker = marker;
        section.data.resize(length);
        // The length bytes lead data, so writing back only has to put the marker in front.
        section.data[0] = lengthBytes[0];
        section.data[1] = lengthBytes[1];
        if (source.read(section.data.data() + 2, length - 2) != length - 2) {
            diagnostics.nonfatal("Premature end of file?");
            return false;
        }
        // Start-of-scan ends the segment structure; entropy-coded data follows, so parsing stops
        // here.
        if (marker == kMarkerSos) {
            list.sections.push_back(std::move(section));
            if ((mode & kReadImage) == 0) {
                // Metadata-only reads stop after the scan header with haveAll false, so the list
                // cannot be written out.
                return true;
            }
            if (list.sections.size() >= SectionList::kMaxSections) {
                diagnostics.nonfatal("Too many sections in jpeg file");
                return false;
            }
            JpegSection rest;
            rest.marker = kMarkerRemainder;
            if (!source.readRest(rest.data)) {
                diagnostics.nonfatal("Could not read image data");
                return false;
            }
            list.sections.push_back(std::move(rest));
            // The only place haveAll becomes true, which writeJpegSections and rewriteInPlace
            // require.
            list.haveAll = true;
            return true;
        }
        if (keepSection(section, mode, haveComment)) {
            list.sections.push_back(std::move(section));
        }
    }
}

}  // namespace

bool isFrameMarker(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool isExifSegment(const JpegSection& section)
{
    // Six bytes cover the two length bytes and the four-letter tag; nothing after the tag is
    // checked.
    return section.data.size() >= 6 && std::memcmp(section.data.data() + 2, "Exif", 4) == 0;
}

int MemorySource::get()
{
    return position_ < bytes_.size() ? bytes_[position_++] : -1;
}

std::size_t MemorySource::read(std::uint8_t* out, std::size_t count)
{
    // position_ never passes the size, so this cannot wrap; a short count is what readSegments
    // reports as a premature end.
    const std::size_t got = std::min(count, bytes_.size() - position_);
    std::memcpy(out, bytes_.data() + position_, got);
    position_ += got;
    return got;
}

bool MemorySource::readRest(std::vector<std::uint8_t>& out)
{
    out.insert(out.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(position_), bytes_.end());
    position_ = bytes_.size();
    return true;
}

bool readJpegSections(ByteSource& source, unsigned mode, SectionList& list, Diagnostics& diagnostics)
{
    list.haveAll = false;
    const int first = source.get();
    const int second = source.get();
    bool ok = false;
    // The stream must open with start-of-image, FF D8, before any segment is read.
    if (first != 0xFF || second != 0xD8) {
        diagnostics.plain("Not JPEG: %s\n", diagnostics.path().c_str());
    } else {
        try {
            ok = readSegments(source, mode, list, diagnostics);
        } catch (const std::bad_alloc&) {
            diagnostics.nonfatal("Out of memory reading jpeg sections");
        }
    }
    // Any failure clears the whole list, including sections it held before this call.
    if (!ok) {
        list.sections.clear();
        list.haveAll = false;
    }
    return ok;
}

bool readJpegSections(const std::string& path, unsigned mode, SectionList& list, Diagnostics& diagnostics)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        diagnostics.plain("can't open '%s'\n", path.c_str());
        list.sections.clear();
        list.haveAll = false;
        return false;
    }
    FileSource source(file.get());
    return readJpegSections(source, mode, list, diagnostics);
}

void keepOnlyMetadata(SectionList& list)
{
    std::vector<JpegSection> kept;
    // The first APP1 of any kind; lists read with kReadMetadata hold only EXIF ones.
    auto exif = std::find_if(list.sections.begin(), list.sections.end(),
                             [](const JpegSection& s) { return s.marker == kMarkerApp1; });
    auto comment = std::find_if(list.sections.begin(), list.sections.end(),
                                [](const JpegSection& s) { return s.marker == kMarkerCom; });
    if (exif != list.sections.end()) {
        kept.push_back(std::move(*exif));
    }
    if (comment != list.sections.end()) {
        kept.push_back(std::move(*comment));
    }
    list.sections = std::move(kept);
    // The list is metadata only now; a later read with kReadImage appends an image's segments
    // after these and sets haveAll when it succeeds.
    list.haveAll = false;
}

bool writeJpegSections(const SectionList& list, const ByteSink& sink)
{
    // The last section is written as the raw remainder, so it must exist; front() and back() also
    // need a non-empty list.
    if (!list.haveAll || list.sections.empty()) {
        return false;
    }
    const std::array<std::uint8_t, 2> start = {0xFF, 0xD8};
    if (!sink(start.data(), start.size())) {
        return false;
    }
    const int firstMarker = list.sections.front().marker;
    // Any other first section, such as a table, gets a JFIF header written before it.
    if (firstMarker != kMarkerApp0 && firstMarker != kMarkerApp1) {
        if (!sink(kJfifSegment.data(), kJfifSegment.size())) {
            return false;
        }
    }
    // All but the last get the two marker bytes, then data, which starts with the length.
    for (std::size_t i = 0; i + 1 < list.sections.size(); ++i) {
        const JpegSection& section = list.sections[i];
        const std::array<std::uint8_t, 2> marker = {0xFF, static_cast<std::uint8_t>(section.marker)};
        if (!sink(marker.data(), marker.size()) || !sink(section.data.data(), section.data.size())) {
            return false;
        }
    }
    // Written bare: the remainder has no marker and runs to the end.
    const JpegSection& rest = list.sections.back();
    return sink(rest.data.data(), rest.data.size());
}

bool canOpenForWriting(const std::string& path)
{
    // Without O_CREAT a missing file fails to open, so false covers both missing and unwritable
    // files; O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

namespace {

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t count)
{
    // write may store fewer bytes than asked, so the loop resumes where it stopped; EINTR is
    // retried.
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Writes the list into the open, new file `fd` with the original's permission bits and
// its modification time as both file times.
Status writeReplacement(const SectionList& list, int fd, const std::string& path, const struct stat& original)
{
    if (!writeJpegSections(list,
                           [fd](const std::uint8_t* bytes, std::size_t count) { return writeAll(fd, bytes, count); })) {
        return Status::Failure("Could not write '" + path + "': " + std::strerror(errno));
    }
    // 07777 keeps the permission, set-id and sticky bits and drops st_mode's file-type bits.
    if (::fchmod(fd, original.st_mode & 07777) != 0) {
        return Status::Failure("Could not set the permissions of '" + path + "': " + std::strerror(errno));
    }
    // Index 0 is the access time and 1 the modification time; both take the old modification time.
    const struct timespec times[2] = {original.st_mtim, original.st_mtim};
    if (::futimens(fd, times) != 0) {
        return Status::Failure("Could not set the file time of '" + path + "': " + std::strerror(errno));
    }
    return {};
}

}  // namespace

Status rewriteInPlace(const SectionList& list, const std::string& path)
{
    if (!list.haveAll) return Status::Failure("Incomplete jpeg section list for '" + path + "'");
    struct stat original {};
    // Taken first, so the mode and time to restore are known before anything is written.
    if (::stat(path.c_str(), &original) != 0) {
        return Status::Failure("Could not read the status of '" + path + "': " + std::strerror(errno));
    }
    // The new contents go to a fresh file beside the picture, which then replaces it in
    // one step: the picture is never missing, and no other file is touched.
    PendingFile replacement(path);
    const Result<int> created = replacement.Create();
    if (!created) return created.status();
    const int fd = created.value();
    Status written = writeReplacement(list, fd, path, original);
    // Close can report a delayed write error, so it is checked; it replaces the status only when
    // writing had succeeded, keeping the first error.
    if (::close(fd) != 0 && written) {
        written = Status::Failure("Could not write '" + path + "': " + std::strerror(errno));
    }
    // Returning here skips Commit, so the picture is not replaced.
    if (!written) return written;
    // Commit flushes the file to the disk before it takes the picture's place.
    return replacement.Commit();
}

}  // namespace tiltor::imaging
