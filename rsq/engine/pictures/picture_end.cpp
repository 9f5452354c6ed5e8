#include "rsq/engine/pictures/picture_end.h"

#include "rsq/engine/common/byte_order.h"
#include "rsq/engine/pictures/jpeg_structure.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <vector>

#include <zlib.h>

namespace recovery {

namespace {

class JpegEndFinder final : public PictureEndFinder {
public:
    WalkStatus feed(std::span<const std::uint8_t> bytes) override { return walker_.feed(bytes); }
    WalkStatus status() const override { return walker_.status(); }
    std::uint64_t end() const override { return walker_.end(); }
    std::uint64_t brokenFrom() const override { return walker_.brokenFrom(); }
    bool inCompressedData() const override { return walker_.inScanData(); }
    bool insidePart() const override { return walker_.inSegment(); }

private:
    JpegWalker walker_;
};

// A format made of fields of known size and runs of bytes whose length the
// fields give. The walker either gathers the next few bytes (a header, a length
// field) or passes over a run; when either is complete, step() reads what was
// gathered and says what comes next.
class BlockWalker : public PictureEndFinder {
public:
    WalkStatus feed(std::span<const std::uint8_t> bytes) override
    {
        std::size_t i = 0;
        const std::size_t n = bytes.size();
        while (status_ == WalkStatus::Walking) {
            if (skipping_) {
                if (left_ == 0) {
                    skipping_ = false;
                    step();
                    continue;
                }
                if (i == n) break;
                std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left_, n - i));
                passed(bytes.subspan(i, take));
                i += take;
                offset_ += take;
                left_ -= take;
                continue;
            }
            if (have_ == want_) {
                step();
                continue;
            }
            if (i == n) break;
            std::size_t take = std::min(want_ - have_, n - i);
            std::memcpy(field_.data() + have_, bytes.data() + i, take);
            have_ += take;
            i += take;
            offset_ += take;
        }
        return status_;
    }
    WalkStatus status() const override { return status_; }
    std::uint64_t end() const override { return end_; }

protected:
    void gather(std::size_t n)
    {
        want_ = n;
        have_ = 0;
    }
    void pass(std::uint64_t n)
    {
        skipping_ = true;
        left_ = n;
    }
    void finish()
    {
        status_ = WalkStatus::Ended;
        end_ = offset_;
    }
    void fail() { status_ = WalkStatus::Malformed; }
    const std::uint8_t* field() const { return field_.data(); }
    // Acts on the gathered field or the end of a run.
    virtual void step() = 0;
    // The bytes of a run as they pass.
    virtual void passed(std::span<const std::uint8_t>) {}

private:
    WalkStatus status_ = WalkStatus::Walking;
    std::array<std::uint8_t, 16> field_{};
    std::size_t want_ = 0, have_ = 0;
    bool skipping_ = false;
    std::uint64_t left_ = 0;
    std::uint64_t offset_ = 0;
    std::uint64_t end_ = 0;
};

// PNG: the eight-byte signature, then chunks (length, type, data, CRC over type
// and data) up to IEND. A chunk whose CRC does not match breaks the walk.
class PngEndFinder final : public BlockWalker {
public:
    PngEndFinder() { gather(8); }

private:
    enum class Part { Signature, Head, Data, Crc };

    void step() override
    {
        static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        switch (part_) {
            case Part::Signature:
                if (std::memcmp(field(), kSignature, 8) != 0) return fail();
                part_ = Part::Head;
                gather(8);
                return;
            case Part::Head: {
                std::uint32_t length = Be32(field());
                if (length > 0x7FFFFFFFu) return fail();
                for (std::size_t k = 4; k < 8; ++k) {
                    std::uint8_t c = field()[k];
                    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return fail();
                }
                last_ = std::memcmp(field() + 4, "IEND", 4) == 0;
                crc_ = ::crc32(0L, field() + 4, 4);
                part_ = Part::Data;
                pass(length);
                return;
            }
            case Part::Data:
                part_ = Part::Crc;
                gather(4);
                return;
            case Part::Crc:
                if (Be32(field()) != static_cast<std::uint32_t>(crc_)) return fail();
                if (last_) return finish();
                part_ = Part::Head;
                gather(8);
                return;
        }
    }
    void passed(std::span<const std::uint8_t> bytes) override
    {
        crc_ = ::crc32(crc_, bytes.data(), static_cast<uInt>(bytes.size()));
    }

    Part part_ = Part::Signature;
    uLong crc_ = 0;
    bool last_ = false;
};

