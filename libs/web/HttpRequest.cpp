/*
 * Runs one HTTP request through libcurl, either as a pool job begun by Start or directly through
 * Perform on the caller's thread. Perform sets up the easy handle, RunTransfer drives it, and
 * libcurl calls back into WriteHeader, WriteBody and OnProgress with the request as their context.
 * Those callbacks collect the answer and end the transfer early when a redirect, a size, a stall
 * or a cancel calls for it. Results are plain members, written before Finish stores the final
 * state, so another thread should read them only after it has seen that state.
 */
#include "web/HttpRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>

#include "core/LogManager.h"
#include "core/MonotonicTime.h"
#include "core/StringUtils.h"
#include "core/TPSingleton.h"
#include "web/HttpTestSettings.h"

namespace mrth::tarnwick {
namespace {

static_assert(std::is_same_v<curl_off_t, std::int64_t>, "OnProgress takes curl_off_t");

// Addresses reach requests from downloaded documents: never let one make
// libcurl read a local file or speak another protocol.
constexpr const char* AllowedProtocols = "http,https";
constexpr const char* FailureText = "Error";

// The easy handle and the lists it points at, freed together.
class Transfer {
public:
    Transfer() : m_curl(curl_easy_init()) {}
    ~Transfer() {
        // The handle goes first because it still points at the two lists; freeing a null list does
        // nothing.
        if (m_curl != nullptr) curl_easy_cleanup(m_curl);
        curl_slist_free_all(m_headers);
        curl_slist_free_all(m_resolve);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* Handle() const { return m_curl; }
    CURLcode Result() const { return m_result; }

    // Each setter keeps the first failure; later ones do nothing after it.
    void SetLong(CURLoption option, long value) {
        if (m_result == CURLE_OK) m_result = curl_easy_setopt(m_curl, option, value);
    }
    void SetText(CURLoption option, const char* value) {
        if (m_result == CURLE_OK) m_result = curl_easy_setopt(m_curl, option, value);
    }
    void SetPointer(CURLoption option, void* value) {
        if (m_result == CURLE_OK) m_result = curl_easy_setopt(m_curl, option, value);
    }
    // curl_easy_setopt is variadic and converts nothing, so the argument must already have the
    // type the option expects. That is why long, curl_off_t, text and callbacks each have a
    // setter.
    void SetSize(CURLoption option, curl_off_t value) {
        if (m_result == CURLE_OK) m_result = curl_easy_setopt(m_curl, option, value);
    }
    void SetWriter(CURLoption option, curl_write_callback callback) {
        if (m_result == CURLE_OK) m_result = curl_easy_setopt(m_curl, option, callback);
    }
    void SetProgress(curl_xferinfo_callback callback) {
        if (m_result == CURLE_OK) {
            m_result = curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, callback);
        }
    }
    // Copies the lines into lists owned by the transfer.
    void SetHeaders(const std::vector<std::string>& lines) {
        SetList(CURLOPT_HTTPHEADER, m_headers, lines);
    }
    void SetResolve(const std::vector<std::string>& lines) {
        SetList(CURLOPT_RESOLVE, m_resolve, lines);
    }

private:
    CURL* m_curl;
    curl_slist* m_headers = nullptr;
    curl_slist* m_resolve = nullptr;
    CURLcode m_result = CURLE_OK;

    void SetList(CURLoption option, curl_slist*& list, const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            // A failed append returns null and leaves the old list intact. The member keeps that
            // list, so the destructor still frees it.
            curl_slist* const grown = curl_slist_append(list, line.c_str());
            if (grown == nullptr) {
                if (m_result == CURLE_OK) m_result = CURLE_OUT_OF_MEMORY;
                return;
            }
            list = grown;
        }
        if (m_result == CURLE_OK) m_result = curl_easy_setopt(m_curl, option, list);
    }
};

// Upper bound of one wait on the network; libcurl's own timers wake it
// sooner, and the destructor's wake-up at once.
constexpr int PollMilliseconds = 1000;

struct MultiFree {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextFree {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextFree>;

// The text is allocated by libcurl and must be released with curl_free, which the returned pointer
// does. It is empty when the address lacks the part, such as a port that is not written out.
CurlText GetPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return CurlText();
    return CurlText(text);
}

// libcurl hands over one complete header line per call, so a line holding nothing but its line
// break marks the end of a header block. This happens once for each answer, redirects and interim
// answers included.
bool IsHeaderBlockEnd(const char* data, std::size_t count) {
    return (count == 2 && data[0] == '\r' && data[1] == '\n') || (count == 1 && data[0] == '\n');
}

void Append(std::vector<std::uint8_t>& bytes, const char* data, std::size_t count) {
    const auto* const first = reinterpret_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), first, first + count);
}

}  // namespace

