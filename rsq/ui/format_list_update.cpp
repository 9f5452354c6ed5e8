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

struct Sink {
    std::string* body;
    std::size_t maxBytes;
    bool tooLarge = false;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    std::size_t n = size * count;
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
    if (t.empty() || t.size() > 8) return std::nullopt;
    long value = 0;
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return std::nullopt;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
        value = value * 10 + (t[i] - '0');
    }
    if (t[0] == '-') value = -value;
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

bool HttpGet(const std::string& url, long connectTimeoutSeconds, long timeoutSeconds, std::string& body,
             std::string& error, std::size_t maxBytes)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        error = "the HTTP client could not be started";
        return false;
    }
    body.clear();
    Sink sink{&body, maxBytes};
    char message[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "RSQ format-list update");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
    CURLcode rc = curl_easy_perform(c);
    if (sink.tooLarge) {
        error = url + ": the answer is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    if (rc != CURLE_OK) {
        error = url + ": " + (message[0] ? std::string(message) : std::string(curl_easy_strerror(rc)));
        return false;
    }
    return true;
}

bool SaveFormatList(const std::string& path, const std::string& text, std::string& error)
{
    if (path.empty()) {
        error = "there is no folder for the updated list: neither $XDG_DATA_HOME nor a home folder is known";
        return false;
    }
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    recovery::Status saved = recovery::ReplaceFile(path, text + "\r\n", recovery::NewFileAccess::OwnerOnly);
    error = saved.error();
    return saved.ok();
}

UpdateOutcome RunFormatListUpdate(const UpdateSettings& s)
{
    UpdateOutcome out;
    if (s.server.empty()) {
        out.result = UpdateResult::DownloadFailed;
        out.error = "no update server is configured (update_server in rsq.conf)";
        return out;
    }
    std::string versionText;
    if (!HttpGet(Url(s.server, "/update/update.xml"), s.connectTimeoutSeconds, s.timeoutSeconds, versionText, out.error,
                 64 * 1024)) {
        out.result = UpdateResult::DownloadFailed;
        return out;
    }
    pugi::xml_document doc;
    std::optional<std::int16_t> serverList, serverApp;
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
    if (installedApp < *serverApp) {
        out.result = UpdateResult::NewAppVersion;
        return out;
    }
    if (installedList >= *serverList) {
        out.result = UpdateResult::NoUpdate;
        return out;
    }
    std::string stored;
    // No larger than a list the program would read back.
    if (!HttpGet(Url(s.server, "/update/formatlist.xml"), s.connectTimeoutSeconds, s.timeoutSeconds, stored, out.error,
                 recovery::kMaxFormatListBytes)) {
        out.result = UpdateResult::DownloadFailed;
        return out;
    }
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
    if (recovery::PictureTypeNames(parsed.value().records).empty()) {
        out.result = UpdateResult::ListRejected;
        out.error = "the list offers no picture type";
        return out;
    }
    if (!SaveFormatList(s.targetPath, stored, out.error)) {
        out.result = UpdateResult::SaveFailed;
        return out;
    }
    out.result = UpdateResult::ListInstalled;
    return out;
}

}  // namespace recovery::ui
