#pragma once
// A local cache-download server for tests. It listens on 127.0.0.1 on a port
// the system picks, checks each handshake against its own revision, reads
// 4-byte group requests and answers them from its catalogue, urgent ones
// first, in the block framing of DornResponse.h. Every handshake and
// request is logged. Faults are scripted (DornServerFaults) and may change
// while it serves.
//
// Each connection gets its own thread; Stop (or the destructor) wakes every
// connection, also stalled ones, and joins all threads.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Thread.h"

namespace mrth::test {

struct SampleCache;

struct DornServerFaults {
    bool refuseHandshake = false;  // every handshake gets a refusal
    // A connection closes once it has sent this many response bytes (-1:
    // never): only the next connection, after which the fault is spent, or
    // with closeEveryNthConnection N, connections 1, 1 + N, 1 + 2N, ...
    std::int64_t closeAfterBytes = -1;
    std::uint32_t closeEveryNthConnection = 0;
    std::uint32_t corruptResponses = 0;            // the next N responses end with a flipped byte
    std::optional<std::uint32_t> announcedLength;  // the next response announces this length
    // Before the next response, the first block of this (archive, group),
    // which nobody asked for.
    std::optional<std::pair<std::int32_t, std::int32_t>> unrequested;
    bool stall = false;  // requests are read and logged, never answered
    // The next connection sends its first response only once this many
    // requests wait on it, so a test knows which requests the server has read.
    std::uint32_t firstAnswerAfterRequests = 0;
    // Responses go out in pieces of this many bytes with a pause between.
    std::uint32_t trickleBytes = 0;
    std::uint32_t tricklePauseMicroseconds = 100;
    // Once this many requests wait on a connection, the first blocks of all
    // but the last go out one after another, then the last whole, then the
    // others whole from the innermost out (the client asks them again
    // implicitly). Spent once used.
    std::uint32_t nestDepth = 0;
};

struct DornServerHandshake {
    std::uint32_t connection = 0;
    std::uint8_t opcode = 0;
    std::uint32_t revision = 0;
    bool accepted = false;
};

struct DornServerRequest {
    std::uint32_t connection = 0;
    bool urgent = false;
    std::int32_t archive = 0;
    std::int32_t group = 0;
};

class DornTestServer {
public:
    // The framing the server speaks. Only the block framing exists; another
    // mode would get its own serving loop beside it.
    enum class Mode { Blocks };

    struct Options {
        std::uint32_t revision = 212;
        Mode mode = Mode::Blocks;
        std::uint16_t port = 0;  // 0: the system picks
    };

    static constexpr std::uint8_t HandshakeOpcode = 15;
    static constexpr std::uint8_t Accepted = 0;
    static constexpr std::uint8_t OutOfDate = 6;

    // Binds 127.0.0.1 and starts serving; null, with the reason in error,
    // on failure.
    static std::unique_ptr<DornTestServer> Start(const Options& options, std::string& error);
    ~DornTestServer();
    DornTestServer(const DornTestServer&) = delete;
    DornTestServer& operator=(const DornTestServer&) = delete;

    std::uint16_t Port() const { return m_port; }
    // "127.0.0.1:<port>"
    std::string HostAndPort() const;

    // The catalogue: what the server answers for each (archive, group).
    void AddGroup(std::int32_t archive, std::int32_t group, std::vector<std::uint8_t> container);
    // The master index (255, 255), every archive index (255, archive) and
    // every group of a builder cache.
    void AddSampleCache(const SampleCache& cache);

    void SetFaults(const DornServerFaults& faults);
    DornServerFaults Faults() const;

    std::vector<DornServerHandshake> Handshakes() const;
    std::vector<DornServerRequest> Requests() const;
    // The requests so far, after waiting (at most timeout) for count of them.
    std::vector<DornServerRequest> WaitForRequests(std::size_t count,
                                                   std::chrono::milliseconds timeout) const;
    std::size_t ConnectionCount() const;
    // Bytes of responses sent, all connections together.
    std::uint64_t BytesSent() const;
    // Logs each handshake and request to standard output as well.
    void SetEcho(bool on);

    // Ends every connection and joins the threads. Later calls do nothing.
    void Stop();

private:
    struct Connection {
        Thread thread;
        std::uint32_t index = 0;
        int fd = -1;        // closed by the connection's thread, under m_mutex
        bool done = false;  // under m_mutex
    };
    class Session;
    using Key = std::pair<std::int32_t, std::int32_t>;
    using Container = std::shared_ptr<const std::vector<std::uint8_t>>;

    DornTestServer(const Options& options, int listenFd, std::uint16_t port, int wakeRead,
                   int wakeWrite);
    void AcceptLoop();
    void Serve(Connection& connection);
    void ReapFinished();
    Container Find(std::int32_t archive, std::int32_t group) const;
    void LogHandshake(const DornServerHandshake& handshake);
    void LogRequest(const DornServerRequest& request);

    const Options m_options;
    const int m_listenFd;
    const std::uint16_t m_port;
    const int m_wakeRead;  // readable once the server stops
    const int m_wakeWrite;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_requestArrived;
    std::map<Key, Container> m_catalogue;
    DornServerFaults m_faults;
    std::vector<DornServerHandshake> m_handshakes;
    std::vector<DornServerRequest> m_requests;
    std::list<Connection> m_connections;
    std::uint32_t m_connectionCount = 0;
    std::uint64_t m_bytesSent = 0;
    bool m_echo = false;
    bool m_stopping = false;

    Thread m_acceptThread;
    std::mutex m_stopMutex;
    bool m_stopped = false;
};

}  // namespace mrth::test
