#pragma once
// The listening half of the test servers: binds 127.0.0.1, accepts on its
// own thread and serves each connection on a thread of its own. A wake pipe
// ends the accepting; Stop (or the destructor) shuts every open connection
// down, so also stalled ones wake, and joins all threads. Finished
// connection threads are joined as new connections arrive.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "core/Thread.h"

namespace mrth::test {

class LoopbackListener {
public:
    // Serves one connection (its fd, its number from 1, and the wake fd, which
    // becomes readable once the listener stops) on the connection's thread.
    // The listener closes the fd afterwards.
    using ServeFunction = std::function<void(int fd, std::uint32_t index, int wakeFd)>;

    // Binds 127.0.0.1:port (0: the system picks) and starts accepting; null,
    // with the reason in error, on failure.
    static std::unique_ptr<LoopbackListener> Start(std::uint16_t port, std::string acceptThreadName,
                                                   std::string connectionThreadName,
                                                   ServeFunction serve, std::string& error);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    std::uint16_t Port() const { return m_port; }
    // Readable once the listener stops: connection threads that wait may
    // poll it beside their socket.
    int WakeFd() const { return m_wakeRead; }
    // Connections accepted so far.
    std::uint32_t ConnectionCount() const;

    // Ends both directions of every open connection; their threads see the
    // close and finish. New connections are still accepted.
    void ShutdownConnections();
    // Stops accepting, ends every connection and joins all threads. Later
    // calls do nothing.
    void Stop();

private:
    struct Connection {
        Thread thread;
        int fd = -1;        // closed by the connection's thread, under m_mutex
        bool done = false;  // under m_mutex
    };

    LoopbackListener(int listenFd, std::uint16_t port, int wakeRead, int wakeWrite,
                     std::string connectionThreadName, ServeFunction serve);
    void AcceptLoop();
    void Serve(Connection& connection, std::uint32_t index);
    void ReapFinished();

    const int m_listenFd;
    const std::uint16_t m_port;
    const int m_wakeRead;
    const int m_wakeWrite;
    const std::string m_connectionThreadName;
    const ServeFunction m_serve;

    mutable std::mutex m_mutex;
    std::list<Connection> m_connections;
    std::uint32_t m_connectionCount = 0;
    bool m_stopping = false;

    Thread m_acceptThread;
    std::mutex m_stopMutex;
    bool m_stopped = false;
};

}  // namespace mrth::test