// GIF: header and logical screen descriptor, the global colour table, then
// extension blocks and images (descriptor, local colour table, code size),
// each followed by data sub-blocks up to an empty one, until the trailer 3B.
class GifEndFinder final : public BlockWalker {
public:
    GifEndFinder() { gather(13); }

private:
    enum class Part { Screen, Table, Block, Label, ImageDescriptor, CodeSize, SubBlockSize, SubBlockData };

    static std::uint64_t colourTableBytes(std::uint8_t packed)
    {
        return (packed & 0x80) ? 3ull << ((packed & 7) + 1) : 0;
    }

    void step() override
    {
        const std::uint8_t* f = field();
        switch (part_) {
            case Part::Screen:
                if (std::memcmp(f, "GIF87a", 6) != 0 && std::memcmp(f, "GIF89a", 6) != 0) return fail();
                part_ = Part::Table;
                pass(colourTableBytes(f[10]));
                return;
            case Part::Table:
                part_ = Part::Block;
                gather(1);
                return;
            case Part::Block:
                if (f[0] == 0x3B) return finish();
                if (f[0] == 0x21) {
                    part_ = Part::Label;
                    gather(1);
                } else if (f[0] == 0x2C) {
                    part_ = Part::ImageDescriptor;
                    gather(9);
                } else {
                    fail();
                }
                return;
            case Part::Label:
                part_ = Part::SubBlockSize;
                gather(1);
                return;
            case Part::ImageDescriptor:
                part_ = Part::CodeSize;
                pass(colourTableBytes(f[8]));
                return;
            case Part::CodeSize:
                if (codeSizeRead_) {
                    codeSizeRead_ = false;
                    if (f[0] < 1 || f[0] > 12) return fail();
                    part_ = Part::SubBlockSize;
                } else {
                    codeSizeRead_ = true;  // the colour table has passed: the code size follows
                }
                gather(1);
                return;
            case Part::SubBlockSize:
                if (f[0] == 0) {
                    part_ = Part::Block;
                    gather(1);
                } else {
                    part_ = Part::SubBlockData;
                    pass(f[0]);
                }
                return;
            case Part::SubBlockData:
                part_ = Part::SubBlockSize;
                gather(1);
                return;
        }
    }

    Part part_ = Part::Screen;
    bool codeSizeRead_ = false;
};

// TIFF (Intel or Motorola byte order): the picture ends at the furthest byte of
// any of its directories, their values, and the strips, tiles and JPEG blocks
// they point to. Directories may lie anywhere, also after the image data, so the
// finder keeps the bytes seen (up to the size limit, and never more than
// kKeptBytes) until every directory has been read, then only counts bytes up to
// the end. A directory beyond what it may keep leaves the end unknown.
class TiffEndFinder final : public PictureEndFinder {
public:
    explicit TiffEndFinder(std::uint64_t maxBytes)
        : maxBytes_(maxBytes), keepBytes_(std::min<std::uint64_t>(maxBytes, kKeptBytes))
    {
    }

    WalkStatus feed(std::span<const std::uint8_t> bytes) override
    {
        if (status_ != WalkStatus::Walking) return status_;
        const std::uint64_t before = consumed_;
        consumed_ += bytes.size();
        if (!endKnown_) {
            std::uint64_t room = keepBytes_ > kept_.size() ? keepBytes_ - kept_.size() : 0;
            std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(room, bytes.size()));
            kept_.insert(kept_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
            if (kept_.size() >= need_) walk();
            if (status_ != WalkStatus::Walking) return status_;
            if (endKnown_) {
                std::vector<std::uint8_t>().swap(kept_);
                // The structure always reaches into the bytes that completed it.
                if (end_ <= before) status_ = WalkStatus::Malformed;
            }
        }
        if (endKnown_ && status_ == WalkStatus::Walking && consumed_ >= end_) status_ = WalkStatus::Ended;
        return status_;
    }
    WalkStatus status() const override { return status_; }
    std::uint64_t end() const override { return end_; }
    bool insidePart() const override { return status_ == WalkStatus::Walking && endKnown_ && consumed_ < end_; }

private:
    enum class Read { Ok, Missing, Bad };

