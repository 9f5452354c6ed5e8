// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/engine/search/post_check.h"

#include "rsq/engine/formats/format_list.h"
#include "rsq/engine/pictures/jpeg_structure.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recovery {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlockBytes = 1 << 20;

// Index of the last byte of the last occurrence of marker in [data, data + len).
std::optional<std::size_t> LastOccurrenceEnd(const std::uint8_t* data, std::size_t len,
                                             const std::vector<std::uint8_t>& marker)
{
    if (marker.empty() || len < marker.size()) return std::nullopt;
    auto hit = std::find_end(data, data + len, marker.begin(), marker.end());
    if (hit == data + len) return std::nullopt;
    return static_cast<std::size_t>(hit - data) + marker.size() - 1;
}

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Reads exactly len bytes at offset; false on an error or when the file is shorter.
bool ReadExactly(int fd, std::uint64_t offset, std::uint8_t* buf, std::size_t len)
{
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = ::pread(fd, buf + done, len - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

enum class Search { Found, NotFound, ReadFailed };

// Walks the file backward in blocks that overlap by one marker length less one
// byte, so the last occurrence is found without holding the whole file.
Search FindLastMarkerInFile(int fd, std::uint64_t size, const std::vector<std::uint8_t>& marker, std::uint64_t& cut)
{
    if (marker.empty() || size < marker.size()) return Search::NotFound;
    std::vector<std::uint8_t> block;
    std::uint64_t end = size;
    while (true) {
        std::uint64_t start = end > kBlockBytes ? end - kBlockBytes : 0;
        block.resize(static_cast<std::size_t>(end - start));
        if (!ReadExactly(fd, start, block.data(), block.size())) return Search::ReadFailed;
        if (auto at = LastOccurrenceEnd(block.data(), block.size(), marker)) {
            cut = start + *at;
            return Search::Found;
        }
        if (start == 0) return Search::NotFound;
        end = start + marker.size() - 1;
    }
}

// Walks a JPEG file forward block by block. Ended gives the offset after the main
// image's end marker; otherwise the walk stopped at the end of the file or where
// the structure broke.
struct JpegWalk {
    bool readFailed = false;
    JpegWalker walker;
};

JpegWalk WalkJpegFile(int fd, std::uint64_t size)
{
    JpegWalk walk;
    std::vector<std::uint8_t> block;
    for (std::uint64_t at = 0; at < size && walk.walker.status() == JpegWalker::Status::Walking;) {
        block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, size - at)));
        if (!ReadExactly(fd, at, block.data(), block.size())) {
            walk.readFailed = true;
            break;
        }
        walk.walker.feed(block);
        at += block.size();
    }
    return walk;
}

bool IsJpegEndMarker(const std::vector<std::uint8_t>& marker)
{
    return marker.size() == 2 && marker[0] == 0xFF && marker[1] == 0xD9;
}

enum class Cut { Found, NoMarker, NoMainImageEnd, ReadFailed };

// How many bytes of the file to keep. A JPEG keeps everything up to the end of
// its main image; any other file up to the last occurrence of the marker.
Cut FindCut(int fd, std::uint64_t size, const std::vector<std::uint8_t>& marker, std::uint64_t& keep)
{
    std::uint8_t head[2] = {0, 0};
    bool jpeg = IsJpegEndMarker(marker) && size >= 2 && ReadExactly(fd, 0, head, 2) && BeginsLikeJpeg(head);
    JpegWalk walk;
    if (jpeg) {
        walk = WalkJpegFile(fd, size);
        if (walk.readFailed) return Cut::ReadFailed;
        if (walk.walker.status() == JpegWalker::Status::Ended) {
            keep = walk.walker.end();
            return Cut::Found;
        }
    }
    std::uint64_t cut = 0;
    Search found = FindLastMarkerInFile(fd, size, marker, cut);
    if (found == Search::ReadFailed) return Cut::ReadFailed;
    if (found == Search::NotFound) return Cut::NoMarker;
    // A JPEG without the end of its main image. Where its structure broke, a marker
    // after the break may still close the picture: the segments before the break,
    // thumbnails included, were walked. When the file simply ran out, the markers
    // it holds belong to a thumbnail.
    if (jpeg &&
        !(walk.walker.status() == JpegWalker::Status::Malformed && cut + 1 >= walk.walker.failedAt() + marker.size()))
        return Cut::NoMainImageEnd;
    keep = cut + 1;
    return Cut::Found;
}

}  // namespace

