// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The marker segments of a JPEG file: reading them into a list, writing a list back
// as a file, and replacing a file in place through a ".t" backup.

#include "tiltor/engine/common/status.h"
#include "tiltor/imaging/metadata/diagnostics.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tiltor::imaging {

inline constexpr int kMarkerSof0 = 0xC0;
inline constexpr int kMarkerSos = 0xDA;
inline constexpr int kMarkerEoi = 0xD9;
inline constexpr int kMarkerApp0 = 0xE0;
inline constexpr int kMarkerApp1 = 0xE1;
inline constexpr int kMarkerApp2 = 0xE2;
inline constexpr int kMarkerCom = 0xFE;
// Pseudo-marker for everything after the start-of-scan segment (entropy-coded
// data and whatever follows it, up to the end of the file).
inline constexpr int kMarkerRemainder = 0x123;

// One marker segment. `data` starts with the two big-endian length bytes (the
// marker bytes are not stored); for the remainder it is the raw bytes.
struct JpegSection {
    int marker = 0;
    std::vector<std::uint8_t> data;

    int size() const { return static_cast<int>(data.size()); }
};

// The segments of one file in file order (`sectionList`). `haveAll` is set once the
// remainder has been read, so the list can be written back as a complete file.
struct SectionList {
    static constexpr std::size_t kMaxSections = 100;

    std::vector<JpegSection> sections;
    bool haveAll = false;
};

// Read mode bits: metadata keeps and parses EXIF and comment segments; image keeps
// everything after the start-of-scan segment.
enum ReadMode : unsigned {
    kReadMetadata = 1,
    kReadImage = 2,
    kReadAll = kReadMetadata | kReadImage,
};

// Start-of-frame markers: 0xC0..0xCF except the table markers 0xC4, 0xC8, 0xCC.
bool isFrameMarker(int marker);
// An APP1 segment whose payload starts with "Exif".
bool isExifSegment(const JpegSection& section);

// Sequential bytes of one file or buffer.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The next byte, or -1 at the end.
    virtual int get() = 0;
    // Reads up to `count` bytes; returns how many were read.
    virtual std::size_t read(std::uint8_t* out, std::size_t count) = 0;
    // Appends every remaining byte to `out`; false when they cannot be held.
    virtual bool readRest(std::vector<std::uint8_t>& out) = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    int get() override;
    std::size_t read(std::uint8_t* out, std::size_t count) override;
    bool readRest(std::vector<std::uint8_t>& out) override;

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// Appends the segments of a JPEG stream to `list` (which may already hold the
// metadata segments of another file). On failure the list is cleared and false
// returned; the reason has been reported.
bool readJpegSections(ByteSource& source, unsigned mode, SectionList& list, Diagnostics& diagnostics);
bool readJpegSections(const std::string& path, unsigned mode, SectionList& list, Diagnostics& diagnostics);

// Keeps the first EXIF segment and the first comment segment, in this order.
void keepOnlyMetadata(SectionList& list);

// Receives written bytes; returns false when they could not be stored.
using ByteSink = std::function<bool(const std::uint8_t* bytes, std::size_t count)>;

// Writes the list as a JPEG stream: start-of-image, a JFIF segment when the first
// segment is neither APP0 nor APP1, the segments, then the remainder. Requires
// `haveAll`.
bool writeJpegSections(const SectionList& list, const ByteSink& sink);

// True when the file exists and can be opened for writing (it is not changed).
bool canOpenForWriting(const std::string& path);

// Replaces the file at `path` with the list, keeping its permission bits and giving
// it the old modification time as access and modification time. The list is written
// to a new file beside it that is renamed over the original once complete; if anything
// fails the original is left as it was.
Status rewriteInPlace(const SectionList& list, const std::string& path);

}  // namespace tiltor::imaging