    // Bytes [pos, pos + len) are at hand; otherwise remembers how far the walk
    // must wait, or that they lie beyond the size limit.
    Read have(std::uint64_t pos, std::uint64_t len)
    {
        if (pos + len <= kept_.size()) return Read::Ok;
        if (pos + len > keepBytes_) return Read::Bad;
        need_ = pos + len;
        return Read::Missing;
    }
    std::uint32_t u16(std::uint64_t at) const
    {
        const std::uint8_t* p = kept_.data() + at;
        return motorola_ ? Be16(p) : Le16(p);
    }
    std::uint32_t u32(std::uint64_t at) const
    {
        const std::uint8_t* p = kept_.data() + at;
        return motorola_ ? Be32(p) : Le32(p);
    }
    static std::uint64_t typeBytes(std::uint32_t type)
    {
        switch (type) {
            case 1:
            case 2:
            case 6:
            case 7:
                return 1;
            case 3:
            case 8:
                return 2;
            case 4:
            case 9:
            case 11:
            case 13:
                return 4;
            case 5:
            case 10:
            case 12:
                return 8;
            default:
                return 0;  // unknown types are passed over, as readers must
        }
    }

    struct Entry {
        std::uint32_t type = 0;
        std::uint64_t count = 0;
        std::uint64_t pos = 0;  // where the values lie
    };

    // The i-th value of an entry of SHORT, LONG or IFD type.
    Read value(const Entry& e, std::uint64_t i, std::uint64_t& out)
    {
        std::uint64_t size = typeBytes(e.type);
        if (e.type != 3 && e.type != 4 && e.type != 13) return Read::Bad;
        if (Read r = have(e.pos + i * size, size); r != Read::Ok) return r;
        out = size == 2 ? u16(e.pos + i * size) : u32(e.pos + i * size);
        return Read::Ok;
    }

    // Goes on with the directories from where the last call had to wait; settles
    // the end, or waits for more bytes. Each directory is read once, when all
    // the bytes it needs are at hand, so the walk costs as much as the picture's
    // size however many directories it chains.
    void walk()
    {
        Read r = walkOn();
        if (r == Read::Bad)
            status_ = WalkStatus::Malformed;
        else if (r == Read::Ok)
            endKnown_ = true;
    }

    Read walkOn()
    {
        if (!headerRead_) {
            if (Read r = readHeader(); r != Read::Ok) return r;
            headerRead_ = true;
        }
        while (!pending_.empty()) {
            const std::uint64_t at = pending_.back();
            if (at == 0 || seen_.count(at) != 0) {
                pending_.pop_back();
                continue;
            }
            if (at < 8 || seen_.size() >= kMaxDirectories) return Read::Bad;
            std::vector<std::uint64_t> further;
            if (Read r = readDirectory(at, further); r != Read::Ok) return r;
            pending_.pop_back();
            seen_.insert(at);
            pending_.insert(pending_.end(), further.begin(), further.end());
        }
        // Panasonic's raw data is found by an offset alone; unless strips of
        // known length reach past it, its end is not known.
        if (rawDataAt_ != 0 && rawDataAt_ >= furthest_) return Read::Bad;
        end_ = furthest_;
        return Read::Ok;
    }

    Read readHeader()
    {
        if (Read r = have(0, 8); r != Read::Ok) return r;
        if (kept_[0] == 'I' && kept_[1] == 'I')
            motorola_ = false;
        else if (kept_[0] == 'M' && kept_[1] == 'M')
            motorola_ = true;
        else
            return Read::Bad;
        // TIFF's own 42, and the raw types built on TIFF that put their own
        // mark there: Olympus ("RO", "RS") and Panasonic (0x55).
        mark_ = u16(2);
        if (mark_ != 42 && mark_ != kOlympusMark && mark_ != kOlympusOtherMark && mark_ != kPanasonicMark)
            return Read::Bad;
        pending_.assign(1, u32(4));
        if (pending_.front() < 8) return Read::Bad;
        return Read::Ok;
    }

    // Tags whose values the walk reads: strips, tiles, JPEG blocks, further
    // directories (sub-images, Exif, GPS, interoperability) and Panasonic's raw data.
    bool valuesRead(std::uint32_t tag, std::uint32_t type) const
    {
        switch (tag) {
            case 273:
            case 279:
            case 324:
            case 325:
            case 513:
            case 514:
            case 330:
            case 34665:
            case 34853:
            case 40965:
                return true;
            default:
                return type == 13 || (mark_ == kPanasonicMark && tag == kPanasonicRawDataOffset);
        }
    }

    Entry entryAt(std::uint64_t e) const
    {
        Entry entry{u16(e + 2), u32(e + 4), e + 8};
        if (typeBytes(entry.type) * entry.count > 4) entry.pos = u32(e + 8);
        return entry;
    }

