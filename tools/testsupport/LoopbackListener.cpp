/*
 * Serves test connections on the loopback address. Start sets up the socket and the wake pipe and
 * runs AcceptLoop on its own thread; the loop adds each connection to a list and starts a thread
 * in Serve, which calls the given function and marks the entry done for ReapFinished to join. The
 * list, its descriptors and the count are guarded by m_mutex. Stop shuts the sockets and writes
 * the wake byte before it joins, or the joined threads might never return.
 */
#include "testsupport/LoopbackListener.h"
#include "testsupport/Descriptors.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace mrth::test {

std::unique_ptr<LoopbackListener> LoopbackListener::Start(std::uint16_t port,
                                                          std::string acceptThreadName,
                                                          std::string connectionThreadName,
                                                          ServeFunction serve, std::string& error) {
    int listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int wake[2] = {-1, -1};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    const int reuse = 1;
    // The chain ends at the first failure and leaves its errno for the message. With port 0 the
    // system picks a port at bind, and getsockname writes it into address, from which the
    // listener's port is taken.
    const bool listening =
        listenFd >= 0 &&
        setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0 &&
        bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        listen(listenFd, 128) == 0 &&
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        pipe2(wake, O_CLOEXEC) == 0;
    if (!listening) {
        // The text is built before the descriptors are closed, since closing may change errno.
        error = std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno);
        CloseFd(listenFd);
        CloseFd(wake[0]);
        CloseFd(wake[1]);
        return nullptr;
    }
    // The listener owns the descriptors from here on, so the failure return below leaves closing
    // them to its destructor.
    std::unique_ptr<LoopbackListener> listener(
        new LoopbackListener(listenFd, ntohs(address.sin_port), wake[0], wake[1],
                             std::move(connectionThreadName), std::move(serve)));
    if (!listener->m_acceptThread.Start(std::move(acceptThreadName),
                                        [raw = listener.get()] { raw->AcceptLoop(); })) {
        error = "cannot start the accepting thread";
        return nullptr;
    }
    return listener;
}

LoopbackListener::LoopbackListener(int listenFd, std::uint16_t port, int wakeRead, int wakeWrite,
                                   std::string connectionThreadName, ServeFunction serve)
    : m_listenFd(listenFd),
      m_port(port),
      m_wakeRead(wakeRead),
      m_wakeWrite(wakeWrite),
      m_connectionThreadName(std::move(connectionThreadName)),
      m_serve(std::move(serve)) {}

LoopbackListener::~LoopbackListener() {
    // The threads must be gone before the descriptors close, or they could poll a number that has
    // been given to another file.
    Stop();
    close(m_listenFd);
    close(m_wakeRead);
    close(m_wakeWrite);
}

std::uint32_t LoopbackListener::ConnectionCount() const {
    std::lock_guard lock(m_mutex);
    return m_connectionCount;
}

void LoopbackListener::ShutdownConnections() {
    std::lock_guard lock(m_mutex);
    for (Connection& connection : m_connections) {
        // Holding the lock keeps the connection's thread from closing fd between the check and the
        // call. The socket is only shut down; closing stays with that thread.
        if (connection.fd >= 0) shutdown(connection.fd, SHUT_RDWR);
    }
}

void LoopbackListener::Stop() {
    // Held to the end, so a second caller returns only after the first has joined everything.
    std::lock_guard stopLock(m_stopMutex);
    if (m_stopped) return;
    m_stopped = true;
    {
        std::lock_guard lock(m_mutex);
        // Set in the same lock hold as the shutdowns: a connection is either in the list by now
        // and shut down here, or AcceptLoop sees the flag and closes it.
        m_stopping = true;
        // Wakes connections blocked reading, sending or polling.
        for (Connection& connection : m_connections) {
            if (connection.fd >= 0) shutdown(connection.fd, SHUT_RDWR);
        }
    }
    // The listener never reads this byte, so the pipe stays readable for the accepting thread and
    // for every serving function that polls it.
    const char byte = 0;
    while (write(m_wakeWrite, &byte, 1) < 0 && errno == EINTR) {
    }
    // The joins run without m_mutex, because Serve takes it to finish and would deadlock
    // otherwise.
    static_cast<void>(m_acceptThread.Join());
    // No connection starts after the accepting thread has gone.
    for (Connection& connection : m_connections) static_cast<void>(connection.thread.Join());
    std::lock_guard lock(m_mutex);
    m_connections.clear();
}

void LoopbackListener::ReapFinished() {
    std::list<Connection> finished;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            // Taken before the splice, which moves the node to the other list. The element itself
            // keeps its address, so the reference its thread holds stays valid.
            const auto next = std::next(it);
            if (it->done) finished.splice(finished.end(), m_connections, it);
            it = next;
        }
    }
    for (Connection& connection : finished) static_cast<void>(connection.thread.Join());
}

void LoopbackListener::AcceptLoop() {
    pollfd watched[2] = {{m_listenFd, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
    for (;;) {
        const int ready = poll(watched, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        // The wake end is checked before accepting, so a client still queued at the stop is not
        // taken.
        if (ready < 0 || (watched[1].revents & POLLIN) != 0) return;
        ReapFinished();
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::unique_lock lock(m_mutex);
        if (m_stopping) {
            close(fd);
            return;
        }
        const std::uint32_t index = ++m_connectionCount;
        Connection& connection = m_connections.emplace_back();
        connection.fd = fd;
        lock.unlock();
        // The list is only shrunk by this thread and by Stop after joining
        // it, so the element stays put while its thread runs.
        if (!connection.thread.Start(m_connectionThreadName,
                                     [this, &connection, index] { Serve(connection, index); })) {
            // No thread will run Serve's closing steps, so they are done here; done lets a later
            // reap drop the entry.
            std::lock_guard relock(m_mutex);
            close(connection.fd);
            connection.fd = -1;
            connection.done = true;
        }
    }
}

void LoopbackListener::Serve(Connection& connection, std::uint32_t index) {
    m_serve(connection.fd, index, m_wakeRead);
    // Closing and setting -1 share one lock hold, so a shutdown from another thread cannot hit a
    // reused number.
    std::lock_guard lock(m_mutex);
    close(connection.fd);
    connection.fd = -1;
    connection.done = true;
}

}  // namespace mrth::test
