// SPDX-License-Identifier: GPL-3.0-or-later
#include "exif_builder.h"

#include <fstream>
#include <iterator>

namespace tiltor::imaging::testing {

namespace {

std::size_t wordSize(std::uint16_t format)
{
    switch (format) {
        case kShort:
        case kSShort:
            return 2;
        case kByte:
        case kSByte:
        case kAscii:
        case kUndefined:
            return 1;
        default:
            return 4;
    }
}

// Writes a TIFF stream in one byte order: an 8-byte header, then the first IFD. Sub-IFDs, next
// IFDs and long values are appended after each entry table, and their offsets are patched into
// fields reserved earlier.
class TiffWriter {
public:
    explicit TiffWriter(bool motorola) : motorola_(motorola) {}

    Bytes build(const Ifd& first)
    {
        // The byte-order mark comes first, then 42 and the offset 8 of the first IFD, which
        // writeIfd places right after the header.
        out_ = motorola_ ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
        append(42, 2);
        append(8, 4);
        writeIfd(first);
        return out_;
    }

private:
    // Overwrites size bytes at pos, most significant byte first for Motorola and least significant
    // first otherwise. The bytes must already exist in out_.
    void put(std::size_t pos, std::uint32_t value, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t shift = motorola_ ? 8 * (size - 1 - i) : 8 * i;
            out_[pos + i] = static_cast<std::uint8_t>(value >> shift);
        }
    }
    void append(std::uint32_t value, std::size_t size)
    {
        out_.resize(out_.size() + size);
        put(out_.size() - size, value, size);
    }
    Bytes encode(const IfdEntry& entry)
    {
        // Raw bytes are returned as given, in the order they were supplied.
        if (!entry.raw.empty()) {
            return entry.raw;
        }
        const std::size_t size = wordSize(entry.format);
        // Swapping in an empty buffer lets append encode the words in the writer's byte order.
        // Swapping back restores out_ and leaves the encoded words in saved.
        Bytes saved;
        std::swap(saved, out_);
        for (const std::uint32_t word : entry.words) {
            append(word, size);
        }
        std::swap(saved, out_);
        return saved;
    }

    std::uint32_t writeIfd(const Ifd& ifd)
    {
        // Each IFD starts at an even offset, so one zero byte is added after odd-length data.
        if (out_.size() % 2 != 0) {
            out_.push_back(0);
        }
        const std::size_t pos = out_.size();
        const std::size_t count = ifd.entries.size();
        // The count, the 12-byte entries and the 4-byte link are reserved as zeros, so later data
        // goes after the table and the link stays 0 when there is no next IFD.
        out_.resize(pos + 2 + 12 * count + 4);
        // countOverride lets a test store a count that does not match the real number of entries.
        put(pos, ifd.countOverride.value_or(static_cast<std::uint16_t>(count)), 2);
        for (std::size_t i = 0; i < count; ++i) {
            const IfdEntry& entry = ifd.entries[i];
            const std::size_t at = pos + 2 + 12 * i;
            put(at, entry.tag, 2);
            put(at + 2, entry.format, 2);
            put(at + 4, entry.count, 4);
            // A fixed field wins over a child IFD, which wins over encoded values. The positions
            // are indexes, so they stay valid while the nested writeIfd grows out_.
            if (entry.field) {
                put(at + 8, *entry.field, 4);
            } else if (entry.child) {
                put(at + 8, writeIfd(*entry.child), 4);
            } else {
                const Bytes value = encode(entry);
                // Values of up to 4 bytes sit left-justified in the field with zeros after them.
                // Longer ones are appended at an even offset, and the field holds that offset.
                if (value.size() <= 4) {
                    std::copy(value.begin(), value.end(), out_.begin() + static_cast<std::ptrdiff_t>(at + 8));
                } else {
                    if (out_.size() % 2 != 0) {
                        out_.push_back(0);
                    }
                    put(at + 8, static_cast<std::uint32_t>(out_.size()), 4);
                    out_.insert(out_.end(), value.begin(), value.end());
                }
            }
        }
        const std::size_t link = pos + 2 + 12 * count;
        // A fixed next offset wins over writing a next IFD.
        if (ifd.nextOffset) {
            put(link, *ifd.nextOffset, 4);
        } else if (ifd.next) {
            put(link, writeIfd(*ifd.next), 4);
        }
        return static_cast<std::uint32_t>(pos);
    }

    bool motorola_;
    Bytes out_;
};

}  // namespace

Ifd& Ifd::ascii(std::uint16_t tag, const std::string& text)
{
    // The terminating NUL is part of the value, so "ab" gets a count of 3.
    Bytes value(text.begin(), text.end());
    value.push_back(0);
    return bytes(tag, kAscii, value);
}

