/*
 * Start launches a program with its output and error joined in one pipe, and a reader thread cuts
 * that pipe into lines under m_mutex. The waiting methods sleep on m_lineArrived, which the reader
 * signals after each read and once more at the end. WaitForExit reaps the program and keeps its
 * code in m_exitCode, which tells Signal and the destructor whether the pid is still the
 * program's. The free functions at the end ask the system about a process group.
 */
#include "testsupport/ChildProgram.h"
#include "testsupport/Descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

extern char** environ;

namespace mrth::test {
namespace {

// The map makes a change replace the inherited entry instead of adding a second one: with A=1
// inherited, a change of A to 2 leaves only "A=2".
std::vector<std::string> EnvironmentWith(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        // Only the first '=' splits, so a value may hold more of them.
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : variables) out.push_back(name + "=" + value);
    return out;
}

// The pointers reach into texts, which must outlive them and stay unchanged. The null at the end
// is how posix_spawn finds the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Exit code 3 gives 3, and death by SIGKILL (9) gives 137, the same as a program that exits with
// 137 itself.
int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The process group of a /proc entry; -1 when it is gone.
pid_t GroupOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text)) return -1;
    // "pid (name) state ppid pgrp ...": the name may hold spaces and parentheses.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    // Reading starts after the last ')': "42 (a) b) S 1 40" leaves " S 1 40", so the group is 40.
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    pid_t group = -1;
    rest >> state >> parent >> group;
    return rest ? group : -1;
}

}  // namespace

std::unique_ptr<ChildProgram> ChildProgram::Start(const Options& options, std::string& error) {
    if (options.arguments.empty()) {
        error = "no program";
        return nullptr;
    }
    std::unique_ptr<ChildProgram> child(new ChildProgram());
    int input[2];
    int output[2];
    int wake[2];
    // O_CLOEXEC keeps the raw pipe ends out of the program; the copies made by dup2 stay open. If
    // it inherited input[1], it would hold its own input open and never read the end after
    // CloseInput.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 ||
        ::pipe2(wake, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return nullptr;
    }
    child->m_inputFd = input[1];
    child->m_outputFd = output[0];
    child->m_wakeRead = wake[0];
    child->m_wakeWrite = wake[1];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The test may block signals on its threads; the program starts clean.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGMASK;
    if (options.ownProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 means a new group whose id is the program's pid, so -m_pid later addresses the
        // whole group.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);

    std::vector<std::string> arguments = options.arguments;
    std::vector<std::string> environment = EnvironmentWith(options.environment);
    const std::vector<char*> argv = Pointers(arguments);
    const std::vector<char*> envp = Pointers(environment);
    const int spawned = ::posix_spawn(&child->m_pid, arguments[0].c_str(), &actions, &attributes,
                                      argv.data(), envp.data());
    // The program has its own copies by now. While the test kept output[1] open, the reader would
    // never meet the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    ::close(output[1]);
    // posix_spawn returns the error number. With m_pid back at -1 the destructor neither kills nor
    // waits.
    if (spawned != 0) {
        child->m_pid = -1;
        error = arguments[0] + ": " + std::strerror(spawned);
        return nullptr;
    }
    child->m_ownGroup = options.ownProcessGroup;
    // Where this call fails the descriptor is -1, and WaitForExit sleeps in short steps instead.
    child->m_pidFd = static_cast<int>(::syscall(SYS_pidfd_open, child->m_pid, 0));
    // The thread holds a plain pointer, so it starts once the descriptors are set, and the
    // destructor joins it before the members go.
    child->m_reader = std::thread([raw = child.get()] { raw->ReadOutput(); });
    return child;
}

ChildProgram::~ChildProgram() {
    // Until it is reaped, an ended program keeps its pid, so this kill cannot hit an unrelated
    // process.
    if (m_pid > 0 && !m_exitCode) {
        ::kill(m_ownGroup ? -m_pid : m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    } else if (m_pid > 0 && m_ownGroup) {
        // The leader is gone; what it left behind goes too.
        ::kill(-m_pid, SIGKILL);
    }
    // A process that left the group may still hold the output pipe open, so the reader is woken by
    // its own pipe; otherwise the join could hang. The descriptors close only after the join
    // because the reader polls them.
    if (m_wakeWrite >= 0) (void)!::write(m_wakeWrite, "x", 1);
    if (m_reader.joinable()) m_reader.join();
    CloseFd(m_inputFd);
    CloseFd(m_outputFd);
    CloseFd(m_wakeRead);
    CloseFd(m_wakeWrite);
    CloseFd(m_pidFd);
}

void ChildProgram::ReadOutput() {
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{m_outputFd, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents != 0) break;
        const ssize_t got = ::read(m_outputFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // Zero means every writing end is closed, including those inherited by the program's
        // children.
        if (got <= 0) break;
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_partial.append(buffer, static_cast<std::size_t>(got));
        std::size_t end = 0;
        // Reads end anywhere: "ab\ncd" gives the line "ab" and leaves "cd" in m_partial for the
        // next read to continue.
        while ((end = m_partial.find('\n')) != std::string::npos) {
            m_lines.push_back(m_partial.substr(0, end));
            m_partial.erase(0, end + 1);
        }
        m_lineArrived.notify_all();
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    // A last line without a newline still counts as a line.
    if (!m_partial.empty()) m_lines.push_back(std::move(m_partial));
    m_partial.clear();
    m_outputEnded = true;
    m_lineArrived.notify_all();
}

std::optional<std::string> ChildProgram::WaitForLine(std::string_view text,
                                                     std::chrono::milliseconds timeout,
                                                     std::size_t from) {
    std::unique_lock<std::mutex> lock(m_mutex);
    std::optional<std::string> found;
    // The check runs before the first wait, so a line already collected returns at once. The end
    // of the output also stops the wait, with found still empty.
    m_lineArrived.wait_for(lock, timeout, [&] {
        for (std::size_t i = from; i < m_lines.size(); ++i) {
            if (m_lines[i].find(text) != std::string::npos) {
                found = m_lines[i];
                return true;
            }
        }
        return m_outputEnded;
    });
    return found;
}

// This is separate from the exit: a child that inherited the output can keep it open after the
// program has ended.
bool ChildProgram::WaitForOutputEnd(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_lineArrived.wait_for(lock, timeout, [&] { return m_outputEnded; });
}

std::vector<std::string> ChildProgram::Lines() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

std::size_t ChildProgram::LineCount() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines.size();
}

std::size_t ChildProgram::CountLines(std::string_view text, std::size_t from) const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t count = 0;
    for (std::size_t i = from; i < m_lines.size(); ++i) {
        if (m_lines[i].find(text) != std::string::npos) ++count;
    }
    return count;
}

std::string ChildProgram::Output() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::string text;
    for (const std::string& line : m_lines) text += line + "\n";
    return text + m_partial;
}