std::optional<std::uint64_t> FindEndString(const std::vector<std::uint8_t>& content,
                                           const std::vector<std::string>& marker)
{
    auto at = LastOccurrenceEnd(content.data(), content.size(), EndMarkerBytes(marker));
    if (!at) return std::nullopt;
    return *at;
}

cPostCheck::cPostCheck(PostCheckListener* listener) : listener_(listener ? listener : &silent_) {}

void cPostCheck::processFiles()
{
    if (!FolderIsValid()) {
        listener_->noValidDir();
        return;
    }
    if (!CollectFiles()) {
        if (listError_.empty())
            listener_->noFilesFound();
        else
            listener_->folderNotReadable(listError_);
        return;
    }
    marker_ = EndMarkerBytes(endString);
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (StopPostCheck.load()) {
            listener_->PostCheckCanceled(i, files_.size() - i);
            return;
        }
        checkFile(files_[i]);
    }
}

bool cPostCheck::FolderIsValid() const
{
    std::error_code ec;
    return !recoFolder.empty() && fs::is_directory(recoFolder, ec);
}

bool cPostCheck::hasFormatExtension(const std::string& name) const
{
    std::size_t dot = name.rfind('.');
    return dot != std::string::npos && Upper(name.substr(dot + 1)) == Upper(formatExtension);
}

bool cPostCheck::selected(const std::string& name) const
{
    if (!hasFormatExtension(name)) return false;
    if (namePrefix.empty()) return true;
    std::size_t dot = name.rfind('.');
    if (name.compare(0, namePrefix.size(), namePrefix) != 0) return false;
    std::string number = name.substr(namePrefix.size(), dot - std::min(dot, namePrefix.size()));
    return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only regular files directly in the folder: a symbolic link could lead the cut
// to a file outside it.
bool cPostCheck::CollectFiles()
{
    files_.clear();
    listError_.clear();
    if (formatExtension.empty()) return false;
    if (onlyFiles) {
        for (const std::string& name : *onlyFiles)
            if (hasFormatExtension(name)) files_.push_back(name);
        return !files_.empty();
    }
    std::error_code ec;
    for (fs::directory_iterator it(recoFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        if (!entry.is_regular_file(typeError) || entry.is_symlink(typeError)) continue;
        std::string name = entry.path().filename().string();
        if (selected(name)) files_.push_back(name);
    }
    if (ec) {
        listError_ = ec.message();
        files_.clear();
        return false;
    }
    // Name order, so that reports come in the order the files were recovered.
    std::sort(files_.begin(), files_.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return !files_.empty();
}

// Cuts the file in place: the kept bytes are a prefix of the content, so
// truncating is enough and a failure leaves the file exactly as it was.
void cPostCheck::checkFile(const std::string& name)
{
    std::string path = (fs::path(recoFolder) / name).string();
    int in = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat before {};
    if (in < 0 || ::fstat(in, &before) != 0 || !S_ISREG(before.st_mode)) {
        if (in >= 0) ::close(in);
        listener_->couldNotOpenFile(true, name);
        return;
    }
    std::uint64_t size = static_cast<std::uint64_t>(before.st_size);
    std::uint64_t keep = 0;
    Cut found = FindCut(in, size, marker_, keep);
    ::close(in);
    switch (found) {
        case Cut::ReadFailed:
            listener_->couldNotReadFile(name);
            return;
        case Cut::NoMarker:
            listener_->endStringNotFound(name);
            return;
        case Cut::NoMainImageEnd:
            listener_->mainImageEndNotFound(name);
            return;
        case Cut::Found:
            break;
    }
    if (keep == size) return;  // already ends with the marker

    int out = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat now {};
    if (out < 0 || ::fstat(out, &now) != 0 || now.st_ino != before.st_ino || now.st_dev != before.st_dev) {
        if (out >= 0) ::close(out);
        listener_->couldNotOpenFile(false, name);
        return;
    }
    bool ok = ::ftruncate(out, static_cast<off_t>(keep)) == 0;
    if (::close(out) != 0) ok = false;
    if (!ok) {
        listener_->couldNotWriteFile(name);
        return;
    }
    listener_->shortened(name, size, keep);
}

}  // namespace recovery