HttpRequest::HttpRequest(std::uint64_t trailingZeroBytes) : m_trailingZeroBytes(trailingZeroBytes) {
    InitializeLibrary();
}

HttpRequest::~HttpRequest() {
    // A running transfer is woken out of its wait and ends; one not yet
    // begun ends at its start. A refused job's future is ready at once
    // (broken promise), so this only waits for a transfer that is ending.
    m_cancelled.store(true, std::memory_order_release);
    {
        // RunTransfer clears m_multiHandle under the same lock before it frees the multi handle,
        // so the handle cannot disappear between the test and the wake-up.
        const std::lock_guard<std::mutex> lock(m_wakeMutex);
        if (m_multiHandle != nullptr) curl_multi_wakeup(static_cast<CURLM*>(m_multiHandle));
    }
    // The job holds a plain pointer to this request, so the members must stay alive until it has
    // ended.
    if (m_task.valid()) m_task.wait();
}

void HttpRequest::InitializeLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A failure shows later as no easy handle, and each request fails.
        static_cast<void>(curl_global_init(CURL_GLOBAL_DEFAULT));
    });
}

void HttpRequest::AddHeader(const std::string& name, const std::string& value) {
    m_headers.push_back(name + ": " + value);
}

void HttpRequest::Start(const std::string& url, const std::string& postBody) {
    // Stored before the job is queued: a fast worker could otherwise finish first and have its
    // result overwritten with Running. The address and body are also set first because the job
    // reads them.
    m_state.exchange(Running, std::memory_order_acq_rel);
    m_url = url;
    m_postBody = postBody;
    m_task = TPSingleton::Instance().Enqueue([this] { Perform(); }, "HttpRequest").share();
    // Perform stores 1 or 2 before its job completes, so a ready job with
    // the state still 3 never ran: the pool refused it while stopping.
    if (m_task.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
        m_state.load(std::memory_order_acquire) == Running) {
        Finish(Failed);
    }
}

