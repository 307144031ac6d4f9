#pragma once
// The "perfcapture" console command: at a fixed interval it samples the
// frame rate, the frame time, the triangles drawn and the characters in
// the world, keeps the samples in memory and writes them at stop (or at the
// next start) as rows of "PerformanceData.txt" in the "PerformanceData"
// folder of the user folder, each capture after a header with its start
// time. Sampling never touches the disk.
//
// One per process (getInstance); a timer of the game client's scheduler
// drives it. Logic thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/File.h"
#include "platform/FilePath.h"

namespace mrth {

class TimerScheduler;

// What a sample reads, as the other threads last published it.
struct PerfFigures {
    float fps = 0.0f;
    std::uint32_t triangles = 0;  // of the render device's main context, last frame
    std::int32_t npcs = 0;
};

// Where a capture prints, times itself and takes its figures: the client
// console. It outlives the captures it starts, or calls PerfCapture::Forget.
class PerfCaptureHost {
public:
    virtual ~PerfCaptureHost() = default;
    // A line at level 1 (plain text).
    virtual void PrintCaptureInfo(const std::string& text) = 0;
    virtual TimerScheduler& CaptureTimers() = 0;
    virtual PerfFigures CaptureFigures() = 0;
    // The frame clock, which the timer compares with the interval.
    virtual std::uint64_t CaptureNowMs() = 0;
    // The monotonic clock the elapsed texts count from.
    virtual std::uint64_t CaptureMonotonicMs() = 0;
};

class PerfCapture {
public:
    using Arguments = std::vector<std::string>;

    static constexpr std::uint64_t TimerId = 6;
    static constexpr std::int32_t DefaultIntervalMs = 500;
    static constexpr const char* FolderName = "PerformanceData";
    static constexpr const char* FileName = "PerformanceData.txt";

    // The process's capture, in the user folder; made on first use.
    static PerfCapture& getInstance();
    // A host that goes: the process's capture (when made) forgets it.
    static void forgetHost(const PerfCaptureHost& host);

    // Opens (truncating) the file in folder/PerformanceData; quietly
    // nothing when that folder does not exist yet.
    explicit PerfCapture(const FilePath& userFolder);
    PerfCapture(const PerfCapture&) = delete;
    PerfCapture& operator=(const PerfCapture&) = delete;

    // The command with its arguments; answers the text the console prints
    // at level 2 (empty when a start was refused).
    std::string command(const Arguments& arguments, PerfCaptureHost& host);
    // A new header, then samples every interval ms for duration ms (0: until
    // stop). Nothing when the folder cannot be made.
    void start(std::int64_t durationMs, std::int64_t intervalMs, PerfCaptureHost& host);
    // Writes the rows of the samples taken; capturing ends.
    void stop();
    // Removes the file and its folder (and the samples in memory).
    void clear();
    void printHelp();
    void sample();
    // One timer run; false ends the timer.
    bool runTimer();
    // The host goes: nothing prints or samples through it again.
    void forget(const PerfCaptureHost& host);

    // The elapsed text of d ms: "[0h:2m:5s:40ms]" for 125,040.
    static std::string elapsedText(std::uint64_t ms);
    // trunc(1000 / fps); 0 at 0 FPS (or anything not above it).
    static std::uint64_t frameTimeMs(float fps);

    bool capturing() const { return m_capturing; }
    std::size_t sampleCount() const { return m_fps.size(); }
    const FilePath& folder() const { return m_folder; }
    const FilePath& filePath() const { return m_filePath; }

private:
    void writeRows();
    void emptySamples();
    bool openFile();

    std::vector<std::string> m_elapsed;
    std::vector<float> m_fps;
    std::vector<std::uint64_t> m_frameTimes;
    std::vector<std::uint32_t> m_triangles;
    std::vector<std::int32_t> m_npcs;
    std::uint64_t m_remainingMs = 0;
    std::uint64_t m_lastSampleMs = 0;
    std::uint64_t m_intervalMs = DefaultIntervalMs;
    std::uint64_t m_nowMs = 0;
    std::uint64_t m_startMs = 0;
    // The timer's: whether the running start had a duration.
    bool m_limited = false;
    bool m_firstRun = true;
    bool m_started = false;
    bool m_capturing = false;
    FilePath m_folder;
    FilePath m_filePath;
    File m_file;
    PerfCaptureHost* m_host = nullptr;
};

}  // namespace mrth
