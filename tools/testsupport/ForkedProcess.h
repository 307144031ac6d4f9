#pragma once
// A helper process forked from the test binary: it runs a function whose
// result is its exit code, and talks to the test through a pipe each way.
// Use it from a test's main thread only; the child never runs the test's
// destructors (it leaves with _exit).

#include <sys/types.h>

#include <cstdint>
#include <functional>

namespace mrth::test {

class ForkedProcess {
public:
    // The child's ends of the two pipes.
    class Channel {
    public:
        Channel(int readFd, int writeFd) : m_readFd(readFd), m_writeFd(writeFd) {}
        void Send(std::int32_t value);
        // Blocks until the test calls Release (or goes away).
        void WaitForRelease();

    private:
        int m_readFd;
        int m_writeFd;
    };

    explicit ForkedProcess(const std::function<int(Channel&)>& body);
    // Releases the child and waits for it.
    ~ForkedProcess();
    ForkedProcess(const ForkedProcess&) = delete;
    ForkedProcess& operator=(const ForkedProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // The next value the child sent; false when it exited without one.
    bool Receive(std::int32_t& value);
    void Release();
    // Ends the child at once (SIGKILL); Wait then answers -1.
    void Kill();
    // Releases the child and waits for it: its exit code, or -1 when a
    // signal ended it.
    int Wait();

private:
    pid_t m_pid = -1;
    int m_readFd = -1;   // from the child
    int m_writeFd = -1;  // to the child
    int m_exitCode = -1;
};

}  // namespace mrth::test