// Does the whole request on the calling thread and leaves through exactly one Finish on each path.
// Finish is the last use of the members, since the owner may act on the state at once.
void HttpRequest::Perform() {
    InitializeLibrary();
    m_httpCode = 0;
    m_curlCode = 0;
    // A NUL would cut the address libcurl sees short of the one checked.
    if (m_url.empty() || m_url.find('\0') != std::string::npos) {
        Finish(Failed);
        return;
    }
    if (m_cancelled.load(std::memory_order_acquire)) {
        // The same code that a cancel during the transfer produces, so both look alike to the
        // owner.
        m_curlCode = CURLE_ABORTED_BY_CALLBACK;
        m_errorText = FailureText;
        Finish(Failed);
        return;
    }
    Transfer transfer;
    if (transfer.Handle() == nullptr) {
        Finish(Failed);
        return;
    }

    transfer.SetText(CURLOPT_URL, m_url.c_str());
    transfer.SetText(CURLOPT_PROTOCOLS_STR, AllowedProtocols);
    transfer.SetText(CURLOPT_REDIR_PROTOCOLS_STR, AllowedProtocols);
    // An empty body leaves the request a GET; setting the post fields makes it a POST.
    if (!m_postBody.empty()) {
        // libcurl keeps this pointer and does not copy the body, so m_postBody must not change
        // until the transfer has ended.
        transfer.SetText(CURLOPT_POSTFIELDS, m_postBody.c_str());
        // Every byte of the body, also past a zero byte.
        transfer.SetSize(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_postBody.size()));
    }
    // libcurl calls OnProgress only with this option at 0. The stall limit and the cancel test
    // inside it depend on that.
    transfer.SetLong(CURLOPT_NOPROGRESS, 0);
    transfer.SetProgress(&HttpRequest::OnProgress);
    transfer.SetPointer(CURLOPT_XFERINFODATA, this);
    transfer.SetLong(CURLOPT_NOSIGNAL, 1);  // transfers run on worker threads
    transfer.SetWriter(CURLOPT_WRITEFUNCTION, &HttpRequest::WriteBody);
    transfer.SetPointer(CURLOPT_WRITEDATA, this);
    transfer.SetWriter(CURLOPT_HEADERFUNCTION, &HttpRequest::WriteHeader);
    transfer.SetPointer(CURLOPT_HEADERDATA, this);
    transfer.SetLong(CURLOPT_FOLLOWLOCATION, m_followRedirects ? 1 : 0);
    // 0 means no limit on the total time, and negative settings are mapped to it.
    transfer.SetLong(CURLOPT_TIMEOUT, m_timeoutSeconds > 0 ? m_timeoutSeconds : 0);
    const std::string credentials = m_user + ":" + m_password;
    if (!m_user.empty()) {
        // The name and password are for the proxy, not for the server that answers.
        transfer.SetText(CURLOPT_PROXYUSERPWD, credentials.c_str());
    } else {
        transfer.SetText(CURLOPT_PROXY, "");  // direct, whatever the environment says
    }
    if (!m_headers.empty()) transfer.SetHeaders(m_headers);

    const HttpTestSettings test = CurrentHttpTestSettings();
    if (!test.extraCaFile.empty()) {
        // libcurl keeps the system CA folder beside this file.
        transfer.SetText(CURLOPT_CAINFO, test.extraCaFile.c_str());
    }
    if (!test.loopbackHosts.empty()) {
        std::vector<std::string> entries;
        for (const HttpTestSettings::LoopbackHost& entry : test.loopbackHosts) {
            // Each entry reads "host:port:address", which makes libcurl skip name lookup for that
            // host and port. The list copies the strings, so the local vector may go out of scope.
            entries.push_back(entry.host + ":" + std::to_string(entry.port) + ":127.0.0.1");
        }
        transfer.SetResolve(entries);
    }

    // The stall limit counts from here until the first bytes arrive.
    m_lastProgressClock = GetMonotonicTimeMs();
    CURLcode result = transfer.Result();
    // Lets the header callbacks query the running transfer. It is cleared right afterwards because
    // the handle dies with the local transfer object.
    m_transferHandle = transfer.Handle();
    if (result == CURLE_OK) result = static_cast<CURLcode>(RunTransfer(transfer.Handle()));
    m_transferHandle = nullptr;
    m_curlCode = static_cast<std::int32_t>(result);

    // Also taken when a callback refused the answer. libcurl then reports only a write error, and
    // m_tooLarge or m_redirectRefused holds the real reason.
    if (result != CURLE_OK) {
        m_errorText = FailureText;
        if (result == CURLE_OPERATION_TIMEDOUT) m_timedOut = true;
        if (m_tooLarge) LogTooLarge();
        Finish(Failed);
        return;
    }
    // An HTTP error status is no failure to libcurl: a 404 arrives here with CURLE_OK and is
    // sorted out by its code below.
    long code = 0;
    if (curl_easy_getinfo(transfer.Handle(), CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) {
        Finish(Failed);
        return;
    }
    m_httpCode = static_cast<std::int32_t>(code);
    if (code >= 200 && code <= 299) {
        const char* contentType = nullptr;
        if (curl_easy_getinfo(transfer.Handle(), CURLINFO_CONTENT_TYPE, &contentType) != CURLE_OK) {
            Finish(Failed);
            return;
        }
        if (contentType != nullptr) {
            m_contentType = contentType;
            // The zeros come on top of the received bytes and are not counted against
            // m_maxBodyBytes: 10 bytes with 2 trailing zeros make a body of 12. An answer without
            // a content type gets none.
            m_body.insert(m_body.end(), m_trailingZeroBytes, std::uint8_t{0});
        }
        Finish(Done);
    } else if (code >= 300 && code <= 399) {
        // Reached when redirects are not followed or the answer names no target. The request
        // counts as done, and the owner finds the resolved target, if there is one, in
        // m_redirectUrl.
        const char* target = nullptr;
        if (curl_easy_getinfo(transfer.Handle(), CURLINFO_REDIRECT_URL, &target) != CURLE_OK) {
            Finish(Failed);
            return;
        }
        if (target != nullptr) m_redirectUrl = target;
        Finish(Done);
    } else {
        // The status stays in m_httpCode, so FailureReason can name it, as in "HTTP status 404".
        Finish(Failed);
    }
    // The owner may free the request from here on; the transfer's own
    // handle and lists go with `transfer`.
}

