/*
 * Runs a helper program and collects its standard output through a pipe. RunCapturingOutput builds
 * the argument array, lets SpawnSetup describe the child's streams and signals, spawns it, drains
 * the pipe with ReadToEnd and then reaps the child. The order matters: the parent closes its write
 * end before reading, and reads to the end before waiting.
 */
#include "platform/os/OsChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace mrth::os {
namespace {

class SpawnSetup {
public:
    SpawnSetup() {
        m_ok = ::posix_spawn_file_actions_init(&m_actions) == 0;
        // The call stands before m_ok so that it runs even when the first one failed; both must
        // succeed for Prepare to go on.
        m_ok = ::posix_spawnattr_init(&m_attributes) == 0 && m_ok;
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&m_actions);
        ::posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // stdin and stderr on /dev/null, stdout into the pipe; signals the game
    // blocks or ignores are given back to the helper.
    bool Prepare(int outputFd) {
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        // Stops at the first step that fails, and the caller then does not spawn. The two flags
        // are needed for the mask and the default signals to take effect.
        return m_ok &&
               ::posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
               ::posix_spawn_file_actions_adddup2(&m_actions, outputFd, 1) == 0 &&
               ::posix_spawn_file_actions_addopen(&m_actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
               ::posix_spawnattr_setsigmask(&m_attributes, &none) == 0 &&
               ::posix_spawnattr_setsigdefault(&m_attributes, &all) == 0 &&
               ::posix_spawnattr_setflags(&m_attributes,
                                          POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }

    const posix_spawn_file_actions_t* Actions() const { return &m_actions; }
    const posix_spawnattr_t* Attributes() const { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
    bool m_ok = false;
};

// With a limit of 5000 and two reads of 4096 bytes, the first is kept whole, the second has room
// for 904, and truncated is set. A read error ends the output just as end of file does.
void ReadToEnd(int fd, std::size_t maxBytes, ChildOutput& result) {
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        const auto count = static_cast<std::size_t>(got);
        const std::size_t room = maxBytes - result.output.size();
        // Keep draining past the limit so the helper never blocks on a full pipe.
        if (count > room) result.truncated = true;
        result.output.append(chunk, count < room ? count : room);
    }
}

}  // namespace

ChildRun RunCapturingOutput(const std::vector<std::string>& argv, std::size_t maxOutputBytes,
                            ChildOutput& result) {
    result = ChildOutput{};
    if (argv.empty()) return ChildRun::NotStarted;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The array borrows the strings' own text, so argv must stay unchanged until the spawn
    // returns.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the helper; the copy that dup2 makes on descriptor
    // 1 stays open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return ChildRun::NotStarted;
    SpawnSetup setup;
    pid_t child = -1;
    const bool started =
        setup.Prepare(pipeFds[1]) && ::posix_spawnp(&child, args[0], setup.Actions(),
                                                    setup.Attributes(), args.data(), environ) == 0;
    ::close(pipeFds[1]);
    if (!started) {
        ::close(pipeFds[0]);
        return ChildRun::NotStarted;
    }
    // End of file arrives once no write end is open, including copies held by the helper's own
    // children. Waiting first could hang on a helper blocked by a full pipe.
    ReadToEnd(pipeFds[0], maxOutputBytes, result);
    ::close(pipeFds[0]);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return ChildRun::Exited;  // reaped elsewhere: exit code unknown (-1)
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ChildRun::Exited;
}

}  // namespace mrth::os
