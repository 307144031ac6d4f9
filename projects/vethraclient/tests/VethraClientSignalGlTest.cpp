// The shipped program, started as a player would under Xvfb and sent
// SIGTERM while it is still starting (at once, after 100 ms, after 400 ms,
// and from the first library code that runs in it): the request is kept
// until the frame loop runs, and the program ends cleanly with exit code 0.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/TempDir.h"

extern char** environ;

namespace mrth {
namespace {

// The program's environment: this one, with the user's folders in home.
std::vector<std::string> ProgramEnvironment(const test::TempDir& home) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        if (text.rfind("HOME=", 0) == 0 || text.rfind("XDG_", 0) == 0) continue;
        variables.push_back(text);
    }
    variables.push_back("HOME=" + home.Path());
    variables.push_back("XDG_DATA_HOME=" + (home / "data"));
    variables.push_back("XDG_CACHE_HOME=" + (home / "cache"));
    variables.push_back("XDG_CONFIG_HOME=" + (home / "config"));
    return variables;
}

// Waits for the child to end; its wait status, or -1 when it did not end
// within limit (it is then killed).
int WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    int status = -1;
    if (pidFd >= 0) {
        pollfd entry{pidFd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
        ::close(pidFd);
        if (ready == 1 && ::waitpid(pid, &status, 0) == pid) return status;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// Spawns the program with environment and mask (null: none blocked).
pid_t Spawn(const std::vector<std::string>& variables, const sigset_t* blocked) {
    std::vector<char*> environment;
    for (const std::string& variable : variables)
        environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    std::string program = VETHRACLIENT_PROGRAM;
    char* const argv[] = {program.data(), nullptr};
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) return -1;
    if (blocked != nullptr) {
        (void)::posix_spawnattr_setsigmask(&attributes, blocked);
        (void)::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environment.data());
    ::posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? pid : -1;
}

// No mask from the parent: the signal comes from inside, as soon as the
// first initialiser of a library runs (before main, before the static
// initialisers of the program). Before, SIGTERM kept its default action for
// the first part of the start and ended the program with status 143.
TEST(VethraClientSignal, TerminationFromTheFirstLibraryCodeEndsWithExitCodeZero) {
    const test::TempDir home;
    std::vector<std::string> variables;
    std::string asanOptions = "verify_asan_link_order=0";  // the preload comes first
    for (const std::string& variable : ProgramEnvironment(home)) {
        if (variable.rfind("ASAN_OPTIONS=", 0) == 0) {
            asanOptions = variable.substr(13) + ":" + asanOptions;
        } else if (variable.rfind("LD_PRELOAD=", 0) != 0) {
            variables.push_back(variable);
        }
    }
    variables.push_back("ASAN_OPTIONS=" + asanOptions);
    variables.push_back(std::string("LD_PRELOAD=") + EARLY_TERMINATION_LIBRARY);
    const pid_t pid = Spawn(variables, nullptr);
    ASSERT_GT(pid, 0);
    const int status = WaitForExit(pid, std::chrono::seconds(60));
    ASSERT_NE(status, -1) << "still running 60 s after SIGTERM";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(VethraClientSignal, TerminationWhileStartingEndsTheProgramWithExitCodeZero) {
    for (const int delayMs : {0, 100, 400}) {
        SCOPED_TRACE(delayMs);
        const test::TempDir home;
        // Started with SIGTERM blocked: a signal sent while the loader still
        // maps the libraries, before any code of the program could catch it,
        // waits until the program unblocks it.
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        const pid_t pid = Spawn(ProgramEnvironment(home), &blocked);
        ASSERT_GT(pid, 0);
        // The moment is the point: there is no event to wait for.
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        const int status = WaitForExit(pid, std::chrono::seconds(60));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - sent);
        ASSERT_NE(status, -1) << "still running 60 s after SIGTERM";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        RecordProperty("exit_ms_after_" + std::to_string(delayMs), static_cast<int>(took.count()));
        std::printf("SIGTERM %d ms after start: exit %d after %lld ms\n", delayMs,
                    WEXITSTATUS(status), static_cast<long long>(took.count()));
    }
}

}  // namespace
}  // namespace mrth