// Drives the easy handle through a multi handle because a wait in curl_multi_poll can be ended
// from another thread by curl_multi_wakeup. Returns a CURLcode as a plain integer.
std::int32_t HttpRequest::RunTransfer(void* easyHandle) {
    CURL* const easy = static_cast<CURL*>(easyHandle);
    const std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    {
        // A cancel that came before this point found no handle to wake, but it had already set
        // m_cancelled, which the loop tests before its first step.
        const std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_multiHandle = multi.get();
    }
    // Stays the result when the loop ends because of a cancel.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    int running = 1;
    // A wake-up sent before the poll makes it return at once, so a cancel
    // between the check and the poll is not lost.
    while (!m_cancelled.load(std::memory_order_acquire)) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            result = CURLE_RECV_ERROR;  // ended without a report: treat as failed
            // The transfer's own result is available only from this message queue;
            // curl_multi_perform reports just the state of the multi handle.
            while (const CURLMsg* const message = curl_multi_info_read(multi.get(), &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                    result = message->data.result;
                }
            }
            break;
        }
        if (curl_multi_poll(multi.get(), nullptr, 0, PollMilliseconds, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    {
        const std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_multiHandle = nullptr;
    }
    // The easy handle is detached before the multi handle is freed at the end of this function,
    // and before the caller's transfer object frees the easy handle.
    curl_multi_remove_handle(multi.get(), easy);
    return static_cast<std::int32_t>(result);
}

// Rebuilds the address from scheme, host, port and path only, so user information, query and
// fragment stay out of the log: "user:pw@host:8080/a?k=1" is logged as "host:8080/a" after its
// scheme.
std::string HttpRequest::AddressForLog(const std::string& address) {
    const std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
        return "(an address that does not parse)";
    }
    const CurlText scheme = GetPart(url.get(), CURLUPART_SCHEME);
    const CurlText host = GetPart(url.get(), CURLUPART_HOST);
    const CurlText port = GetPart(url.get(), CURLUPART_PORT);
    const CurlText path = GetPart(url.get(), CURLUPART_PATH);
    std::string text = std::string(scheme ? scheme.get() : "") + "://" + (host ? host.get() : "");
    if (port) text += std::string(":") + port.get();
    if (path) text += path.get();
    return text;
}

// The order matters: a refusal by a callback also leaves a curl code, whose text would hide the
// cause. If both codes are 0, no transfer took place, for example because the address was empty or
// the pool refused the job.
std::string HttpRequest::FailureReason() const {
    if (m_tooLarge) return "the answer is larger than " + std::to_string(m_maxBodyBytes) + " bytes";
    if (m_redirectRefused) return "a redirect was refused";
    if (m_curlCode != 0) return curl_easy_strerror(static_cast<CURLcode>(m_curlCode));
    if (m_httpCode != 0) return "HTTP status " + std::to_string(m_httpCode);
    return "the request could not be made";
}

void HttpRequest::LogTooLarge() const {
    const std::string address = AddressForLog(m_url);
    const auto limit = static_cast<unsigned long long>(m_maxBodyBytes);
    // SizeAllowed sets this when it refuses an announced length. WriteBody stops an answer that
    // ran too long without setting it, which leads to the second message.
    if (m_announcedBytes >= 0) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "HttpRequest::Perform, the answer of %s is refused: it "
                                   "announces %lld bytes, more than the %llu this request takes",
                                   address.c_str(), static_cast<long long>(m_announcedBytes),
                                   limit);
        return;
    }
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                               "HttpRequest::Perform, the answer of %s is refused: it ran past "
                               "the %llu bytes this request takes",
                               address.c_str(), limit);
}

// The release half of the exchange makes the results written before it visible to a thread that
// reads the state with acquire.
void HttpRequest::Finish(State state) {
    m_state.exchange(state, std::memory_order_acq_rel);
}

std::size_t HttpRequest::WriteBody(char* data, std::size_t size, std::size_t count, void* self) {
    const std::size_t bytes = size * count;
    HttpRequest& request = *static_cast<HttpRequest*>(self);
    // Compares with the room left, which cannot wrap because the body size is capped at the limit
    // first. With a limit of 100 and 90 bytes held, 10 more are taken and 11 are refused. A limit
    // of 0 turns the test off.
    if (request.m_maxBodyBytes > 0 && bytes > request.m_maxBodyBytes - std::min<std::uint64_t>(
                                                 request.m_body.size(), request.m_maxBodyBytes)) {
        // Answering fewer bytes than given ends the transfer.
        request.m_tooLarge = true;
        return 0;
    }
    Append(request.m_body, data, bytes);
    return bytes;
}

std::size_t HttpRequest::WriteHeader(char* data, std::size_t size, std::size_t count, void* self) {
    const std::size_t bytes = size * count;
    HttpRequest& request = *static_cast<HttpRequest*>(self);
    // Header blocks of followed redirects and of the final answer are stored one after the other.
    Append(request.m_responseHeaders, data, bytes);
    // Answering fewer bytes than given aborts the transfer before libcurl
    // follows the redirect, or before any of a body that is too large.
    if (IsHeaderBlockEnd(data, bytes) && (!request.RedirectAllowed() || !request.SizeAllowed()))
        return 0;
    return bytes;
}

