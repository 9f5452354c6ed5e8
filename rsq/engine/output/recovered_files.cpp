// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/output/recovered_files.h"

#include "rsq/engine/source/drive_info.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recovery {

// No separator goes between the destination and the number, so the base name and the number run
// together; HighestRecoveredNumber looks for exactly this pattern.
std::string RecoveredFileName(const std::string& destination, std::uint64_t n, const std::string& ext)
{
    return destination + std::to_string(n) + "." + ext;
}

std::uint64_t HighestRecoveredNumber(const std::string& destination)
{
    namespace fs = std::filesystem;
    // Entries are compared by name only, so the destination's base name is taken apart from the
    // folder that is listed.
    std::string base = fs::path(destination).filename().string();
    fs::path folder = DestinationFolder(destination);
    std::uint64_t highest = 0;
    std::error_code ec;
    // A folder that cannot be listed, or an error partway through, ends the scan with the highest
    // number found so far, which is 0 when none was found.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // A name no longer than the base, or not starting with it, is skipped; a name equal to the
        // base has no number.
        if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0) continue;
        std::size_t at = base.size(), digits = at;
        std::uint64_t number = 0;
        while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') {
            unsigned digit = static_cast<unsigned>(name[digits] - '0');
            // A number too long to count on from: no room after it either.
            number = number > (UINT64_MAX - digit) / 10 ? UINT64_MAX / 2 : number * 10 + digit;
            ++digits;
        }
        // A number counts only when at least one digit follows the base and a dot comes right
        // after the digits: "card12.jpg" gives 12, while "card12", "card.jpg" and "card12x.jpg"
        // give nothing.
        if (digits > at && digits < name.size() && name[digits] == '.') highest = std::max(highest, number);
    }
    return highest;
}

namespace {

// The longest file name the destinations' file systems commonly allow, in bytes.
constexpr std::size_t kMostNameBytes = 255;
// Room kept for "-" and a number when names collide.
constexpr std::size_t kNumberRoom = 8;
// When more than this many bytes follow the last dot, they stay in the stem and ext is added
// instead.
constexpr std::size_t kMostExtensionBytes = 16;

// The card's name as UTF-8 the destination can hold: '/', backslash, control
// characters (C0, DEL, C1) and bytes that do not form UTF-8 become '_'.
std::string SafeCharacters(const std::string& name)
{
    std::string out;
    const auto* b = reinterpret_cast<const unsigned char*>(name.data());
    const std::size_t n = name.size();
    for (std::size_t i = 0; i < n;) {
        unsigned c = b[i];
        // The lead byte gives the sequence's length; 0x80–0xC1 (continuation bytes and overlong
        // two-byte leads) and 0xF5 or above get 0, which marks them invalid.
        std::size_t length = c < 0x80                 ? 1
                             : c >= 0xC2 && c <= 0xDF ? 2
                             : c >= 0xE0 && c <= 0xEF ? 3
                             : c >= 0xF0 && c <= 0xF4 ? 4
                                                      : 0;
        // A sequence cut short by the end of the name is invalid.
        bool valid = length != 0 && i + length <= n;
        for (std::size_t k = 1; valid && k < length; ++k) valid = (b[i + k] & 0xC0) == 0x80;
        if (valid && length == 3) {
            unsigned second = b[i + 1];
            valid = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0);  // overlong, surrogate
        }
        if (valid && length == 4) {
            unsigned second = b[i + 1];
            // An F0 lead with a second byte below 0x90 is overlong; an F4 lead with 0x90 or above
            // lies past U+10FFFF.
            valid = !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second >= 0x90);
        }
        if (!valid) {
            out += '_';
            // Only the lead byte is replaced and the scan resumes at the next byte, so each stray
            // byte becomes its own '_'.
            ++i;
            continue;
        }
        // C2 followed by 0x80–0x9F encodes U+0080–U+009F, the C1 controls; b[i + 1] exists here
        // because the two-byte sequence passed the checks above.
        bool control = c < 0x20 || c == 0x7F || (c == 0xC2 && b[i + 1] < 0xA0);
        if (control || c == '/' || c == '\\')
            out += '_';
        else
            out.append(name, i, length);
        i += length;
    }
    return out;
}

// Cuts text to at most most bytes without splitting a character.
void CutUtf8(std::string& text, std::size_t most)
{
    if (text.size() <= most) return;
    std::size_t at = most;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    text.resize(at);
}

}  // namespace