    // Reads the directory at 'at' once every byte it needs is at hand; the
    // directories it points to go to further.
    Read readDirectory(std::uint64_t at, std::vector<std::uint64_t>& further)
    {
        if (Read r = have(at, 2); r != Read::Ok) return r;
        const std::uint64_t entries = u16(at);
        if (entries == 0) return Read::Bad;
        const std::uint64_t dirEnd = at + 2 + 12 * entries + 4;
        if (Read r = have(at, dirEnd - at); r != Read::Ok) return r;
        // First everything the directory's values need, so that it is read in one go.
        std::uint64_t needed = dirEnd;
        for (std::uint64_t k = 0; k < entries; ++k) {
            const std::uint64_t e = at + 2 + 12 * k;
            Entry entry = entryAt(e);
            std::uint64_t size = typeBytes(entry.type) * entry.count;
            if (size > 4 && entry.pos + size > maxBytes_) return Read::Bad;
            if (valuesRead(u16(e), entry.type)) needed = std::max(needed, entry.pos + size);
        }
        if (Read r = have(0, needed); r != Read::Ok) return r;

        std::uint64_t furthest = std::max(furthest_, dirEnd);
        Entry stripOffsets, stripCounts, tileOffsets, tileCounts, jpegOffset, jpegLength;
        for (std::uint64_t k = 0; k < entries; ++k) {
            const std::uint64_t e = at + 2 + 12 * k;
            const std::uint32_t tag = u16(e);
            Entry entry = entryAt(e);
            std::uint64_t size = typeBytes(entry.type) * entry.count;
            if (size > 4) furthest = std::max(furthest, entry.pos + size);
            if (mark_ == kPanasonicMark && tag == kPanasonicRawDataOffset) {
                std::uint64_t where = 0;
                if (Read rv = value(entry, 0, where); rv != Read::Ok) return rv;
                rawDataAt_ = std::max(rawDataAt_, where);
            }
            switch (tag) {
                case 273:
                    stripOffsets = entry;
                    break;
                case 279:
                    stripCounts = entry;
                    break;
                case 324:
                    tileOffsets = entry;
                    break;
                case 325:
                    tileCounts = entry;
                    break;
                case 513:
                    jpegOffset = entry;
                    break;
                case 514:
                    jpegLength = entry;
                    break;
                default:
                    break;
            }
            if (tag == 330 || tag == 34665 || tag == 34853 || tag == 40965 || entry.type == 13) {
                if (entry.count > kMaxDirectories) return Read::Bad;
                for (std::uint64_t v = 0; v < entry.count; ++v) {
                    std::uint64_t next = 0;
                    if (Read rv = value(entry, v, next); rv != Read::Ok) return rv;
                    further.push_back(next);
                }
            }
        }
        for (auto [offsets, counts] :
             {std::pair{stripOffsets, stripCounts}, {tileOffsets, tileCounts}, {jpegOffset, jpegLength}}) {
            if (offsets.count == 0) continue;
            if (counts.count < offsets.count) return Read::Bad;
            for (std::uint64_t v = 0; v < offsets.count; ++v) {
                std::uint64_t where = 0, bytes = 0;
                if (Read rv = value(offsets, v, where); rv != Read::Ok) return rv;
                if (Read rv = value(counts, v, bytes); rv != Read::Ok) return rv;
                if (bytes == 0) continue;
                if (where + bytes > maxBytes_) return Read::Bad;
                furthest = std::max(furthest, where + bytes);
            }
        }
        further.push_back(u32(dirEnd - 4));
        furthest_ = furthest;
        return Read::Ok;
    }

    static constexpr std::uint32_t kOlympusMark = 0x4F52;       // "RO" read in the file's byte order
    static constexpr std::uint32_t kOlympusOtherMark = 0x5352;  // "RS"
    static constexpr std::uint32_t kPanasonicMark = 0x55;
    static constexpr std::uint32_t kPanasonicRawDataOffset = 0x118;

    static constexpr std::size_t kMaxDirectories = 4096;
    static constexpr std::uint64_t kKeptBytes = 64ull << 20;
    WalkStatus status_ = WalkStatus::Walking;
    std::uint64_t maxBytes_;
    std::uint64_t keepBytes_;
    std::vector<std::uint8_t> kept_;
    std::uint64_t need_ = 8;
    std::uint64_t consumed_ = 0;
    std::uint64_t end_ = 0;
    bool endKnown_ = false;
    bool motorola_ = false;
    // Where the walk of the directories stands between calls.
    bool headerRead_ = false;
    std::uint32_t mark_ = 0;
    std::vector<std::uint64_t> pending_;  // directories still to read, the next on top
    std::set<std::uint64_t> seen_;        // directories read
    std::uint64_t furthest_ = 8;          // the furthest byte they reach so far
    std::uint64_t rawDataAt_ = 0;         // Panasonic's raw data, found by an offset alone
};

