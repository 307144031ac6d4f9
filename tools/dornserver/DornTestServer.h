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
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/LoopbackListener.h"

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
    // Stream mode: the next response announces this container type.
    std::optional<std::uint8_t> announcedType;
    // Responses go out in pieces of this many bytes with a pause between.
    std::uint32_t trickleBytes = 0;
    std::uint32_t tricklePauseMicroseconds = 100;
    // The next this many connections read the handshake and answer nothing
    // at all, not even the handshake; they stay open until the client goes.
    std::uint32_t silentHandshakes = 0;
    // The next this many connections accept the handshake (the stream
    // mode: the status, the words and the hello), then read and log
    // requests and answer none, as a server that hangs would.
    std::uint32_t silentConnections = 0;
    // The next this many connections send their responses one byte at a
    // time, dripMilliseconds apart.
    std::uint32_t dripConnections = 0;
    std::uint32_t dripMilliseconds = 0;
    // Once this many requests wait on a connection, the first blocks of all
    // but the last go out one after another, then the last whole, then the
    // others whole from the innermost out (the client asks them again
    // implicitly). Spent once used.
    std::uint32_t nestDepth = 0;
    // Every response of these (archive, group) pairs announces
    // ShortGroupExtraBytes more than it carries, as a stored length that
    // lies would: the client reads on into what follows.
    std::vector<std::pair<std::int32_t, std::int32_t>> shortGroups;
    static constexpr std::uint32_t ShortGroupExtraBytes = 600;
    // The next this many responses also announce ShortGroupExtraBytes more
    // than they carry, and their connection then sends nothing more while
    // it stays open and reads requests: a response cut short as the last
    // one on its connection. The next connection answers as usual.
    std::uint32_t shortThenSilentResponses = 0;
};

struct DornServerHandshake {
    std::uint32_t connection = 0;
    std::uint8_t opcode = 0;
    std::uint32_t revision = 0;
    bool accepted = false;
    // Stream mode: the handshake's bytes and the hello that followed.
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> hello;
};

struct DornServerRequest {
    std::uint32_t connection = 0;
    bool urgent = false;
    std::uint8_t priority = 0;  // stream mode
    std::int32_t archive = 0;
    std::int32_t group = 0;
};

class DornTestServer {
public:
    // The framing the server speaks: the cache-download client's 512-byte
    // blocks, or the cache worker's stream (below).
    enum class Mode { Blocks, Stream };

    // The stream mode: the client's handshake bytes are read and answered
    // with a status byte (refuseHandshake: refusalStatus) and skipWords
    // 4-byte words; then the client's 9-byte hello is read. Requests are
    // 6-byte frames (priority << 4 | urgent, archive, group int); each
    // response is the catalogue's container followed, for archives other
    // than 255, by a 2-byte version (0), cut into slices of at most
    // 102,400 bytes, each behind a 5-byte header (archive, group with bit
    // 31 set for a prefetch request).
    struct StreamOptions {
        std::uint32_t handshakeBytes = 0;
        std::uint8_t refusalStatus = 5;
        std::uint16_t skipWords = 0;
    };

    struct Options {
        std::uint32_t revision = 212;
        Mode mode = Mode::Blocks;
        std::uint16_t port = 0;  // 0: the system picks
        StreamOptions stream;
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

    std::uint16_t Port() const { return m_listener->Port(); }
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

    // Ends every open connection, as a network fault would; the server
    // goes on accepting.
    void DropConnections();
    // Ends every connection and joins the threads. Later calls do nothing.
    void Stop();

private:
    class Session;
    using Key = std::pair<std::int32_t, std::int32_t>;
    using Container = std::shared_ptr<const std::vector<std::uint8_t>>;

    // The one-shot faults a connection took from the script when it began.
    struct ConnectionScript {
        std::int64_t closeAfterBytes = -1;
        std::uint32_t firstAnswerAfter = 0;
        bool silentHandshake = false;
        bool silent = false;
        bool drip = false;  // responses go out a byte at a time
        std::uint32_t dripMilliseconds = 0;
    };

    explicit DornTestServer(const Options& options);
    void Serve(int fd, std::uint32_t index);
    ConnectionScript TakeConnectionScript(std::uint32_t index);
    // Sends length bytes in pieces of piece bytes (0: at once) with a pause
    // between them, counting what went. False when a send fails or the
    // connection ends during a pause.
    bool SendPaced(int fd, const std::uint8_t* bytes, std::size_t length, std::size_t piece,
                   std::uint64_t pauseMicroseconds);
    // DornTestServer_Stream.cpp
    void RunStreamSession(int fd, std::uint32_t index, const ConnectionScript& script);
    Container Find(std::int32_t archive, std::int32_t group) const;
    void LogHandshake(const DornServerHandshake& handshake);
    void LogRequest(const DornServerRequest& request);

    const Options m_options;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_requestArrived;
    std::map<Key, Container> m_catalogue;
    DornServerFaults m_faults;
    std::vector<DornServerHandshake> m_handshakes;
    std::vector<DornServerRequest> m_requests;
    std::uint64_t m_bytesSent = 0;
    bool m_echo = false;

    std::unique_ptr<LoopbackListener> m_listener;
};

}  // namespace mrth::test
