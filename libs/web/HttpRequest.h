#pragma once
// One HTTP(S) transfer over libcurl's easy interface. The owner fills in the
// inputs, starts the request on the worker pool (Start, Get) or runs it on its
// own thread (Perform), and reads the outputs once m_state says 1 or 2.
//
// Hand-over: the owner writes the inputs before starting; the transfer writes
// the outputs and then stores 1 (done) or 2 (failed) into m_state with one
// atomic exchange. Nothing else is shared, so the owner must not read any
// output before it has seen 1 or 2. A request serves one transfer: make a new
// one for the next.
//
// Only http and https are fetched, also after a redirect, and a redirect
// never leads from https to http; TLS peers are always verified (system CA
// store, plus the test-only CA of HttpTestSettings).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "web/HttpBodyLimits.h"

namespace mrth::tarnwick {

class HttpRequest {
public:
    enum State : std::int32_t {
        Idle = 0,  // never started
        Done = 1,
        Failed = 2,
        Running = 3,
    };
    static constexpr std::int32_t DefaultTimeoutSeconds = 10;

    // An idle request; trailingZeroBytes zero bytes are appended to the body
    // of a 2xx answer that names a content type.
    explicit HttpRequest(std::uint64_t trailingZeroBytes = 0);
    // Cancels a transfer still running on the pool, waking it out of its
    // wait on the network, and waits for it to let go of the request before
    // anything is freed.
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Sets libcurl up for the process; idempotent. Runs on the first request
    // made, which is always before any transfer; an application may call it
    // earlier (before its worker pool exists).
    static void InitializeLibrary();

    // The address without its query, fragment or user information, which
    // may carry a name or a token: for log lines.
    static std::string AddressForLog(const std::string& address);

    // Why a finished request gave no body of use, for a log line: the
    // transfer's failure in libcurl's words (a time-out, a refused
    // connection, a body past its limit), or the HTTP status it answered.
    // Once the state is 1 or 2.
    std::string FailureReason() const;

    // Appends the header line "name: value". Before starting only.
    void AddHeader(const std::string& name, const std::string& value);

    // Asynchronous start on the worker pool: state 3 first, then the address
    // and POST body (empty = a GET), then the transfer is queued. Returns at
    // once. When the pool refuses the job (it is stopping) the request ends
    // in state 2 before Start returns.
    void Start(const std::string& url, const std::string& postBody);
    void Get(const std::string& url) { Start(url, std::string()); }

    // Runs the transfer on the calling thread and returns once the state is
    // 1 or 2. Synchronous owners store 3 into m_state, set m_url and
    // m_postBody themselves and call this.
    void Perform();

    State CurrentState() const {
        return static_cast<State>(m_state.load(std::memory_order_acquire));
    }
    bool Finished() const {
        const std::int32_t state = m_state.load(std::memory_order_acquire);
        return state == Done || state == Failed;
    }

    // libcurl callbacks (this request as the user pointer); not for owners.
    static std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t WriteHeader(char* data, std::size_t size, std::size_t count, void* self);
    // Non-zero aborts the transfer: the stall check.
    static int OnProgress(void* self, std::int64_t downloadTotal, std::int64_t downloadNow,
                          std::int64_t uploadTotal, std::int64_t uploadNow);

    // Written only by atomic exchange.
    std::atomic<std::int32_t> m_state{Idle};

    // Inputs, written by the owner before starting.
    std::string m_url;
    std::string m_user;  // proxy credentials; empty = go direct, ignoring any proxy
    std::string m_password;
    std::vector<std::string> m_headers;    // "name: value" lines in the order added
    std::int32_t m_stallLimitSeconds = 0;  // 0 or less = no stall limit
    std::int32_t m_timeoutSeconds = DefaultTimeoutSeconds;  // whole transfer; 0 or less = none
    bool m_followRedirects = true;
    // Largest body accepted, announced or received: each owner sets the
    // limit of HttpBodyLimits that fits what it fetches (0 = none, for
    // tools). A larger answer fails with m_tooLarge set, and the log says
    // which address sent it and how much.
    std::uint64_t m_maxBodyBytes = HttpBodyLimits::DefaultBytes;
    // When set, every redirect target that is followed must pass it (the
    // absolute address of the next hop), or the transfer fails. For answers
    // trusted because of the host they come from.
    std::function<bool(const std::string& target)> m_redirectCheck;
    std::string m_postBody;  // empty = a GET

    // Outputs, final once the state is 1 or 2.
    std::vector<std::uint8_t> m_body;             // bytes received, then the trailing zero bytes
    std::vector<std::uint8_t> m_responseHeaders;  // raw header lines as received
    std::uint64_t m_trailingZeroBytes = 0;
    std::string m_contentType;          // 2xx answers only
    std::string m_redirectUrl;          // 3xx answers only
    std::string m_errorText;            // "Error" after a failed transfer
    std::uint64_t m_downloaded = 0;     // as last reported by the progress
    std::uint64_t m_downloadTotal = 0;  // 0 while the size is not announced
    bool m_timedOut = false;            // ended because m_timeoutSeconds ran out
    bool m_aborted = false;             // set by the stall check
    bool m_redirectRefused = false;     // a redirect was refused (downgrade or check)
    bool m_tooLarge = false;            // the body passed m_maxBodyBytes
    std::int32_t m_httpCode = 0;
    std::int32_t m_curlCode = 0;

    // Milliseconds of GetMonotonicTimeMs at the start of the transfer or at
    // the last progress that brought new bytes. 64 bits, like the clock, so
    // the stall comparison never wraps.
    std::uint64_t m_lastProgressClock = 0;

    // The queued transfer; valid from Start on.
    std::shared_future<void> m_task;

private:
    void Finish(State state);
    // At the end of each answer's header block: false when the answer
    // announces a body larger than m_maxBodyBytes.
    bool SizeAllowed();
    // The log line of a refused answer: its announced length, or the limit
    // it ran past while arriving.
    void LogTooLarge() const;
    // At the end of each answer's header block: false when the answer is a
    // redirect that must not be followed.
    bool RedirectAllowed();

    // Runs the transfer through a multi handle, so the destructor can wake
    // its wait at once.
    std::int32_t RunTransfer(void* easyHandle);

    // Set by the destructor; the transfer loop then ends the transfer.
    std::atomic<bool> m_cancelled{false};
    // The multi handle while a transfer runs, for the destructor's wake-up.
    std::mutex m_wakeMutex;
    void* m_multiHandle = nullptr;
    // The easy handle while Perform runs, for the header callback.
    void* m_transferHandle = nullptr;
    // The length a refused answer announced; -1 when it announced none.
    std::int64_t m_announcedBytes = -1;
};

}  // namespace mrth::tarnwick
