/*
 * Turns an error text and a list of return addresses into one report address and requests it on
 * the calling thread. The setters each publish a changed copy of the snapshot, and BuildReportUrl
 * works from one such copy from start to end. An empty base address stops a report inside Report,
 * while the separate enabled flag is tested by the fatal-error hook before it reports. The hook is
 * process-wide and goes through Instance(), whichever reporter's SetBaseUrl installed it.
 */
#include "web/ErrorReporter.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/CallStack.h"
#include "core/CallStackCapture.h"
#include "core/Report.h"
#include "core/StringUtils.h"
#include "web/HttpRequest.h"
#include "web/UrlEncode.h"
#include "web/WebServiceSettings.h"

namespace mrth {
namespace {

// Constant-initialized, so code that runs before s_setUp is built reads false and not an undefined
// value.
std::atomic<bool> s_enabled{false};
std::atomic<bool> s_hookInstalled{false};

// Made before the program's entry runs, torn down at exit.
struct ReporterSetUp {
    ReporterSetUp() { s_enabled.store(true, std::memory_order_release); }
    ~ReporterSetUp() { s_enabled.store(false, std::memory_order_release); }
};
ReporterSetUp s_setUp;

constexpr std::size_t InitialUrlChars = 2048;

}  // namespace

// Starts with an empty snapshot rather than a null pointer, because Current() is dereferenced
// without a check.
ErrorReporter::ErrorReporter() : m_snapshot(std::make_shared<const Snapshot>()) {}

ErrorReporter& ErrorReporter::Instance() {
    static ErrorReporter reporter;
    return reporter;
}

bool ErrorReporter::IsEnabled() { return s_enabled.load(std::memory_order_acquire); }

std::shared_ptr<const ErrorReporter::Snapshot> ErrorReporter::Current() const {
    const std::lock_guard<std::mutex> guard(m_pointerLock);
    return m_snapshot;
}

template <typename Change>
void ErrorReporter::Publish(Change change) {
    // Held over copy, change and swap together. Two setters that started from the same snapshot
    // would otherwise lose one of the two changes. The pointer lock is taken inside this one,
    // never the other way round.
    const std::lock_guard<std::mutex> guard(m_writeLock);
    std::shared_ptr<const Snapshot> next = [&] {
        auto copy = std::make_shared<Snapshot>(*Current());
        change(*copy);
        return copy;
    }();
    {
        const std::lock_guard<std::mutex> pointerGuard(m_pointerLock);
        m_snapshot.swap(next);
    }
    // The previous snapshot goes here, outside the pointer lock, unless a
    // report still holds it.
}

void ErrorReporter::SetBaseUrl(std::string_view address) {
    if (address.empty()) return;
    std::string base;
    // "host/a/doc.ws" becomes "host/a/", and "host/a" becomes "host/a/" in the other branch. The
    // file name in BuildReportUrl is appended directly, so the base has to end in '/'.
    if (address.find(".ws") != std::string_view::npos) {
        const std::size_t slash = address.rfind('/');
        // A document address without any '/' leaves no directory to keep.
        base = slash == std::string_view::npos ? std::string() : std::string(address.substr(0, slash + 1));
    } else {
        base = std::string(address);
        if (base.back() != '/') base.push_back('/');
    }
    Publish([&](Snapshot& snapshot) { snapshot.baseUrl = std::move(base); });
    // The exchange lets exactly one caller see false, so the hook is set once even with several
    // reporters or threads.
    if (!s_hookInstalled.exchange(true, std::memory_order_acq_rel)) {
        SetFatalErrorHook(&ErrorReporter::OnFatalError);
    }
}

void ErrorReporter::SetUserText(std::string_view utf8) {
    // The encoder turns each character into its code page 1252 byte itself,
    // so it reads the UTF-8 text directly (code page bytes fed to a UTF-8
    // reader would be taken for lead bytes).
    std::string encoded = urlEncode(utf8);
    Publish([&](Snapshot& snapshot) { snapshot.userText = std::move(encoded); });
}

void ErrorReporter::SetClientType(std::int32_t clientType) {
    Publish([&](Snapshot& snapshot) { snapshot.clientType = clientType; });
}

std::string ErrorReporter::BaseUrl() const {
    return Current()->baseUrl;
}

std::string ErrorReporter::BuildReportUrl(const char* text, std::span<void* const> frames) const {
    // One copy for the whole report: later changes do not reach it.
    const std::shared_ptr<const Snapshot> snapshot = Current();
    if (snapshot->baseUrl.empty()) return std::string();
    // With frames and a text the message reads "a.cpp@1 b.cpp@2 | text"; the separator is left out
    // when there are no frames.
    std::string message = FormatCallStack(frames);
    if (text != nullptr) {
        if (!message.empty()) message += " | ";
        message += text;
    }
    const tarnwick::WebServiceSettings settings = tarnwick::GetWebServiceSettings();
    std::string url;
    url.reserve(InitialUrlChars);
    // The user text was encoded when it was set and goes in as it is; encoding it here would do so
    // twice. The message is encoded here, after its parts are joined.
    FormatToString(url, "%sclienterror.ws?cv=%d&cs=%d&u=%s&v1=Morvith&v2=1.0&ct=%d&e=%s",
                   snapshot->baseUrl.c_str(), settings.reportRevision, settings.reportSubRevision,
                   snapshot->userText.c_str(), snapshot->clientType, urlEncode(message).c_str());
    return url;
}

void ErrorReporter::Report(const char* text, std::span<void* const> frames) {
    std::string url = BuildReportUrl(text, frames);
    if (url.empty()) return;
    // Perform is called directly instead of through Start, so no pool job is involved and the
    // request can live on the stack. Running is stored by hand because Start would otherwise have
    // done it.
    tarnwick::HttpRequest request(0);
    request.m_maxBodyBytes = tarnwick::HttpBodyLimits::ErrorReportReplyBytes;
    request.m_state.store(tarnwick::HttpRequest::Running, std::memory_order_release);
    request.m_url = std::move(url);
    request.m_postBody.clear();
    request.Perform();
}

void ErrorReporter::Report(const std::string& text, const void* const* frames, int frameCount) {
    // A null array or a negative count becomes an empty span, so the text is still reported
    // without a stack.
    const std::size_t count = frames == nullptr || frameCount < 0 ? 0 : static_cast<std::size_t>(frameCount);
    // The frames are only looked up, never written through.
    Instance().Report(text.c_str(), std::span<void* const>(const_cast<void* const*>(frames), count));
}

std::string ErrorReporter::FormatCallStack(std::span<void* const> frames) {
    std::vector<std::uint64_t> addresses;
    addresses.reserve(frames.size());
    for (void* const address : frames) addresses.push_back(reinterpret_cast<std::uintptr_t>(address));
    CallStack stack;
    stack.Resolve(static_cast<int>(addresses.size()), addresses.data());
    std::string text;
    for (const CallStackFrame& frame : stack.Frames()) {
        const std::string_view path = frame.sourceFile;
        const std::size_t slash = path.rfind('/');
        std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (file.empty()) file = "?";
        if (!text.empty()) text.push_back(' ');
        text += file;
        text += '@';
        text += std::to_string(frame.line);
    }
    return text;
}

void ErrorReporter::OnFatalError(const char* message, int, const char*) {
    std::array<void*, FatalStackFrames> frames{};
    // Leaves out the two innermost frames and returns how many were stored, at most 100; only that
    // many entries are passed on.
    const std::uint16_t count =
        CaptureStackBackTrace(FatalSkippedFrames, FatalStackFrames, frames.data());
    if (IsEnabled()) {
        Instance().Report(message, std::span<void* const>(frames.data(), count));
    }
}

}  // namespace mrth
