#pragma once
// Client error reports: one HTTP GET per error to "clienterror.ws" below the
// base address, with the error text and a compact call stack in the query.
// Reports are off while the base is empty; the configuration host check sets
// it for a trusted maker host.
//
// Any thread may report. The logic thread changes the base, user text and
// client type; each change publishes a new immutable snapshot, and a report
// takes its own reference to the current one before building its request,
// so it never sees a half-written text. The pointer itself is swapped and
// copied under a lock held for nothing else (libstdc++'s atomic shared
// pointer releases its load lock with a relaxed store, which the thread
// checker cannot follow).

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace mrth {

class ErrorReporter {
public:
    static constexpr std::uint32_t FatalStackFrames = 100;
    static constexpr std::uint32_t FatalSkippedFrames = 2;

    // Reports off. The process's reporter is Instance(); tests make their own.
    ErrorReporter();
    ErrorReporter(const ErrorReporter&) = delete;
    ErrorReporter& operator=(const ErrorReporter&) = delete;

    static ErrorReporter& Instance();
    // True from the process's static set-up until its teardown at exit;
    // callers test it before reporting.
    static bool IsEnabled();

    // The base from a configuration address: a document address (".ws")
    // up to its last '/', any other address with a '/' added when missing.
    // An empty address changes nothing. The first call in the process
    // installs OnFatalError as the fatal-error hook.
    void SetBaseUrl(std::string_view address);
    // Stored code page 1252, URL-encoded (the u= argument).
    void SetUserText(std::string_view utf8);
    void SetClientType(std::int32_t clientType);
    std::string BaseUrl() const;

    // Sends one report on the calling thread and returns once the request
    // has ended; its outcome is ignored. text may be null; frames are
    // captured return addresses, innermost first. Nothing is sent while the
    // base is empty.
    void Report(const char* text, std::span<void* const> frames);
    // The same through the process's reporter.
    static void Report(const std::string& text, const void* const* frames, int frameCount);

    // The report address for text and frames; empty while the base is empty.
    std::string BuildReportUrl(const char* text, std::span<void* const> frames) const;

    // "file@line" per frame (resolved by CallStack, cut before the program's
    // entry), separated by spaces. Without line information a frame names
    // its module's file and line 0; "?" when nothing is known.
    static std::string FormatCallStack(std::span<void* const> frames);

    // The fatal-error hook: captures the failing thread's stack and reports
    // the message through the process's reporter. Runs on the failing thread.
    static void OnFatalError(const char* message, int kind, const char* file);

private:
    struct Snapshot {
        std::string baseUrl;
        std::string userText;
        std::int32_t clientType = 0;
    };

    std::shared_ptr<const Snapshot> Current() const;
    // Writers copy the current snapshot, change the copy and publish it.
    template <typename Change>
    void Publish(Change change);

    mutable std::mutex m_pointerLock;  // held only to copy or swap m_snapshot
    std::shared_ptr<const Snapshot> m_snapshot;
    std::mutex m_writeLock;  // writers only; reports never take it
};

}  // namespace mrth
