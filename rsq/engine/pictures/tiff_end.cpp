// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/pictures/tiff_end.h"

#include "rsq/engine/common/byte_order.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace recovery {
namespace {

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
    bool placesDataAt(std::uint64_t offset) const override { return blocks_.count(offset) != 0; }
    bool inDataRegion() const override
    {
        if (!insidePart()) return false;
        auto after = blocks_.upper_bound(consumed_);
        return after != blocks_.begin() && consumed_ < std::prev(after)->second;
    }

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
        if (Read r = haveValues(at, entries, dirEnd); r != Read::Ok) return r;

        std::uint64_t furthest = std::max(furthest_, dirEnd);
        DataEntries data;
        for (std::uint64_t k = 0; k < entries; ++k)
            if (Read r = readEntry(at + 2 + 12 * k, data, furthest, further); r != Read::Ok) return r;
        for (auto [offsets, counts] : {std::pair{data.stripOffsets, data.stripCounts},
                                       {data.tileOffsets, data.tileCounts},
                                       {data.jpegOffset, data.jpegLength}})
            if (Read r = reachOfData(offsets, counts, furthest); r != Read::Ok) return r;
        further.push_back(u32(dirEnd - 4));
        furthest_ = furthest;
        return Read::Ok;
    }

    // Waits for everything the values of the directory at 'at' need, so that it
    // is read in one go.
    Read haveValues(std::uint64_t at, std::uint64_t entries, std::uint64_t dirEnd)
    {
        std::uint64_t needed = dirEnd;
        for (std::uint64_t k = 0; k < entries; ++k) {
            const std::uint64_t e = at + 2 + 12 * k;
            Entry entry = entryAt(e);
            std::uint64_t size = typeBytes(entry.type) * entry.count;
            if (size > 4 && entry.pos + size > maxBytes_) return Read::Bad;
            if (valuesRead(u16(e), entry.type)) needed = std::max(needed, entry.pos + size);
        }
        return have(0, needed);
    }

    // The entries of one directory that place the picture's data: offsets and
    // byte counts of its strips, tiles and JPEG blocks.
    struct DataEntries {
        Entry stripOffsets, stripCounts, tileOffsets, tileCounts, jpegOffset, jpegLength;
    };

    // The entry at e: how far its values reach, the data it places (to data) and
    // the directories it points to (to further).
    Read readEntry(std::uint64_t e, DataEntries& data, std::uint64_t& furthest, std::vector<std::uint64_t>& further)
    {
        const std::uint32_t tag = u16(e);
        Entry entry = entryAt(e);
        std::uint64_t size = typeBytes(entry.type) * entry.count;
        if (size > 4) furthest = std::max(furthest, entry.pos + size);
        if (mark_ == kPanasonicMark && tag == kPanasonicRawDataOffset) {
            std::uint64_t where = 0;
            if (Read rv = value(entry, 0, where); rv != Read::Ok) return rv;
            rawDataAt_ = std::max(rawDataAt_, where);
        }
        noteDataEntry(tag, entry, data);
        if (tag == 330 || tag == 34665 || tag == 34853 || tag == 40965 || entry.type == 13) {
            if (entry.count > kMaxDirectories) return Read::Bad;
            for (std::uint64_t v = 0; v < entry.count; ++v) {
                std::uint64_t next = 0;
                if (Read rv = value(entry, v, next); rv != Read::Ok) return rv;
                further.push_back(next);
            }
        }
        return Read::Ok;
    }

    static void noteDataEntry(std::uint32_t tag, const Entry& entry, DataEntries& data)
    {
        switch (tag) {
            case 273:
                data.stripOffsets = entry;
                break;
            case 279:
                data.stripCounts = entry;
                break;
            case 324:
                data.tileOffsets = entry;
                break;
            case 325:
                data.tileCounts = entry;
                break;
            case 513:
                data.jpegOffset = entry;
                break;
            case 514:
                data.jpegLength = entry;
                break;
            default:
                break;
        }
    }

    // Takes furthest to the end of the furthest block that offsets and their
    // byte counts place; a block beyond the size limit breaks the picture.
    Read reachOfData(const Entry& offsets, const Entry& counts, std::uint64_t& furthest)
    {
        if (offsets.count == 0) return Read::Ok;
        if (counts.count < offsets.count) return Read::Bad;
        for (std::uint64_t v = 0; v < offsets.count; ++v) {
            std::uint64_t where = 0, bytes = 0;
            if (Read rv = value(offsets, v, where); rv != Read::Ok) return rv;
            if (Read rv = value(counts, v, bytes); rv != Read::Ok) return rv;
            if (bytes == 0) continue;
            if (where + bytes > maxBytes_) return Read::Bad;
            furthest = std::max(furthest, where + bytes);
            if (blocks_.size() < kMostBlocks) blocks_[where] = std::max(blocks_[where], where + bytes);
        }
        return Read::Ok;
    }

    static constexpr std::uint32_t kOlympusMark = 0x4F52;       // "RO" read in the file's byte order
    static constexpr std::uint32_t kOlympusOtherMark = 0x5352;  // "RS"
    static constexpr std::uint32_t kPanasonicMark = 0x55;
    static constexpr std::uint32_t kPanasonicRawDataOffset = 0x118;

    static constexpr std::size_t kMaxDirectories = 4096;
    static constexpr std::size_t kMostBlocks = 1 << 16;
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
    // The data blocks the directories place (the first kMostBlocks), by where
    // they begin, with where they end.
    std::map<std::uint64_t, std::uint64_t> blocks_;
};

}  // namespace

std::unique_ptr<PictureEndFinder> MakeTiffEndFinder(std::uint64_t maxBytes)
{
    return std::make_unique<TiffEndFinder>(maxBytes);
}

}  // namespace recovery
