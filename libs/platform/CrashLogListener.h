#pragma once
// The application's crash listener. Each report replaces "CrashLogDump.txt"
// in the product data folder ("\n" written as CR LF) and leaves the text to
// send as an error report in "CrashLogDump.pending" beside it: nothing is
// sent from inside a crash, the next start sends it (SendPendingCrashReport).
//
// Reports arrive inside signal handlers, so the paths are prepared before
// any crash and the files are written with plain open and write.

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/CrashListener.h"
#include "platform/FilePath.h"

namespace mrth {

class CrashLogListener final : public CrashListener {
public:
    static constexpr const char* CrashLogFileName = "CrashLogDump.txt";
    static constexpr const char* PendingReportFileName = "CrashLogDump.pending";

    // Reports go to the product data folder as it is now.
    CrashLogListener();
    explicit CrashLogListener(const FilePath& folder);
    ~CrashLogListener() override;
    CrashLogListener(const CrashLogListener&) = delete;
    CrashLogListener& operator=(const CrashLogListener&) = delete;

    // Makes folder (with its parents) and sends later reports there; for when
    // the data folder moves. Any thread, but not while a report is written.
    void PrepareFolder(const FilePath& folder);

    // The report's text and the crash context (build, time, threads) to the
    // crash log and to the pending report.
    void OnCrash(CrashReport& report) override;
    // The calling thread's call stack to the crash log; the exception's text
    // and that stack to the pending report.
    void OnException(const std::exception& exception) override;
    // Replaces the crash log with text; errors of opening and writing are
    // ignored (there is no one left to tell).
    void WriteCrashLog(const char* text, std::size_t length);

    // The prepared crash log path.
    const char* CrashLogPath() const;

private:
    struct Paths {
        std::string crashLog;
        std::string pendingReport;
    };
    void WritePendingReport(const char* text, std::size_t length);

    std::atomic<const Paths*> m_paths{nullptr};
    std::mutex m_prepareLock;
    // Every prepared set stays until the listener goes: a report on another
    // thread may still be reading an older one.
    std::vector<std::unique_ptr<Paths>> m_prepared;
};

enum class PendingCrashReport {
    None,     // no report was waiting
    Sent,     // handed to the reporter, marker removed
    Kept,     // reporting is disabled: the report waits for a later start
    Refused,  // unreadable or larger than MaxPendingReportBytes: removed unsent
};

constexpr std::size_t MaxPendingReportBytes = 1024 * 1024;

// At start: a report that a crash left in folder goes to report while
// reporting is enabled, and its marker is removed.
[[nodiscard]] PendingCrashReport SendPendingCrashReport(
    const FilePath& folder, bool reportingEnabled,
    const std::function<void(const std::string& text)>& report);

}  // namespace mrth
