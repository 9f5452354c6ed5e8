// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/read/tiff_file.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace tiltor::imaging {

namespace {

// Returning 1 marks the warning as handled, so libtiff calls no process-wide handler for it;
// warnings are dropped here rather than collected.
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

}  // namespace

TiffFile::TiffFile(const std::string& path, const char* mode, tmsize_t maxSingleAllocation)
{
    // The process-wide handlers are switched off once, before the first file opens, so messages
    // reach only the handlers each file sets in its options.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // tiff_ stays nullptr, so get() reports the failure and FirstError() gives the reason.
    if (!options) {
        firstError_ = "out of memory";
        return;
    }
    // `this` goes to CollectError as its user data, which is why copying is deleted: a copy would
    // hold a file whose errors land in another object.
    TIFFOpenOptionsSetErrorHandlerExtR(options, CollectError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
    if (maxSingleAllocation > 0) TIFFOpenOptionsSetMaxSingleMemAlloc(options, maxSingleAllocation);
    tiff_ = TIFFOpenExt(path.c_str(), mode, options);
    TIFFOpenOptionsFree(options);
}

void TiffFile::Close()
{
    // Resetting tiff_ makes a second Close, or the destructor after an explicit Close, do nothing.
    if (tiff_) TIFFClose(tiff_);
    tiff_ = nullptr;
}

int TiffFile::CollectError(TIFF*, void* self, const char* module, const char* format, va_list args)
{
    // Messages longer than the buffer are cut by vsnprintf at 511 characters.
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    auto* file = static_cast<TiffFile*>(self);
    // Only the first error is kept, as a later one is often a consequence of it; a module name is
    // put in front, as "module: text".
    if (file->firstError_.empty()) file->firstError_ = module ? std::string(module) + ": " + text : std::string(text);
    return 1;
}

}  // namespace tiltor::imaging