// A program that has ended but is not yet reaped still accepts the signal, so true does not prove
// it was running.
bool ChildProgram::Signal(int signal) {
    return m_pid > 0 && !m_exitCode && ::kill(m_pid, signal) == 0;
}

void ChildProgram::CloseInput() {
    CloseFd(m_inputFd);
}

std::optional<int> ChildProgram::WaitForExit(std::chrono::milliseconds timeout) {
    // A program can be reaped only once, so later calls answer from the stored code.
    if (m_exitCode || m_pid <= 0) return m_exitCode;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        // WNOHANG returns at once, and this comes before the deadline check, so a timeout of zero
        // still notices an ended program.
        const pid_t reaped = ::waitpid(m_pid, &status, WNOHANG);
        if (reaped == m_pid) {
            m_exitCode = DecodeStatus(status);
            return m_exitCode;
        }
        if (reaped < 0 && errno != EINTR) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        if (m_pidFd >= 0) {
            // Readable once the program has ended.
            pollfd exited{m_pidFd, POLLIN, 0};
            (void)::poll(&exited, 1, static_cast<int>(left.count()));
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
        }
    }
}

bool ProcessGroupExists(pid_t group) {
    // Signal 0 only checks. EPERM means the group exists but may not be signalled.
    return ::kill(-group, 0) == 0 || errno == EPERM;
}

std::vector<pid_t> ProcessesInGroup(pid_t group, std::string_view name) {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return found;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only names made wholly of digits are processes; entries such as "self" are skipped.
        if (end == entry->d_name || *end != '\0') continue;
        if (GroupOf(static_cast<pid_t>(pid)) != group) continue;
        // The thread name in /proc's stat may be anything: the file decides.
        char target[4096];
        const std::string link = "/proc/" + std::to_string(pid) + "/exe";
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        // The link cannot be read for a zombie or a process that has just gone, so those are left
        // out.
        if (length <= 0) continue;
        const std::string_view file(target, static_cast<std::size_t>(length));
        // "/usr/bin/sleep" compares as "sleep". Without a slash, npos + 1 wraps to 0 and the whole
        // text is compared.
        if (file.substr(file.rfind('/') + 1) == name) found.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return found;
}

}  // namespace mrth::test
