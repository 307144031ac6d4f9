#include "platform/CrashLogListener.h"

#include "core/CallStack.h"
#include "core/CallStackCapture.h"
#include "core/CrashReport.h"
#include "platform/CrashContext.h"
#include "platform/FileError.h"
#include "platform/FileLocations.h"
#include "platform/os/OsFiles.h"

namespace mrth {
namespace {

constexpr std::size_t TranslateChunkBytes = 2048;

// Writes text with every "\n" as CR LF, through a small buffer on the stack
// (no allocation inside a crash).
void WriteAsText(int fd, const char* text, std::size_t length) {
    char chunk[TranslateChunkBytes];
    std::size_t used = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (used + 2 > sizeof chunk) {
            if (os::WriteFile(fd, chunk, used) < 0) return;
            used = 0;
        }
        if (text[i] == '\n') chunk[used++] = '\r';
        chunk[used++] = text[i];
    }
    if (used > 0) (void)os::WriteFile(fd, chunk, used);
}

void ReplaceFile(const std::string& path, const char* text, std::size_t length, bool asText) {
    if (path.empty()) return;
    int fd = -1;
    // A FIFO in its place must not hold a crashing process, nor a link to
    // nothing make a file elsewhere.
    os::FileStatus status;
    if (os::OpenRegularFileForWriting(
            path.c_str(), os::OpenReadWrite | os::OpenCreate | os::OpenTruncate, fd, status) != 0) {
        return;
    }
    if (asText) {
        WriteAsText(fd, text, length);
    } else {
        (void)os::WriteFile(fd, text, length);
    }
    os::CloseFile(fd);
}

}  // namespace

CrashLogListener::CrashLogListener() : CrashLogListener(GetProductDataFolder()) {}

CrashLogListener::CrashLogListener(const FilePath& folder) {
    PrepareFolder(folder);
}

CrashLogListener::~CrashLogListener() = default;

void CrashLogListener::PrepareFolder(const FilePath& folder) {
    FileError error;
    // A folder that cannot be made leaves the writes to fail quietly.
    (void)folder.CreateDirectories(error);
    auto paths = std::make_unique<Paths>();
    paths->crashLog = std::string(FilePath::Combine(folder, CrashLogFileName).View());
    paths->pendingReport = std::string(FilePath::Combine(folder, PendingReportFileName).View());
    const std::lock_guard<std::mutex> guard(m_prepareLock);
    m_paths.store(paths.get(), std::memory_order_release);
    m_prepared.push_back(std::move(paths));
}

const char* CrashLogListener::CrashLogPath() const {
    const Paths* paths = m_paths.load(std::memory_order_acquire);
    return paths != nullptr ? paths->crashLog.c_str() : "";
}

void CrashLogListener::OnCrash(CrashReport& report) {
    const std::string text = report.Text() + "\n" + CrashContextText();
    WriteCrashLog(text.data(), text.size());
    WritePendingReport(text.data(), text.size());
}

void CrashLogListener::OnException(const std::exception& exception) {
    // Leaves out this function: the stack starts at the code that caught it.
    void* frames[CrashReport::MaxFrames];
    const int count = CaptureStackBackTrace(1, CrashReport::MaxFrames, frames);
    std::uint64_t addresses[CrashReport::MaxFrames];
    for (int i = 0; i < count; ++i) addresses[i] = reinterpret_cast<std::uintptr_t>(frames[i]);
    CallStack stack;
    stack.Resolve(count, addresses);
    const std::string stackText = stack.Format() + "\n" + CrashContextText();
    WriteCrashLog(stackText.data(), stackText.size());
    std::string reportText = exception.what();
    reportText += '\n';
    reportText += stackText;
    WritePendingReport(reportText.data(), reportText.size());
}

void CrashLogListener::WriteCrashLog(const char* text, std::size_t length) {
    const Paths* paths = m_paths.load(std::memory_order_acquire);
    if (paths == nullptr || text == nullptr) return;
    ReplaceFile(paths->crashLog, text, length, true);
}

void CrashLogListener::WritePendingReport(const char* text, std::size_t length) {
    const Paths* paths = m_paths.load(std::memory_order_acquire);
    if (paths == nullptr || text == nullptr) return;
    ReplaceFile(paths->pendingReport, text, length, false);
}

PendingCrashReport SendPendingCrashReport(const FilePath& folder, bool reportingEnabled,
                                          const std::function<void(const std::string&)>& report) {
    const FilePath path = FilePath::Combine(folder, CrashLogListener::PendingReportFileName);
    int fd = -1;
    os::FileStatus status;
    const int opened = os::OpenRegularFile(path.CStr(), os::OpenRead, fd, status);
    if (opened == os::NotRegularFileError) {
        // A FIFO or folder in its place is no report of ours.
        (void)os::UnlinkFile(path.CStr());
        return PendingCrashReport::Refused;
    }
    if (opened != 0) return PendingCrashReport::None;
    if (!reportingEnabled) {
        os::CloseFile(fd);
        return PendingCrashReport::Kept;
    }
    std::string text;
    const bool readable =
        os::ReadOpenRegularFile(fd, MaxPendingReportBytes, os::Oversize::Refuse, text).outcome ==
        os::RegularFileRead::Read;
    os::CloseFile(fd);
    // Removed before sending: a report that crashes the sender is not sent
    // again on every start.
    (void)os::UnlinkFile(path.CStr());
    if (!readable) return PendingCrashReport::Refused;
    if (report) report(text);
    return PendingCrashReport::Sent;
}

}  // namespace mrth