std::string OriginalFileName(const std::string& destination, const std::string& cardName, const std::string& ext,
                             std::uint64_t n)
{
    std::string name = SafeCharacters(cardName);
    auto edge = [](char c) { return c == '.' || c == ' '; };
    while (!name.empty() && edge(name.front())) name.erase(name.begin());
    while (!name.empty() && edge(name.back())) name.pop_back();
    // A name of nothing but dots and spaces, after the replacements, gives the empty result.
    if (name.empty()) return {};
    std::string stem = name, extension;
    std::size_t dot = name.rfind('.');
    // A dot starts an extension only when at most 16 bytes follow it and all of them are ASCII
    // letters or digits: "IMG_1234.JPG" keeps ".JPG", while "a.b c" stays whole and gets "." +
    // ext.
    if (dot != std::string::npos && dot > 0 && name.size() - dot - 1 <= kMostExtensionBytes &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        })) {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    } else {
        extension = "." + ext;
    }
    while (!stem.empty() && edge(stem.back())) stem.pop_back();
    std::string base = std::filesystem::path(destination).filename().string() + "_";
    // For destination "/media/rescued/card" with ".JPG": "card_" is 5 bytes, the extension 4 and
    // the number room 8, so fixed is 17 and the stem may keep 238 bytes.
    std::size_t fixed = base.size() + extension.size() + kNumberRoom;
    if (stem.empty() || fixed >= kMostNameBytes) return {};
    CutUtf8(stem, kMostNameBytes - fixed);
    // A stem whose first character is longer than the room left is cut to nothing.
    if (stem.empty()) return {};
    // When n is 0 or 1 no suffix is added; n = 2 gives "-2", within the kNumberRoom bytes kept
    // free.
    return destination + "_" + stem + (n > 1 ? "-" + std::to_string(n) : std::string()) + extension;
}

int RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL, ENOSYS or EOPNOTSUPP mean the kernel or the file system lacks the no-replace flag;
    // any other errno, EEXIST included, is returned as it stands.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    // A file system without that rename: the new name is first taken by an empty
    // file created exclusively, which only then the rename replaces.
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // EEXIST here means the name is taken.
    if (fd < 0) return errno;
    ::close(fd);
    // The rename replaces the placeholder; if it fails, the placeholder is removed so that the
    // name is not left taken by an empty file.
    if (::rename(from.c_str(), to.c_str()) == 0) return 0;
    // errno is saved before unlink can change it.
    int error = errno;
    ::unlink(to.c_str());
    return error;
}

namespace {

// Buffers appends so that sector-sized pieces do not each cost a system call.
class PosixFileWriter final : public RecoveredFileWriter {
public:
    // The Status of the final flush and close is dropped here, so a caller that needs to know
    // whether writing failed calls close() itself.
    ~PosixFileWriter() override { static_cast<void>(close()); }

    Status begin(const std::string& path) override
    {
        // A file still open is flushed and closed first; if that fails, its error is returned and
        // no new file is created.
        if (Status closed = close(); !closed) return closed;
        // Created exclusively: an existing file is never replaced, and a symbolic
        // link planted under the name is never followed.
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0) return fail("Cannot create", path);
        path_ = path;
        written_ = 0;
        buffer_.clear();
        return Status();
    }

    Status append(const std::uint8_t* data, std::size_t len) override
    {
        // Before begin or after close, data is dropped without an error.
        if (fd_ < 0) return Status();
        buffer_.insert(buffer_.end(), data, data + len);
        // Data is held until at least kFlushBytes (1 MiB) has gathered, then written out in one
        // go.
        if (buffer_.size() >= kFlushBytes) return flush();
        return Status();
    }

    bool stillExists() override
    {
        struct stat st {};
        // st_nlink drops to 0 once every name of the open file has been unlinked; the result is
        // also false when no file is open.
        return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_nlink > 0;
    }

    // Counts the bytes still in the buffer as well as those already written.
    std::uint64_t size() const override { return written_ + buffer_.size(); }
    bool isOpen() const override { return fd_ >= 0; }

    Status close() override
    {
        if (fd_ < 0) return Status();
        Status flushed = flush();
        // A flush error wins; a close error is reported only when the flush succeeded.
        if (::close(fd_) != 0 && flushed) flushed = fail("Cannot finish writing", path_);
        // fd_ is reset even after a failure, so a second close does nothing.
        fd_ = -1;
        return flushed;
    }

private:
    static constexpr std::size_t kFlushBytes = 1 << 20;

    Status flush()
    {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            // A write interrupted by a signal is simply retried.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write that returns 0 with bytes still left is reported as a full disk.
                if (n == 0) errno = ENOSPC;
                // The bytes that were written are dropped from the buffer and counted, so size()
                // stays right and a later flush goes on with the rest.
                buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(done));
                written_ += done;
                return fail("Cannot write", path_);
            }
            done += static_cast<std::size_t>(n);
        }
        written_ += done;
        buffer_.clear();
        return Status();
    }

    static Status fail(const char* what, const std::string& path)
    {
        // Reads errno, so it has to be called before anything else can change errno.
        return Status::Failure(std::string(what) + " " + path + ": " + std::strerror(errno));
    }

    int fd_ = -1;
    std::string path_;
    std::uint64_t written_ = 0;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace

std::unique_ptr<RecoveredFileWriter> MakeRecoveredFileWriter()
{
    return std::make_unique<PosixFileWriter>();
}

}  // namespace recovery