// Judges the announced length once the header block is complete. When the length is unknown or
// cannot be read it answers true, because WriteBody still enforces the limit.
bool HttpRequest::SizeAllowed() {
    CURL* const handle = static_cast<CURL*>(m_transferHandle);
    if (m_maxBodyBytes == 0 || handle == nullptr) return true;
    long code = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) return true;
    // A redirect that is followed keeps no body; an interim answer has none.
    if (code < 200 || (m_followRedirects && code >= 300 && code <= 399)) return true;
    curl_off_t length = -1;
    // libcurl gives -1 when no length was announced. The sign is tested before the cast, which
    // would turn -1 into a huge number.
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length < 0 || static_cast<std::uint64_t>(length) <= m_maxBodyBytes) {
        return true;  // WriteBody counts what arrives
    }
    m_tooLarge = true;
    m_announcedBytes = static_cast<std::int64_t>(length);
    return false;
}

// Decides at the end of a redirect's header block whether libcurl may go on to the target. A step
// from https to another scheme is refused, and so is a target that m_redirectCheck rejects;
// without such a check the scheme rule stands alone. If the current address or the target cannot
// be worked out, the redirect is refused as well.
bool HttpRequest::RedirectAllowed() {
    CURL* const handle = static_cast<CURL*>(m_transferHandle);
    if (!m_followRedirects || handle == nullptr) return true;
    long code = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) return true;
    if (code < 300 || code > 399) return true;
    curl_header* location = nullptr;
    // Request -1 means the latest answer, so a Location from an earlier hop is not picked up.
    if (curl_easy_header(handle, "Location", 0, CURLH_HEADER, -1, &location) != CURLHE_OK ||
        location == nullptr || location->value == nullptr || location->value[0] == '\0') {
        return true;  // nothing to follow: the answer itself is the result
    }
    const char* current = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &current) != CURLE_OK ||
        current == nullptr) {
        m_redirectRefused = true;
        return false;
    }
    // Resolve the target as libcurl will: relative to the current hop.
    const std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, current, 0) != CURLUE_OK) {
        m_redirectRefused = true;
        return false;
    }
    // Read before the next curl_url_set, which replaces the current address in the same handle
    // with the target.
    const CurlText fromScheme = GetPart(url.get(), CURLUPART_SCHEME);
    const bool fromSecure = fromScheme && EqualsIgnoreCase(fromScheme.get(), "https");
    // Setting a relative address on a handle that already holds one resolves it: "/b" on "host/a"
    // becomes "host/b".
    if (curl_url_set(url.get(), CURLUPART_URL, location->value, 0) != CURLUE_OK) {
        m_redirectRefused = true;
        return false;
    }
    const CurlText target = GetPart(url.get(), CURLUPART_URL);
    const CurlText toScheme = GetPart(url.get(), CURLUPART_SCHEME);
    const bool toSecure = toScheme && EqualsIgnoreCase(toScheme.get(), "https");
    if (!target || (fromSecure && !toSecure) ||
        (m_redirectCheck && !m_redirectCheck(target.get()))) {
        m_redirectRefused = true;
        return false;
    }
    return true;
}

// libcurl calls this regularly even while no data moves, which is what lets a stall be noticed. A
// non-zero return ends the transfer with CURLE_ABORTED_BY_CALLBACK.
int HttpRequest::OnProgress(void* self, std::int64_t downloadTotal, std::int64_t downloadNow,
                            std::int64_t /*uploadTotal*/, std::int64_t /*uploadNow*/) {
    HttpRequest& request = *static_cast<HttpRequest*>(self);
    const std::uint64_t now = GetMonotonicTimeMs();
    const std::uint64_t received = downloadNow > 0 ? static_cast<std::uint64_t>(downloadNow) : 0;
    // Only growth counts as progress. With a stall limit of 10 seconds and the last growth at 5000
    // ms, the transfer is aborted once the clock is past 15000 ms. A limit of 0 or below never
    // aborts.
    if (received > request.m_downloaded) {
        request.m_lastProgressClock = now;
    } else if (request.m_stallLimitSeconds > 0 &&
               now > static_cast<std::uint64_t>(request.m_stallLimitSeconds) * 1000 +
                         request.m_lastProgressClock) {
        request.m_aborted = true;
    }
    // Stored even when it is lower than before, so a count that starts again is measured from its
    // new value.
    request.m_downloaded = received;
    // 0 stands for a total that is not known.
    request.m_downloadTotal = downloadTotal > 0 ? static_cast<std::uint64_t>(downloadTotal) : 0;
    return request.m_aborted || request.m_cancelled.load(std::memory_order_acquire) ? 1 : 0;
}

}  // namespace mrth::tarnwick
