#include "dornserver/DornTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cachebuilder/SampleCache.h"

namespace mrth::test {

namespace {

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

std::unique_ptr<DornTestServer> DornTestServer::Start(const Options& options, std::string& error) {
    int listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int wake[2] = {-1, -1};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(options.port);
    socklen_t length = sizeof address;
    const int reuse = 1;
    const bool listening =
        listenFd >= 0 &&
        setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0 &&
        bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        listen(listenFd, 128) == 0 &&
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        pipe2(wake, O_CLOEXEC) == 0;
    if (!listening) {
        error = std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno);
        CloseFd(listenFd);
        CloseFd(wake[0]);
        CloseFd(wake[1]);
        return nullptr;
    }
    std::unique_ptr<DornTestServer> server(
        new DornTestServer(options, listenFd, ntohs(address.sin_port), wake[0], wake[1]));
    if (!server->m_acceptThread.Start("DornTestAccept",
                                      [raw = server.get()] { raw->AcceptLoop(); })) {
        error = "cannot start the accepting thread";
        return nullptr;
    }
    return server;
}

DornTestServer::DornTestServer(const Options& options, int listenFd, std::uint16_t port,
                               int wakeRead, int wakeWrite)
    : m_options(options),
      m_listenFd(listenFd),
      m_port(port),
      m_wakeRead(wakeRead),
      m_wakeWrite(wakeWrite) {}

DornTestServer::~DornTestServer() {
    Stop();
    close(m_listenFd);
    close(m_wakeRead);
    close(m_wakeWrite);
}

void DornTestServer::Stop() {
    std::lock_guard stopLock(m_stopMutex);
    if (m_stopped) return;
    m_stopped = true;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Wakes connections blocked reading, sending or polling.
        for (Connection& connection : m_connections) {
            if (connection.fd >= 0) shutdown(connection.fd, SHUT_RDWR);
        }
    }
    const char byte = 0;
    while (write(m_wakeWrite, &byte, 1) < 0 && errno == EINTR) {
    }
    static_cast<void>(m_acceptThread.Join());
    // No connection starts after the accepting thread has gone.
    for (Connection& connection : m_connections) static_cast<void>(connection.thread.Join());
    std::lock_guard lock(m_mutex);
    m_connections.clear();
}

std::string DornTestServer::HostAndPort() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

void DornTestServer::AddGroup(std::int32_t archive, std::int32_t group,
                              std::vector<std::uint8_t> container) {
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(container));
    std::lock_guard lock(m_mutex);
    m_catalogue[{archive, group}] = std::move(shared);
}

void DornTestServer::AddSampleCache(const SampleCache& cache) {
    AddGroup(255, 255, cache.masterIndex);
    for (const SampleArchive& archive : cache.archives) {
        AddGroup(255, archive.id, archive.indexContainer);
        for (const auto& [group, container] : archive.groups) AddGroup(archive.id, group, container);
    }
}

DornTestServer::Container DornTestServer::Find(std::int32_t archive, std::int32_t group) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_catalogue.find({archive, group});
    return found == m_catalogue.end() ? nullptr : found->second;
}

void DornTestServer::SetFaults(const DornServerFaults& faults) {
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

DornServerFaults DornTestServer::Faults() const {
    std::lock_guard lock(m_mutex);
    return m_faults;
}

std::vector<DornServerHandshake> DornTestServer::Handshakes() const {
    std::lock_guard lock(m_mutex);
    return m_handshakes;
}

std::vector<DornServerRequest> DornTestServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<DornServerRequest> DornTestServer::WaitForRequests(
    std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    m_requestArrived.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
    return m_requests;
}

std::size_t DornTestServer::ConnectionCount() const {
    std::lock_guard lock(m_mutex);
    return m_connectionCount;
}

std::uint64_t DornTestServer::BytesSent() const {
    std::lock_guard lock(m_mutex);
    return m_bytesSent;
}

void DornTestServer::SetEcho(bool on) {
    std::lock_guard lock(m_mutex);
    m_echo = on;
}

void DornTestServer::LogHandshake(const DornServerHandshake& handshake) {
    std::lock_guard lock(m_mutex);
    m_handshakes.push_back(handshake);
    if (m_echo) {
        std::printf("connection %u: handshake opcode %u revision %u %s\n", handshake.connection,
                    handshake.opcode, handshake.revision,
                    handshake.accepted ? "accepted" : "refused");
        std::fflush(stdout);
    }
}

void DornTestServer::LogRequest(const DornServerRequest& request) {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
    m_requestArrived.notify_all();
    if (m_echo) {
        std::printf("connection %u: %s request archive %d group %d\n", request.connection,
                    request.urgent ? "urgent" : "background", request.archive, request.group);
        std::fflush(stdout);
    }
}

void DornTestServer::ReapFinished() {
    std::list<Connection> finished;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            const auto next = std::next(it);
            if (it->done) finished.splice(finished.end(), m_connections, it);
            it = next;
        }
    }
    for (Connection& connection : finished) static_cast<void>(connection.thread.Join());
}

void DornTestServer::AcceptLoop() {
    pollfd watched[2] = {{m_listenFd, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
    for (;;) {
        const int ready = poll(watched, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (watched[1].revents & POLLIN) != 0) return;
        ReapFinished();
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::unique_lock lock(m_mutex);
        if (m_stopping) {
            close(fd);
            return;
        }
        Connection& connection = m_connections.emplace_back();
        connection.index = ++m_connectionCount;
        connection.fd = fd;
        lock.unlock();
        // The list is only shrunk by this thread and by Stop after joining
        // it, so the element stays put while its thread runs.
        if (!connection.thread.Start("DornTestConn", [this, &connection] { Serve(connection); })) {
            std::lock_guard relock(m_mutex);
            close(connection.fd);
            connection.fd = -1;
            connection.done = true;
        }
    }
}

}  // namespace mrth::test