// Fujifilm RAF: a big-endian header whose directory gives offset and length of
// the preview JPEG, of the raw data's description and of the raw data itself;
// the picture ends with the furthest of the three.
class RafEndFinder final : public PictureEndFinder {
public:
    explicit RafEndFinder(std::uint64_t maxBytes) : maxBytes_(maxBytes) {}

    WalkStatus feed(std::span<const std::uint8_t> bytes) override
    {
        if (status_ != WalkStatus::Walking) return status_;
        const std::uint64_t before = consumed_;
        consumed_ += bytes.size();
        if (end_ == 0) {
            std::size_t take = std::min(kHeaderBytes - header_.size(), bytes.size());
            header_.insert(header_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
            if (header_.size() < kHeaderBytes) return status_;
            end_ = headerEnd();
            // The parts always lie after the header, so past the bytes that completed it.
            if (end_ == 0 || end_ <= before) return status_ = WalkStatus::Malformed;
        }
        if (consumed_ >= end_) status_ = WalkStatus::Ended;
        return status_;
    }
    WalkStatus status() const override { return status_; }
    std::uint64_t end() const override { return end_; }
    bool insidePart() const override { return status_ == WalkStatus::Walking && end_ != 0 && consumed_ < end_; }

private:
    static constexpr std::size_t kHeaderBytes = 108;
    static constexpr std::size_t kPartsAt = 84;  // three (offset, length) pairs

    std::uint64_t big32(std::size_t at) const { return Be32(header_.data() + at); }
    std::uint64_t headerEnd() const
    {
        if (std::memcmp(header_.data(), "FUJIFILMCCD-RAW", 15) != 0) return 0;
        std::uint64_t furthest = 0;
        for (std::size_t part = 0; part < 3; ++part) {
            std::uint64_t offset = big32(kPartsAt + 8 * part), length = big32(kPartsAt + 8 * part + 4);
            if (length == 0) continue;
            if (offset < kHeaderBytes || offset + length > maxBytes_) return 0;
            furthest = std::max(furthest, offset + length);
        }
        return furthest;
    }

    WalkStatus status_ = WalkStatus::Walking;
    std::uint64_t maxBytes_;
    std::vector<std::uint8_t> header_;
    std::uint64_t consumed_ = 0;
    std::uint64_t end_ = 0;
};

bool Begins(std::span<const std::uint8_t> head, std::initializer_list<std::uint8_t> bytes)
{
    return head.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), head.begin());
}

}  // namespace

std::unique_ptr<PictureEndFinder> MakePictureEndFinder(std::span<const std::uint8_t> head, std::uint64_t maxBytes)
{
    if (Begins(head, {0xFF, 0xD8})) return std::make_unique<JpegEndFinder>();
    if (Begins(head, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return std::make_unique<PngEndFinder>();
    if (Begins(head, {'G', 'I', 'F', '8'})) return std::make_unique<GifEndFinder>();
    if (Begins(head, {'I', 'I', 0x2A, 0x00}) || Begins(head, {'M', 'M', 0x00, 0x2A}) ||
        Begins(head, {'I', 'I', 'R', 'O'}) || Begins(head, {'M', 'M', 'O', 'R'}) ||
        Begins(head, {'I', 'I', 'R', 'S'}) || Begins(head, {'I', 'I', 'U', 0x00}))
        return std::make_unique<TiffEndFinder>(maxBytes);
    if (Begins(head, {'F', 'U', 'J', 'I', 'F', 'I', 'L', 'M', 'C', 'C', 'D', '-', 'R', 'A', 'W'}))
        return std::make_unique<RafEndFinder>(maxBytes);
    return nullptr;
}

std::uint64_t FindPictureEnd(std::span<const std::uint8_t> bytes, std::uint64_t maxBytes)
{
    auto finder = MakePictureEndFinder(bytes, std::min<std::uint64_t>(maxBytes, bytes.size()));
    if (!finder || finder->feed(bytes) != WalkStatus::Ended) return 0;
    return finder->end();
}

}  // namespace recovery
