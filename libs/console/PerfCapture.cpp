/*
 * Samples frame figures from a host at a set interval and appends them as comma-separated rows to
 * a log file in the user folder. A console command starts, stops or clears the capture; a timer on
 * the host's scheduler then drives the sampling. Samples gather in memory and reach the file only
 * at a stop or at the next start. The host is held by plain pointer, so it has to be forgotten
 * before it is destroyed.
 */
#include "console/PerfCapture.h"

#include <algorithm>
#include <cinttypes>
#include <limits>

#include "core/StringUtils.h"
#include "core/TextRoutines.h"
#include "core/TimerScheduler.h"
#include "platform/LauncherFolders.h"
#include "platform/os/OsLocalTime.h"

namespace mrth {
namespace {

constexpr std::uint64_t MsPerHour = 3'600'000;
constexpr std::uint64_t MsPerMinute = 60'000;
constexpr std::uint64_t MsPerSecond = 1000;
// "[hh:mm]" and its terminating zero.
constexpr std::size_t TimeStampChars = 8;

const char* const HelpLines[] = {
    "perfcapture start [duration] [interval] : Start capturing performance data. If a duration "
    "is passed, will log for that many milliseconds and then stop. If an interval is passed, "
    "will use that value as the log interval, otherwise, use a default (500ms).",
    "perfcapture stop : Stop logging and flushes data to disk.",
    "perfcapture clear : Delete the logfile and its folder",
    "perfcapture help : Print a message to the console explaining the usage of the command.",
};

// The argument at index parsed in base 10, else fallback.
std::int32_t ArgumentOr(const PerfCapture::Arguments& arguments, std::size_t index,
                        std::int32_t fallback) {
    std::int32_t value = 0;
    if (index < arguments.size() && TryParseInt(value, arguments[index], 10)) return value;
    return fallback;
}

// Null until getInstance has run. It lets forgetHost reach the capture without creating one, which
// could open and empty the log just because a host goes away.
PerfCapture*& MadeInstance() {
    static PerfCapture* s_instance = nullptr;
    return s_instance;
}

}  // namespace

PerfCapture& PerfCapture::getInstance() {
    static PerfCapture s_capture(LauncherFolders::setup().userFolder());
    MadeInstance() = &s_capture;
    return s_capture;
}

void PerfCapture::forgetHost(const PerfCaptureHost& host) {
    if (PerfCapture* const capture = MadeInstance()) capture->forget(host);
}

// When the folder is already there, the log of an earlier run is emptied at once. Otherwise
// nothing is created on disk until start.
PerfCapture::PerfCapture(const FilePath& userFolder)
    : m_folder(FilePath::Combine(userFolder, FolderName)),
      m_filePath(FilePath::Combine(m_folder, FileName)) {
    m_file.SetPath(m_filePath);
    if (!m_folder.IsDirectory()) return;
    FileError error;
    (void)m_file.Open(FileOpenReadWrite | FileOpenCreate | FileOpenTruncate, error);
}

std::string PerfCapture::command(const Arguments& arguments, PerfCaptureHost& host) {
    // Set before any branch, since printHelp, stop and clear print through m_host.
    m_host = &host;
    const std::string word = arguments.empty() ? std::string() : arguments.front();
    if (arguments.empty() || word == "help") {
        printHelp();
        return "Successful perfcapture help command!";
    }
    if (word == "start") {
        const std::int32_t duration = ArgumentOr(arguments, 1, 0);
        const std::int32_t interval = ArgumentOr(arguments, 2, DefaultIntervalMs);
        // An empty reply means that nothing was started. A duration of 0 is valid and means no
        // time limit; an interval of 0 is not. A missing argument, or one TryParseInt rejects,
        // takes its default instead of ending here.
        if (duration < 0 || interval <= 0) return {};
        start(duration, interval, host);
        if (duration == 0) {
            return MakeFormatted(
                "Successful perfcapture start command, duration will be forever and interval "
                "will be %ims!",
                interval);
        }
        return MakeFormatted(
            "Successful perfcapture start command, duration will be %ims and interval will be "
            "%ims!",
            duration, interval);
    }
    if (word == "stop") {
        stop();
        return "Successful perfcapture stop command!";
    }
    if (word == "clear") {
        clear();
        return "Successful perfcapture clear command!";
    }
    printHelp();
    return MakeFormatted("Don't recognize command %s", word.c_str());
}

void PerfCapture::printHelp() {
    if (m_host == nullptr) return;
    for (const char* line : HelpLines) m_host->PrintCaptureInfo(line);
}

void PerfCapture::start(std::int64_t durationMs, std::int64_t intervalMs, PerfCaptureHost& host) {
    m_host = &host;
    m_remainingMs = static_cast<std::uint64_t>(std::max<std::int64_t>(durationMs, 0));
    m_intervalMs = static_cast<std::uint64_t>(std::max<std::int64_t>(intervalMs, 1));
    // m_remainingMs is 0 both for a capture without limit and for one that has run out; this flag
    // tells them apart in runTimer.
    m_limited = durationMs > 0;
    m_firstRun = true;
    if (m_started && !m_folder.IsDirectory()) {
        // The folder went behind our back: its rows cannot be written, and
        // this start begins afresh rather than never again.
        emptySamples();
        (void)m_file.Close();
        m_started = false;
    }
    if (m_started) {
        // A start during a capture first saves the rows gathered so far, so they land above the
        // new header and not under it.
        writeRows();
        emptySamples();
    } else {
        m_started = true;
    }
    if (!m_folder.IsDirectory()) {
        FileError error;
        if (!m_folder.CreateDirectories(error)) return;
    }
    const std::string stamp =
        os::FormatLocalTime(os::WallClockSeconds(), "[%R]", TimeStampChars - 1);
    // Without a file the rows are lost quietly, as on a write error.
    (void)openFile();
    (void)m_file.WriteText(MakeFormatted("\nVethraClient Perf Log Starting at %s\nElapsed time, "
                                         "FPS, frametime(ms), triangle count,NPC number\n",
                                         stamp.c_str())
                               .c_str());
    m_capturing = true;
    // Base for the elapsed column, on the monotonic clock. The interval in runTimer is timed by
    // CaptureNowMs instead; values of the two clocks are not to be mixed.
    m_startMs = host.CaptureMonotonicMs();
    (void)host.CaptureTimers().Add([this] { return runTimer(); }, 0, TimerId);
}

bool PerfCapture::openFile() {
    FileError error;
    m_file.SetPath(m_filePath);
    // One already open keeps its place: rows go on after the last ones.
    // Read-write, created when missing.
    if (!m_file.IsOpen()) (void)m_file.OpenReadWrite(error);
    return m_file.IsOpen();
}

// The first run after a start only sets the time to count from, so the first sample comes more
// than one interval later. False is returned once the host is gone or a limited capture has run
// out.
bool PerfCapture::runTimer() {
    if (m_host == nullptr) return false;
    m_nowMs = m_host->CaptureNowMs();
    if (m_firstRun) {
        m_lastSampleMs = m_nowMs;
        m_firstRun = false;
        return true;
    }
    // The first test keeps the unsigned subtraction from wrapping if the clock steps back. The
    // interval has to be exceeded, not just reached: at 500 ms, a run exactly 500 ms after the
    // last sample takes none.
    if (m_nowMs > m_lastSampleMs && m_nowMs - m_lastSampleMs > m_intervalMs && m_capturing) {
        m_lastSampleMs = m_nowMs;
        // The remainder falls by one interval a sample, whatever time really passed, and stops at
        // 0 rather than wrapping. A duration of 1200 at 500 goes 700, 200, 0: three samples.
        if (m_remainingMs != 0)
            m_remainingMs = m_remainingMs > m_intervalMs ? m_remainingMs - m_intervalMs : 0;
        sample();
    }
    // Checked after sampling, so the last sample is among the rows that stop writes.
    if (m_remainingMs == 0 && m_limited) {
        stop();
        return false;
    }
    return true;
}

// Adds one value to each of the five lists. They have to stay equally long, because writeRows
// takes its count from m_fps and indexes the others with it.
void PerfCapture::sample() {
    if (m_host == nullptr) return;
    const std::uint64_t now = m_host->CaptureMonotonicMs();
    const PerfFigures figures = m_host->CaptureFigures();
    m_elapsed.push_back(elapsedText(now > m_startMs ? now - m_startMs : 0));
    m_fps.push_back(figures.fps);
    m_frameTimes.push_back(frameTimeMs(figures.fps));
    m_triangles.push_back(figures.triangles);
    m_npcs.push_back(figures.npcs);
}

// Without the folder nothing is written or printed and the samples stay in memory; the next start
// discards them if the folder is still missing. The timer is not removed here: m_capturing is what
// keeps later runs from sampling.
void PerfCapture::stop() {
    if (m_folder.IsDirectory()) {
        writeRows();
        if (m_host != nullptr) m_host->PrintCaptureInfo("PerformanceData Capture now stopped!");
        emptySamples();
        m_firstRun = true;
    }
    m_capturing = false;
}

void PerfCapture::clear() {
    if (!m_folder.IsDirectory()) return;
    emptySamples();
    // The next start then counts as a first one and has no old rows to write. The file is closed
    // before it is deleted, and the folder goes last, once its contents are gone.
    m_started = false;
    (void)m_file.Close();
    if (!m_filePath.IsFile()) return;
    FileError error;
    if (!m_filePath.DeleteFile(error)) return;
    if (m_host != nullptr)
        m_host->PrintCaptureInfo("Delete the performance data file successfully!");
    (void)m_folder.DeleteContents(error);
    (void)m_folder.RemoveDirectory(error);
}

void PerfCapture::forget(const PerfCaptureHost& host) {
    // Compared by address, so a host that is no longer the current one does not detach its
    // successor.
    if (m_host == &host) m_host = nullptr;
}

// Leaves the samples in place: callers follow with emptySamples, or the same rows would be written
// again.
void PerfCapture::writeRows() {
    for (std::size_t i = 0; i < m_fps.size(); ++i) {
        const std::string row = MakeFormatted(
            "%s, %f, %llu, %" PRIu32 ", %d\n", m_elapsed[i].c_str(), static_cast<double>(m_fps[i]),
            static_cast<unsigned long long>(m_frameTimes[i]), m_triangles[i], m_npcs[i]);
        (void)m_file.WriteText(row.c_str());
    }
}

void PerfCapture::emptySamples() {
    m_elapsed.clear();
    m_fps.clear();
    m_frameTimes.clear();
    m_triangles.clear();
    m_npcs.clear();
}

// Each unit is the remainder of the next larger one, without zero padding: 3723045 ms gives
// "[1h:2m:3s:45ms]".
std::string PerfCapture::elapsedText(std::uint64_t ms) {
    return MakeFormatted("[%lluh:%llum:%llus:%llums]",
                         static_cast<unsigned long long>(ms / MsPerHour),
                         static_cast<unsigned long long>(ms % MsPerHour / MsPerMinute),
                         static_cast<unsigned long long>(ms % MsPerMinute / MsPerSecond),
                         static_cast<unsigned long long>(ms % MsPerSecond));
}

std::uint64_t PerfCapture::frameTimeMs(float fps) {
    // trunc(1000 / 0) has no value; a frame rate of 0 (before the first
    // second of frames) reads as no frame time.
    if (!(fps > 0.0f)) return 0;
    const double ms = 1000.0 / static_cast<double>(fps);
    // The bound is the largest double below 2^64. Casting a value beyond the 64-bit range is
    // undefined, so a tiny frame rate gives the maximum instead. Ordinary rates are cut to whole
    // milliseconds: 60 gives 16.
    if (!(ms < 18'446'744'073'709'549'568.0)) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(ms);
}

}  // namespace mrth
