/*
 * Serves cache groups to clients over a loopback listener, with faults a test can set, and records
 * what the clients asked for. Start opens the listener, which hands each connection and its index
 * to Serve. The catalogue, the faults, the logs and the byte count are shared between the test and
 * the connections under m_mutex, and the getters return copies, so a test can read them during a
 * run.
 */
#include "dornserver/DornTestServer.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "cachebuilder/SampleCache.h"

namespace mrth::test {

std::unique_ptr<DornTestServer> DornTestServer::Start(const Options& options, std::string& error) {
    std::unique_ptr<DornTestServer> server(new DornTestServer(options));
    // The callback holds a plain pointer to the server, so the listener has to be stopped before
    // the server goes; the destructor does that.
    server->m_listener = LoopbackListener::Start(
        options.port, "DornTestAccept", "DornTestConn",
        [raw = server.get()](int fd, std::uint32_t index, int) { raw->Serve(fd, index); }, error);
    if (!server->m_listener) return nullptr;
    return server;
}

DornTestServer::DornTestServer(const Options& options) : m_options(options) {}

DornTestServer::~DornTestServer() {
    Stop();
}

void DornTestServer::Stop() {
    // The listener is null when Start failed and the unfinished server is being destroyed.
    if (m_listener) m_listener->Stop();
}

void DornTestServer::DropConnections() {
    m_listener->ShutdownConnections();
}

std::string DornTestServer::HostAndPort() const {
    return "127.0.0.1:" + std::to_string(Port());
}

void DornTestServer::AddGroup(std::int32_t archive, std::int32_t group,
                              std::vector<std::uint8_t> container) {
    // Built before locking to keep the lock short. Replacing a group leaves the old container
    // alive for whoever got it from Find.
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(container));
    std::lock_guard lock(m_mutex);
    m_catalogue[{archive, group}] = std::move(shared);
}

void DornTestServer::AddSampleCache(const SampleCache& cache) {
    // Archive 255 holds the indexes: its group 255 is the master index, and its other groups are
    // the indexes of the archives with those ids.
    AddGroup(255, 255, cache.masterIndex);
    for (const SampleArchive& archive : cache.archives) {
        AddGroup(255, archive.id, archive.indexContainer);
        for (const auto& [group, container] : archive.groups) AddGroup(archive.id, group, container);
    }
}

DornTestServer::ConnectionScript DornTestServer::TakeConnectionScript(std::uint32_t index) {
    ConnectionScript script;
    std::lock_guard lock(m_mutex);
    std::swap(script.firstAnswerAfter, m_faults.firstAnswerAfterRequests);  // the next connection only
    // A negative value turns the fault off. With no interval set it is used once and then switched
    // off by the -1.
    if (m_faults.closeAfterBytes >= 0) {
        if (m_faults.closeEveryNthConnection == 0) {
            script.closeAfterBytes = m_faults.closeAfterBytes;
            m_faults.closeAfterBytes = -1;
        } else if ((index - 1) % m_faults.closeEveryNthConnection == 0) {
            // With an interval of 3 this picks connections 1, 4 and 7, and the fault stays set.
            script.closeAfterBytes = m_faults.closeAfterBytes;
        }
    }
    // A silent handshake goes first and leaves the other count alone: with one of each, this
    // connection gets the silent handshake and the next is silent.
    if (m_faults.silentHandshakes > 0) {
        --m_faults.silentHandshakes;
        script.silentHandshake = true;
    } else if (m_faults.silentConnections > 0) {
        --m_faults.silentConnections;
        script.silent = true;
    }
    // Independent of the silent faults, so one connection can take both.
    if (m_faults.dripConnections > 0) {
        --m_faults.dripConnections;
        script.drip = true;
        script.dripMilliseconds = m_faults.dripMilliseconds;
    }
    return script;
}

bool DornTestServer::SendPaced(int fd, const std::uint8_t* bytes, std::size_t length,
                               std::size_t piece, std::uint64_t pauseMicroseconds) {
    // Zero means no pacing: the piece is the whole length, so the pause below is skipped.
    if (piece == 0) piece = length;
    std::size_t done = 0;
    while (done < length) {
        const std::size_t want = std::min(piece, length - done);
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the process. A short send is made up by the loop.
        const ssize_t sent = send(fd, bytes + done, want, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        done += static_cast<std::size_t>(sent);
        {
            // Locked just for the count, so other threads aren't held up during a send or a pause.
            std::lock_guard lock(m_mutex);
            m_bytesSent += static_cast<std::uint64_t>(sent);
        }
        if (piece < length && done < length) {
            // Waits on the socket, so a client that gives up (or Stop) ends
            // the pause at once.
            pollfd watched{fd, POLLRDHUP, 0};
            // Split into seconds and nanoseconds: 1,500,000 microseconds become 1 s and
            // 500,000,000 ns.
            const timespec pause{static_cast<time_t>(pauseMicroseconds / 1'000'000),
                                 static_cast<long>(pauseMicroseconds % 1'000'000 * 1000)};
            // Zero means the pause ran out. An interrupted wait returns -1 and just shortens the
            // pause.
            const int ready = ppoll(&watched, 1, &pause, nullptr);
            if (ready > 0) return false;
        }
    }
    return true;
}

DornTestServer::Container DornTestServer::Find(std::int32_t archive, std::int32_t group) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_catalogue.find({archive, group});
    // Null for an unknown group. The shared pointer keeps the container alive after the lock is
    // released.
    return found == m_catalogue.end() ? nullptr : found->second;
}

void DornTestServer::SetFaults(const DornServerFaults& faults) {
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

DornServerFaults DornTestServer::Faults() const {
    std::lock_guard lock(m_mutex);
    // Shows the counts still left, since TakeConnectionScript uses them up.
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
    // Requests already logged count too. On a timeout the result may hold fewer than count.
    m_requestArrived.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
    return m_requests;
}

std::size_t DornTestServer::ConnectionCount() const {
    return m_listener->ConnectionCount();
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
    // Printed under the lock, so the echo follows the order of the log.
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
    // Wakes every waiter, since each may be waiting for a different count.
    m_requestArrived.notify_all();
    if (m_echo) {
        std::printf("connection %u: %s request archive %d group %d\n", request.connection,
                    request.urgent ? "urgent" : "background", request.archive, request.group);
        std::fflush(stdout);
    }
}

}  // namespace mrth::test