Ifd& Ifd::bytes(std::uint16_t tag, std::uint16_t format, const Bytes& value)
{
    IfdEntry entry;
    entry.tag = tag;
    entry.format = format;
    entry.count = static_cast<std::uint32_t>(value.size());
    entry.raw = value;
    entries.push_back(std::move(entry));
    return *this;
}

Ifd& Ifd::number(std::uint16_t tag, std::uint16_t format, std::vector<std::uint32_t> values)
{
    IfdEntry entry;
    entry.tag = tag;
    entry.format = format;
    const bool rational = format == kRational || format == kSRational;
    // Rational values come in pairs of words, so {1, 2, 3, 4} as kRational gives a count of 2.
    entry.count = static_cast<std::uint32_t>(rational ? values.size() / 2 : values.size());
    entry.words = std::move(values);
    entries.push_back(std::move(entry));
    return *this;
}

Ifd& Ifd::sub(std::uint16_t tag, std::shared_ptr<Ifd> child)
{
    IfdEntry entry;
    entry.tag = tag;
    // A sub-IFD entry is one LONG, whose value becomes the child's offset when the tree is
    // written.
    entry.format = kLong;
    entry.count = 1;
    entry.child = std::move(child);
    entries.push_back(std::move(entry));
    return *this;
}

Ifd& Ifd::rawEntry(std::uint16_t tag, std::uint16_t format, std::uint32_t count, std::uint32_t field)
{
    IfdEntry entry;
    entry.tag = tag;
    entry.format = format;
    entry.count = count;
    // The field goes into the entry verbatim, with no value data written for it, so tests can
    // point it anywhere.
    entry.field = field;
    entries.push_back(std::move(entry));
    return *this;
}

std::shared_ptr<Ifd> makeIfd()
{
    return std::make_shared<Ifd>();
}

Bytes buildTiff(const Ifd& first, bool motorola)
{
    return TiffWriter(motorola).build(first);
}

Bytes exifPayload(const Ifd& first, bool motorola)
{
    // The six-byte "Exif\0\0" header comes first, then the TIFF stream.
    Bytes payload = {'E', 'x', 'i', 'f', 0, 0};
    const Bytes tiff = buildTiff(first, motorola);
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    return payload;
}

Bytes buildJpeg(const std::vector<Segment>& segments, int frameMarker, int components, int width, int height)
{
    Bytes out = {0xFF, 0xD8};
    // Each segment gets a marker, then a two-byte big-endian length that counts those two length
    // bytes as well as the payload.
    const auto add = [&out](int marker, const Bytes& payload) {
        const std::size_t length = payload.size() + 2;
        out.insert(out.end(), {0xFF, static_cast<std::uint8_t>(marker), static_cast<std::uint8_t>(length >> 8),
                               static_cast<std::uint8_t>(length)});
        out.insert(out.end(), payload.begin(), payload.end());
    };
    for (const Segment& segment : segments) {
        add(segment.marker, segment.payload);
    }
    // The frame header is precision 8, then height and width, then each component numbered from 1
    // with sampling 0x11 and table 0.
    Bytes frame = {8,
                   static_cast<std::uint8_t>(height >> 8),
                   static_cast<std::uint8_t>(height),
                   static_cast<std::uint8_t>(width >> 8),
                   static_cast<std::uint8_t>(width),
                   static_cast<std::uint8_t>(components)};
    for (int c = 0; c < components; ++c) {
        frame.insert(frame.end(), {static_cast<std::uint8_t>(c + 1), 0x11, 0});
    }
    add(frameMarker, frame);
    Bytes scan = {static_cast<std::uint8_t>(components)};
    for (int c = 0; c < components; ++c) {
        scan.insert(scan.end(), {static_cast<std::uint8_t>(c + 1), 0});
    }
    // The scan header ends with spectral selection 0 to 63 and approximation 0.
    scan.insert(scan.end(), {0, 63, 0});
    add(0xDA, scan);
    // The entropy data holds a stuffed 0xFF 0x00, which must not be read as a marker, before the
    // closing 0xFF 0xD9.
    out.insert(out.end(), {0x12, 0x34, 0xFF, 0x00, 0x56, 0x78, 0xFF, 0xD9});
    return out;
}

Bytes comPayload(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes jfifPayload()
{
    return {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 72, 0, 72, 0, 0};
}

// The file is truncated first, and the result is the stream state after the write.
bool writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

Bytes readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file. A file that cannot be opened gives an empty result.
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace tiltor::imaging::testing
