// The queue of lines waiting to run: one a tick, the "pause" lines that
// hold it and the console scripts that "include " puts at its front.
#include <cerrno>
#include <iterator>
#include <memory>
#include <utility>

#include "console/ConsoleText.h"
#include "console/DevConsole.h"
#include "platform/File.h"
#include "platform/os/OsFiles.h"

namespace mrth {
namespace {

constexpr std::string_view PauseWord = "pause";
constexpr std::string_view PausePrefix = "pause ";
constexpr std::string_view IncludePrefix = "include ";

// An optional sign, then digits up to the first other character; 0 when
// there are none. Saturates far above any pause that counts.
std::int64_t LeadingInteger(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        if (value < 1'000'000'000) value = value * 10 + (text[at] - '0');
    }
    return negative ? -value : value;
}

// A script path names a file inside the script folder: relative, and with
// no ".." step that could leave it (nor a zero byte that would cut it).
bool IsContainedPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// Opens path inside folder for reading: a regular file, reached without
// leaving the folder through a link. False with the reason in error.
bool OpenScript(const FilePath& folder, const std::string& path, File& file, FileError& error) {
    error.Clear();
    if (!IsContainedPath(path)) {
        error.crtError = EACCES;
        return false;
    }
    int fd = -1;
    const int result = os::OpenRegularFileBeneath(folder.CStr(), path.c_str(), fd);
    if (result != 0) {
        error.crtError = result;
        return false;
    }
    file.Adopt(fd);
    file.SetPath(FilePath(path));
    return true;
}

// The folder part of a path: the text before its last '/'.
std::string ParentOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

}  // namespace

bool DevConsole::QueueHasRoom(std::size_t lines, std::uint64_t bytes) const {
    return lines <= ConsoleQueueLimits::MaxQueuedLines - m_queue.size() &&
           bytes <= ConsoleQueueLimits::MaxQueuedBytes - m_queuedBytes;
}

bool DevConsole::QueueLine(std::string_view text, std::string_view source,
                           std::int32_t lineNumber) {
    const std::string_view trimmed = TrimConsoleBlanks(text);
    const std::uint64_t bytes = trimmed.size() + source.size();
    if (!QueueHasRoom(1, bytes)) {
        if (!m_queueFullReported) {
            Printf(ConsoleLevel::Warning,
                   "The console queue is full (%zu lines at most): further lines are dropped",
                   ConsoleQueueLimits::MaxQueuedLines);
            m_queueFullReported = true;
        }
        return false;
    }
    m_queue.push_back({std::string(trimmed), std::string(source), lineNumber, 0, nullptr});
    m_queuedBytes += bytes;
    return true;
}

void DevConsole::Pause(std::string_view text) {
    if (text == PauseWord) {
        m_pauseDeadlineMs = m_nowMs() + BarePauseMs;
        return;
    }
    const Arguments pieces = SplitArguments(text, " \t");
    if (pieces.size() < 2) return;
    const std::int64_t seconds = LeadingInteger(pieces[1]);
    if (seconds >= 1 && seconds <= MaxPauseSeconds)
        m_pauseDeadlineMs = m_nowMs() + static_cast<std::uint64_t>(seconds) * 1000;
}

void DevConsole::RunQueuedLine() {
    if (m_queue.empty()) {
        m_pauseDeadlineMs = 0;
        return;
    }
    if (m_pauseDeadlineMs != 0) {
        if (m_nowMs() < m_pauseDeadlineMs) return;
        m_pauseDeadlineMs = 0;
    }
    const ConsoleQueueEntry entry = std::move(m_queue.front());
    m_queue.pop_front();
    m_queuedBytes -= entry.text.size() + entry.source.size();
    if (m_queue.empty()) m_queueFullReported = false;
    const std::string_view text = entry.text;
    if (text == PauseWord || text.starts_with(PausePrefix)) {
        Pause(text);
    } else if (text.starts_with(IncludePrefix)) {
        IncludeFile(text.substr(IncludePrefix.size()), entry.includeDepth, entry.includeBudget);
    } else {
        // The line runs in a fresh input line, so that what the user is
        // typing, its cursor and its selection survive.
        ConsoleInputLine running;
        running.SetText(entry.text);
        m_inputLine.SwapWith(running);
        SubmitLine(true, entry.source, entry.lineNumber);
        m_inputLine.SwapWith(running);
    }
}

void DevConsole::IncludeFile(std::string_view path, std::int32_t depth,
                             std::shared_ptr<ConsoleIncludeBudget> budget) {
    const FilePath folder = ScriptFolder();
    std::string opened(path);
    if (!budget) budget = std::make_shared<ConsoleIncludeBudget>();
    if (depth >= ConsoleQueueLimits::MaxIncludeDepth) {
        if (!std::exchange(budget->tooDeepReported, true)) {
            Printf(ConsoleLevel::Warning, "%s is not included: scripts nest at most %d deep",
                   opened.c_str(), ConsoleQueueLimits::MaxIncludeDepth);
        }
        return;
    }
    if (budget->includes >= ConsoleQueueLimits::MaxIncludesPerCommand) {
        if (!std::exchange(budget->tooManyReported, true)) {
            Printf(ConsoleLevel::Warning,
                   "%s is not included: one command includes at most %d scripts", opened.c_str(),
                   ConsoleQueueLimits::MaxIncludesPerCommand);
        }
        return;
    }
    ++budget->includes;
    File file;
    FileError error;
    const auto reportError = [&] {
        Printf(ConsoleLevel::Warning, "Error reading %s: %s", opened.c_str(),
               FileErrorText(error).c_str());
    };
    if (OpenScript(folder, opened, file, error)) {
        m_includeFolder = ParentOf(opened);
    } else if (!m_includeFolder.empty()) {
        // Beside the script that was last opened by its own path.
        opened = FilePath::Combine(FilePath(m_includeFolder), opened.c_str()).CStr();
        (void)OpenScript(folder, opened, file, error);
    }
    if (!file.IsOpen()) {
        reportError();
        return;
    }
    std::string contents;
    const os::RegularFileResult read =
        os::ReadOpenRegularFile(file.Descriptor(), MaxScriptBytes, os::Oversize::Refuse, contents);
    if (read.outcome == os::RegularFileRead::Failed ||
        read.outcome == os::RegularFileRead::NotRegular) {
        error.crtError = read.error != 0 ? read.error : EACCES;
        reportError();
        return;
    }
    // Empty or too large: skipped without a word; so is a file that
    // changed its size while it was read.
    if (read.outcome == os::RegularFileRead::TooLarge || contents.empty() ||
        contents.size() != read.status.size)
        return;

    const std::vector<std::string_view> lines = SplitConsoleLines(contents);
    std::uint64_t bytes = 0;
    for (const std::string_view line : lines) bytes += TrimConsoleBlanks(line).size() + opened.size();
    if (!QueueHasRoom(lines.size(), bytes)) {
        Printf(ConsoleLevel::Warning,
               "%s is not included: the console queue holds at most %zu lines of %llu bytes",
               opened.c_str(), ConsoleQueueLimits::MaxQueuedLines,
               static_cast<unsigned long long>(ConsoleQueueLimits::MaxQueuedBytes));
        return;
    }
    std::vector<ConsoleQueueEntry> entries;
    entries.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        entries.push_back({std::string(TrimConsoleBlanks(lines[i])), opened,
                           static_cast<std::int32_t>(i + 1), depth + 1, budget});
    }
    m_queuedBytes += bytes;
    // Before everything queued earlier, the rest of an including script too.
    m_queue.insert(m_queue.begin(), std::make_move_iterator(entries.begin()),
                   std::make_move_iterator(entries.end()));
}

}  // namespace mrth
