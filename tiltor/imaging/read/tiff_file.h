// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TIFF files through libtiff, each with message handlers of its own.

#include <string>

#include <tiffio.h>

namespace tiltor::imaging {

// An open TIFF file. libtiff's process-wide message handlers would be shared by every
// thread, so they are switched off and each file collects its own: the first error
// message is kept for the caller's report, warnings are dropped. Closed on destruction.
class TiffFile {
public:
    // `mode` as for TIFFOpen; a positive `maxSingleAllocation` makes libtiff refuse any
    // larger single allocation (header fields can claim any size). get() is nullptr when
    // the file could not be opened; FirstError() then says why, if libtiff said.
    TiffFile(const std::string& path, const char* mode, tmsize_t maxSingleAllocation = 0);
    ~TiffFile() { Close(); }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    TIFF* get() const { return tiff_; }
    const std::string& FirstError() const { return firstError_; }
    // Closes the file now (a written one is flushed); later calls do nothing.
    void Close();

private:
    static int CollectError(TIFF*, void* self, const char* module, const char* format, va_list args);

    TIFF* tiff_ = nullptr;
    std::string firstError_;
};

}  // namespace tiltor::imaging
