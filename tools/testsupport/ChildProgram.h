#pragma once
// A program a test runs as its own process: its standard output and error
// are collected as lines (one stream, in the order written), its standard
// input is a pipe the test holds. Use from one test thread; the collected
// lines may be read while the program runs.
//
// Whatever is still running when the object goes is killed (its whole
// process group when it has its own) and reaped.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace mrth::test {

class ChildProgram {
public:
    struct Options {
        std::vector<std::string> arguments;  // the program file first
        // Changes to the test's own environment: a value sets, none unsets.
        std::vector<std::pair<std::string, std::optional<std::string>>> environment;
        // A process group of its own, led by the program: its children can
        // be found and ended together.
        bool ownProcessGroup = false;
    };

    // Null, with the reason in error, when the program cannot be started.
    static std::unique_ptr<ChildProgram> Start(const Options& options, std::string& error);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    pid_t Pid() const { return m_pid; }

    // The first line from `from` on that contains text, waiting at most
    // timeout for it; none when it did not come (or the output ended).
    std::optional<std::string> WaitForLine(std::string_view text, std::chrono::milliseconds timeout,
                                           std::size_t from = 0);
    // Waits (at most timeout) until the output has ended: every line is in.
    bool WaitForOutputEnd(std::chrono::milliseconds timeout);
    std::vector<std::string> Lines() const;
    std::size_t LineCount() const;
    // Lines (from `from` on) that contain text.
    std::size_t CountLines(std::string_view text, std::size_t from = 0) const;
    // All output so far, for a failure message.
    std::string Output() const;

    [[nodiscard]] bool Signal(int signal);
    // Closes the program's standard input.
    void CloseInput();
    // The exit code, or 128 + the signal that ended it; none when the
    // program is still running after timeout.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);

private:
    ChildProgram() = default;
    void ReadOutput();

    pid_t m_pid = -1;
    bool m_ownGroup = false;
    int m_pidFd = -1;
    int m_inputFd = -1;
    int m_outputFd = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::optional<int> m_exitCode;
    std::thread m_reader;

    mutable std::mutex m_mutex;
    std::condition_variable m_lineArrived;
    std::vector<std::string> m_lines;
    std::string m_partial;
    bool m_outputEnded = false;
};

// Whether any process is in the process group (zombies included).
[[nodiscard]] bool ProcessGroupExists(pid_t group);
// The processes of a process group running the program file named name
// (its last path part).
[[nodiscard]] std::vector<pid_t> ProcessesInGroup(pid_t group, std::string_view name);

}  // namespace mrth::test
