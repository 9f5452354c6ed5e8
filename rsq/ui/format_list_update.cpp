// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/ui/format_list_update.h"

#include "rsq/engine/common/trim.h"
#include "rsq/engine/formats/format_cipher.h"
#include "rsq/engine/formats/format_list.h"
#include "rsq/engine/output/file_replace.h"

#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include <curl/curl.h>
#include <pugixml.hpp>

namespace recovery::ui {

namespace fs = std::filesystem;

namespace {

// Where Collect puts the body: the target string, its byte limit, and whether the limit stopped
// the transfer.
struct Sink {
    std::string* body;
    std::size_t maxBytes;
    bool tooLarge = false;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    std::size_t n = size * count;
    // Checked before appending, so the body never passes maxBytes: with a limit of 65536 and 65000
    // bytes held, a chunk of 1000 is refused whole.
    if (sink->body->size() + n > sink->maxBytes) {
        sink->tooLarge = true;
        return 0;  // ends the transfer
    }
    sink->body->append(data, n);
    return n;
}

std::string Url(const std::string& server, const char* path)
{
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + path;
}

}  // namespace

std::optional<std::int16_t> VersionNumber(const std::string& text)
{
    std::string t = recovery::Trim(text);
    // At most 8 characters keeps the loop within long: the largest text accepted, 99999999, fits
    // even a 32-bit long, and the range test then rejects it.
    if (t.empty() || t.size() > 8) return std::nullopt;
    long value = 0;
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    // A lone sign is no number.
    if (i == t.size()) return std::nullopt;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
        value = value * 10 + (t[i] - '0');
    }
    if (t[0] == '-') value = -value;
    // For "-12" the digits give 12, negated to -12; a value outside -32768..32767, such as 40000,
    // gives nothing instead of wrapping.
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

recovery::Result<std::string> HttpGet(const std::string& url, long connectTimeoutSeconds, long timeoutSeconds,
                                      std::size_t maxBytes)
{
    static std::once_flag once;
    // curl_global_init must run once before any handle is made, so call_once guards it across all
    // calls and threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return recovery::Status::Failure("the HTTP client could not be started");
    std::string body;
    Sink sink{&body, maxBytes};
    char message[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // The first request and every redirect are limited to http and https, and at most 3 redirects
    // are followed.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    // NOSIGNAL keeps curl from using signals for its timeouts, which matters when this is called
    // from a worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, timeoutSeconds);
    // FAILONERROR turns HTTP status 400 and above into a failed transfer, so an error page is
    // never returned as a body.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "RSQ format-list update");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
    CURLcode rc = curl_easy_perform(c);
    // Tested before rc, because a refused chunk also makes curl_easy_perform fail with a write
    // error; this gives the clearer size message.
    if (sink.tooLarge) {
        return recovery::Status::Failure(url + ": the answer is larger than " + std::to_string(maxBytes) + " bytes");
    }
    if (rc != CURLE_OK) {
        return recovery::Status::Failure(url + ": " +
                                         (message[0] ? std::string(message) : std::string(curl_easy_strerror(rc))));
    }
    return body;
}

recovery::Status SaveFormatList(const std::string& path, const std::string& text)
{
    if (path.empty()) {
        return recovery::Status::Failure(
            "there is no folder for the updated list: neither $XDG_DATA_HOME nor a home folder is known");
    }
    std::error_code ec;
    // ec keeps create_directories from throwing; the status returned is the one from ReplaceFile
    // alone.
    fs::create_directories(fs::path(path).parent_path(), ec);
    return recovery::ReplaceFile(path, text + "\r\n", recovery::NewFileAccess::OwnerOnly);
}

UpdateOutcome RunFormatListUpdate(const UpdateSettings& s)
{
    UpdateOutcome out;
    if (s.server.empty()) {
        out.result = UpdateResult::DownloadFailed;
        out.error = "no update server is configured (update_server in rsq.conf)";
        return out;
    }
    const recovery::Result<std::string> version =
        HttpGet(Url(s.server, "/update/update.xml"), s.connectTimeoutSeconds, s.timeoutSeconds, 64 * 1024);
    if (!version) {
        out.result = UpdateResult::DownloadFailed;
        out.error = version.error();
        return out;
    }
    const std::string& versionText = version.value();
    pugi::xml_document doc;
    std::optional<std::int16_t> serverList, serverApp;
    // A document that does not load leaves both versions empty, which leads to VersionFileInvalid,
    // just as a missing element does, since its empty text gives nothing.
    if (doc.load_buffer(versionText.data(), versionText.size())) {
        serverList = VersionNumber(doc.select_node("/update/formatlistversion").node().text().get());
        serverApp = VersionNumber(doc.select_node("/update/appversion").node().text().get());
    }
    if (!serverList || !serverApp) {
        out.result = UpdateResult::VersionFileInvalid;
        return out;
    }
    // An installed version that is no number counts as the oldest.
    std::int16_t installedApp = VersionNumber(s.installedAppVersion).value_or(std::numeric_limits<std::int16_t>::min());
    std::int16_t installedList =
        VersionNumber(s.installedListVersion).value_or(std::numeric_limits<std::int16_t>::min());
    // The program check comes first: installed app 3 against server app 4 gives NewAppVersion, and
    // the list is not fetched whatever its version.
    if (installedApp < *serverApp) {
        out.result = UpdateResult::NewAppVersion;
        return out;
    }
    // Equal counts as current: installed list 12 against server 12 is NoUpdate, against 13 the
    // list is downloaded; an unreadable installed version, taken as -32768, loses to any server
    // version above that.
    if (installedList >= *serverList) {
        out.result = UpdateResult::NoUpdate;
        return out;
    }
    // No larger than a list the program would read back.
    const recovery::Result<std::string> downloaded =
        HttpGet(Url(s.server, "/update/formatlist.xml"), s.connectTimeoutSeconds, s.timeoutSeconds,
                recovery::kMaxFormatListBytes);
    if (!downloaded) {
        out.result = UpdateResult::DownloadFailed;
        out.error = downloaded.error();
        return out;
    }
    const std::string& stored = downloaded.value();
    // The enciphered download stays in stored; the deciphered copy is used only for the checks.
    recovery::Result<std::string> plain = recovery::DecipherFormatList(stored, s.passPhrase);
    if (!plain) {
        out.result = UpdateResult::ListRejected;
        out.error = "the list cannot be deciphered: " + plain.error();
        return out;
    }
    recovery::Result<recovery::FormatList> parsed = recovery::ParseFormatList(plain.value());
    if (!parsed) {
        out.result = UpdateResult::ListRejected;
        out.error = "the list cannot be read: " + parsed.error();
        return out;
    }
    // A list that parses but names no picture type is refused as well.
    if (recovery::PictureTypeNames(parsed.value().records).empty()) {
        out.result = UpdateResult::ListRejected;
        out.error = "the list offers no picture type";
        return out;
    }
    // What is saved is the enciphered text as downloaded, not the plain list, and only after all
    // three checks have passed.
    if (const recovery::Status saved = SaveFormatList(s.targetPath, stored); !saved) {
        out.result = UpdateResult::SaveFailed;
        out.error = saved.error();
        return out;
    }
    out.result = UpdateResult::ListInstalled;
    return out;
}

}  // namespace recovery::ui
