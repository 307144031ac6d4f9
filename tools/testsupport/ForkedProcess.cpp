/*
 * Forks a helper that runs a function, joined to the test by two pipes: one carries 32-bit values
 * back, and closing the other is the release signal. The constructor forks and keeps the parent's
 * ends; Receive reads values, Release closes the writing end, and Wait releases before it reaps,
 * so a child blocked in WaitForRelease cannot hold it up. The parent's ends of live helpers sit in
 * one process-wide set, which each later child closes.
 */
#include "testsupport/ForkedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>

namespace mrth::test {

namespace {

// The test's ends of every live helper's pipes. A new child closes them, or
// it would keep an older helper's pipe open and that helper would never see
// its release.
std::set<int>& ParentEnds() {
    static std::set<int> ends;
    return ends;
}

// Sets fd to -1, so repeated calls from Release, Wait and the destructor close it once. The number
// leaves the set as well, since the system may give it to an unrelated file next.
void CloseParentEnd(int& fd) {
    if (fd < 0) return;
    ParentEnds().erase(fd);
    ::close(fd);
    fd = -1;
}

// False when the pipe ends before all the bytes came, even if some did; the buffer may then be
// partly filled.
bool ReadAll(int fd, void* buffer, std::size_t bytes) {
    auto* out = static_cast<char*>(buffer);
    while (bytes > 0) {
        const ssize_t got = ::read(fd, out, bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        bytes -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

void ForkedProcess::Channel::Send(std::int32_t value) {
    const char* in = reinterpret_cast<const char*>(&value);
    std::size_t left = sizeof(value);
    while (left > 0) {
        const ssize_t put = ::write(m_writeFd, in, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        in += put;
        left -= static_cast<std::size_t>(put);
    }
}

void ForkedProcess::Channel::WaitForRelease() {
    char byte = 0;
    // The parent never writes here: the read returns 0 when the last writing end closes, and that
    // is the release.
    while (::read(m_readFd, &byte, 1) < 0 && errno == EINTR) {
    }
}

ForkedProcess::ForkedProcess(const std::function<int(Channel&)>& body) {
    int toParent[2];
    int toChild[2];
    if (::pipe2(toParent, O_CLOEXEC) != 0) return;
    if (::pipe2(toChild, O_CLOEXEC) != 0) {
        ::close(toParent[0]);
        ::close(toParent[1]);
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        // O_CLOEXEC acts only on exec, so a plain fork inherits these. This helper's own parent
        // ends are not in the set yet and are closed separately.
        for (const int fd : ParentEnds()) ::close(fd);
        ::close(toParent[0]);
        ::close(toChild[1]);
        Channel channel(toChild[0], toParent[1]);
        const int code = body(channel);
        ::_exit(code);
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    m_readFd = toParent[0];
    m_writeFd = toChild[1];
    ParentEnds().insert(m_readFd);
    ParentEnds().insert(m_writeFd);
    // With no child the pipes have no other user, so Receive meets the end of the pipe and answers
    // false.
    if (m_pid < 0) Release();
}

ForkedProcess::~ForkedProcess() {
    Wait();
    CloseParentEnd(m_readFd);
}

bool ForkedProcess::Receive(std::int32_t& value) {
    return m_readFd >= 0 && ReadAll(m_readFd, &value, sizeof(value));
}

void ForkedProcess::Release() {
    CloseParentEnd(m_writeFd);
}

void ForkedProcess::Kill() {
    if (m_pid > 0) ::kill(m_pid, SIGKILL);
}

int ForkedProcess::Wait() {
    Release();
    if (m_pid <= 0) return m_exitCode;
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0) {
        if (errno != EINTR) {
            m_pid = -1;
            return m_exitCode;
        }
    }
    // The pid may be reused once reaped: clearing it keeps Kill off a stranger and makes a second
    // Wait return the stored code.
    m_pid = -1;
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m_exitCode;
}

}  // namespace mrth::test
