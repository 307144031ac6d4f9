/*
 * Takes the cache worker's job messages, turns them into requests on a TCP stream or an HTTP
 * client, and sends the outcomes back as replies. Control enters in two ways: a job goes through
 * handleJob to one request method, and Update goes through tick, which moves the connection
 * through states 0 to 3 (send handshake, await status, await words, pump). Requests are accepted
 * only in state 3; before that they are answered at once as failed. Those refusals, like failed
 * attempts, set m_reconnectWanted, which reconnect clears when it starts the next attempt. New
 * hosts replace both clients, and what the old ones still held is answered first as not sent.
 */
#include "tarnwick/morvith3/cache/DornWorkerTask.h"

#include <algorithm>
#include <utility>

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/DornHttpClient.h"
#include "tarnwick/morvith3/cache/DornStream.h"
#include "tarnwick/morvith3/net/TcpStream.h"

namespace mrth::tarnwick {

namespace {

// The connection's buffers: the receive ring, the out buffer and the
// kernel's receive and send buffers.
constexpr std::uint64_t RingBytes = 4u << 20;
constexpr std::uint64_t OutBytes = 10240;
constexpr std::int32_t KernelReceiveBytes = 1 << 20;
constexpr std::int32_t KernelSendBytes = 8192;

// After the server's status and words: the client's 8-byte hello (type 6,
// bytes 0, 0, 5, then the fixed number) and the byte 3.
constexpr std::uint8_t HelloType = 6;
constexpr std::uint8_t HelloTail = 3;

// As the archive of a request, 255 means an index, and the group then names the archive it
// describes; 255 in both places is the master index.
constexpr std::int32_t MasterArchive = 255;
constexpr std::int32_t GroupTrailingBytes = 2;
constexpr std::uint8_t MasterPriority = 2;

// Bytes up to the next 0 byte (the 0 consumed); false when none is left.
bool ReadTerminated(Buffer& job, std::string& out) {
    out.clear();
    // A lone 0 byte is a valid empty string: the bytes 'a', 0, 0 read as "a" and then as "". Bytes
    // that run out before a 0 count as failure, even though out then holds them.
    while (job.remaining() > 0) {
        const int byte = job.readUnsignedByte();
        if (byte == 0) return true;
        out.push_back(static_cast<char>(byte));
    }
    return false;
}

}  // namespace

// m_clock is chosen from m_settings, not from the parameter, which has been moved from by then.
// Members initialise in declaration order, so m_settings has to stay declared ahead of m_clock.
DornWorkerTask::DornWorkerTask(DornTaskSettings settings)
    : m_settings(std::move(settings)),
      m_clock(m_settings.clock != nullptr ? *m_settings.clock : ProcessClock()),
      m_work(WorkBytes) {}

DornWorkerTask::~DornWorkerTask() = default;

void DornWorkerTask::setReplyHandler(ReplyHandler handler) { m_replyHandler = std::move(handler); }

void DornWorkerTask::ProcessJob(const JobPtr& job) { handleJob(*job); }

// Replies that come while no handler is set are dropped.
void DornWorkerTask::OnCompletion(const JobPtr& reply) {
    if (m_replyHandler) m_replyHandler(reply);
}

// Both arguments are ignored: all waits run on m_clock, so a clock given in the settings governs
// them. Until a configure message is accepted nothing ticks, even if a host message has already
// built the clients.
void DornWorkerTask::Update(float seconds, std::uint64_t nowNanoseconds) {
    static_cast<void>(seconds);
    static_cast<void>(nowNanoseconds);
    if (m_configured) tick();
}

std::int64_t DornWorkerTask::nowMilliseconds() const {
    return static_cast<std::int64_t>(m_clock.NowNanoseconds() / 1'000'000);
}

// The first byte picks the message type and the rest is read in sequence, so the order of the
// reads is the message format. A message that is cut short or of unknown type is logged and
// dropped without a reply.
void DornWorkerTask::handleJob(Buffer& job) {
    const int type = job.readUnsignedByte();
    switch (type) {
    case JobConfigure: {
        std::string primary, httpBase, alternate;
        bool whole = ReadTerminated(job, primary) && ReadTerminated(job, httpBase) &&
                     ReadTerminated(job, alternate);
        const int gameId = job.readUnsignedByte();
        const int length = job.readUnsignedShort();
        std::vector<std::uint8_t> handshake;
        if (!job.hasOverrun() && job.remaining() >= static_cast<std::uint64_t>(length)) {
            handshake.assign(job.data() + job.position(), job.data() + job.position() + length);
            // The copy above does not move the read position. Without this step the skip count
            // would be read from the handshake's own first bytes.
            job.setPosition(job.position() + static_cast<std::uint64_t>(length));
        } else {
            whole = false;
        }
        const int skipWords = job.readUnsignedShort();
        if (!whole || job.hasOverrun()) {
            LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                       "cache worker: configuration message cut short, dropped");
            return;
        }
        // Members change only once the whole message has parsed, so a dropped one leaves the
        // running configuration as it was.
        m_gameId = gameId;
        m_handshake = std::move(handshake);
        m_skipWords = static_cast<std::uint16_t>(skipWords);
        configure(std::move(primary), std::move(httpBase), std::move(alternate));
        m_configured = true;
        SetTickInterval(TickMilliseconds);
        return;
    }
    // Changes the hosts only; the handshake, game id and skip count keep their earlier values for
    // the next connection.
    case JobStrings: {
        std::string primary, httpBase, alternate;
        if (!ReadTerminated(job, primary) || !ReadTerminated(job, httpBase) ||
            !ReadTerminated(job, alternate)) {
            LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                       "cache worker: host message cut short, dropped");
            return;
        }
        configure(std::move(primary), std::move(httpBase), std::move(alternate));
        return;
    }
    case JobMasterIndex:
        requestMasterIndex();
        return;
    case JobArchiveIndex:
        requestArchiveIndex(job);
        return;
    case JobGroup:
        requestGroup(job);
        return;
    case JobHttpMasterIndex:
        requestHttpMasterIndex();
        return;
    default:
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "cache worker: unknown message type %d dropped", type);
        return;
    }
}

void DornWorkerTask::configure(std::string primary, std::string httpBase, std::string alternate) {
    m_primaryHost = std::move(primary);
    m_httpBase = std::move(httpBase);
    m_alternateHost = std::move(alternate);
    m_useAlternate = false;
    rebuild();
}

void DornWorkerTask::rebuild() {
    m_host = m_useAlternate ? m_alternateHost : m_primaryHost;
    // Requests the old objects held would otherwise stay in flight at the
    // worker for ever: each is answered as not sent.
    std::vector<DornDroppedRequest> dropped;
    if (m_stream) dropped = m_stream->dropAll();
    if (m_http) {
        const std::vector<DornDroppedRequest> http = m_http->dropAll();
        dropped.insert(dropped.end(), http.begin(), http.end());
    }
    // A socket still in its handshake has not been attached to the stream, so the stream's dropAll
    // cannot have closed it.
    dropSocket();
    m_stream = std::make_unique<DornStream>(m_clock, m_settings.streamLimits);
    m_http = std::make_unique<DornHttpClient>(m_httpBase, m_settings.fixedNumber);
    m_state = 0;
    // The new host is still subject to the wait in reconnect, counted from the last attempt to the
    // old one.
    m_reconnectWanted = true;
    for (const DornDroppedRequest& request : dropped) {
        // The two ids tell the kinds apart: (12, 40) is a group, (255, 5) the index of archive 5
        // and (255, 255) the master index.
        if (request.archive != MasterArchive) {
            replyGroup(request.archive, request.group, request.urgent, StatusNotSent);
        } else if (request.group != MasterArchive) {
            replyIndex(request.group, StatusIndexNotSent, {});
        } else {
            replyBytes(ReplyMasterIndex, {});
        }
    }
}

void DornWorkerTask::dropSocket() {
    // Resetting the pointer alone would not end the connection, because after attach the stream
    // shares the socket.
    if (m_socket) m_socket->close();
    m_socket.reset();
}

// A socket is already connected during the handshake. State 3 adds that the stream has it and the
// hello was written.
bool DornWorkerTask::connected() const {
    return m_state == 3 && m_socket && m_socket->isConnected();
}

void DornWorkerTask::tick() {
    // rebuild creates the stream and the HTTP client together, so this check covers both.
    if (!m_stream) return;
    if (m_attemptPending && m_socket && m_socket->state() == TcpStream::Closed) failAttempt();
    if (m_socket && m_socket->isConnected()) {
        stepConnection();
    } else {
        reconnect();
    }
    // Runs whatever the TCP state is, so HTTP requests taken earlier keep moving while the TCP
    // side reconnects.
    m_http->pump();
}

void DornWorkerTask::failAttempt() {
    // The next attempt goes to the other host. The queued requests stay
    // with the stream for the next connection.
    m_attemptPending = false;
    m_useAlternate = !m_useAlternate;
    m_host = m_useAlternate ? m_alternateHost : m_primaryHost;
    dropSocket();
    m_state = 0;
    m_reconnectWanted = true;
    // -1 lies outside the 0 to 255 of a status byte, so it cannot be mistaken for a refusal sent
    // by the server.
    replyConnection(++m_attempts, -1);
}

// The wait may last exactly the limit: with 5000 ms and a start at 1000, the clock at 6000 passes
// and at 6001 fails. Words that arrive in part do not restart it. A limit of 0 means no bound.
void DornWorkerTask::failIfHandshakeStalled() {
    const std::uint32_t limit = m_settings.streamLimits.stalledResponseMilliseconds;
    if (limit == 0 || nowMilliseconds() - m_handshakeWaitSince <= limit) return;
    // A server that took the connection and answers nothing is passed over
    // as one that did not take it.
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                               "cache worker: %s sent no %s in %u ms; trying again",
                               m_host.c_str(), m_state == 1 ? "status" : "words", limit);
    failAttempt();
}

void DornWorkerTask::reconnect() {
    const std::int64_t now = nowMilliseconds();
    // The first attempt goes out at once; later ones need more than ReconnectMilliseconds since
    // the previous start.
    if (m_reconnectWanted && (!m_attempted || now - m_lastAttempt > ReconnectMilliseconds)) {
        dropSocket();
        m_socket = std::make_shared<TcpStream>();
        // A handshake longer than the out buffer would never go out.
        const std::uint64_t outBytes = std::max<std::uint64_t>(OutBytes, m_handshake.size());
        static_cast<void>(m_socket->connect(m_host, RingBytes, outBytes, KernelReceiveBytes,
                                            KernelSendBytes));
        // Recorded whatever connect returned, so a failing host is held to the same wait.
        m_lastAttempt = now;
        m_attempted = true;
        m_attemptPending = true;
        m_reconnectWanted = false;
        m_state = 0;
    } else if (m_socket && !m_socket->isConnected()) {
        dropSocket();
        m_state = 0;
    }
}

// Moves on by at most one state per call, so a new connection takes at least three ticks before
// requests are accepted.
void DornWorkerTask::stepConnection() {
    switch (m_state) {
    case 0:
        if (!m_handshake.empty()) {
            static_cast<void>(m_socket->write(m_handshake.data(), m_handshake.size()));
        }
        m_socket->flush();
        m_state = 1;
        m_handshakeWaitSince = nowMilliseconds();
        return;
    case 1: {
        if (m_socket->available() == 0) {
            failIfHandshakeStalled();
            return;
        }
        std::uint8_t status = 0;
        if (m_socket->read(&status, 1) != 1) return;
        // A refusal keeps the current host, unlike failAttempt, which switches to the other one.
        // The status byte goes into the reply.
        if (status != 0) {
            dropSocket();
            m_state = 0;
            m_attemptPending = false;
            m_reconnectWanted = true;
            replyConnection(++m_attempts, status);
            return;
        }
        m_state = 2;
        // Restarted so that the words get the full limit, however long the status took.
        m_handshakeWaitSince = nowMilliseconds();
        return;
    }
    case 2: {
        const std::uint64_t skipBytes = std::uint64_t{m_skipWords} * 4;
        // Waits for all the words before reading any. Even the largest count, 65,535 words or
        // 262,140 bytes, fits the 4 MiB ring. A count of 0 passes straight through.
        if (m_socket->available() < skipBytes) {
            failIfHandshakeStalled();
            return;
        }
        // The words are not used; they pass through the work buffer a
        // buffer's worth at a time.
        for (std::uint64_t left = skipBytes; left > 0;) {
            const std::uint64_t got =
                m_socket->read(m_work.data(), std::min<std::uint64_t>(left, m_work.size()));
            if (got == 0) return;  // closed meanwhile; the next tick reconnects
            left -= got;
        }
        // The words must be out of the ring by now, since the stream reads the next bytes as slice
        // headers. Queued requests are only marked unsent here; their frames go out from pump in
        // state 3, and so behind the hello.
        m_stream->attach(m_socket);
        const auto fixed = static_cast<std::uint32_t>(m_settings.fixedNumber);
        // The fixed number goes out high byte first: 927 is 3 * 256 + 159, which makes the frame
        // 6, 0, 0, 5, 0, 0, 3, 159, 3. The unsigned copy keeps the shifts free of sign bits.
        const std::uint8_t hello[9] = {HelloType,
                                       0,
                                       0,
                                       5,
                                       static_cast<std::uint8_t>(fixed >> 24),
                                       static_cast<std::uint8_t>(fixed >> 16),
                                       static_cast<std::uint8_t>(fixed >> 8),
                                       static_cast<std::uint8_t>(fixed),
                                       HelloTail};
        static_cast<void>(m_socket->write(hello, sizeof hello));
        m_socket->flush();
        m_state = 3;
        // Held until here, so a close at any point of the handshake counts as a failed attempt and
        // switches hosts, while a later loss does not.
        m_attemptPending = false;
        replyConnection(0, 0);
        return;
    }
    case 3:
        // pump returns false only if requests wait, so an idle connection that closes asks for no
        // new one.
        if (!m_stream->pump()) m_reconnectWanted = true;
        return;
    default:
        m_state = 0;
        m_reconnectWanted = true;
        return;
    }
}

void DornWorkerTask::requestMasterIndex() {
    const bool queued =
        m_stream && connected() &&
        m_stream->enqueue(
            MasterArchive, MasterArchive, 0, true,
            [this](std::int32_t, std::int32_t, const std::shared_ptr<Buffer>& response,
                   const std::vector<std::uint8_t>&, bool) {
                replyBytes(ReplyMasterIndex, {response->data(), response->capacity()});
            },
            {}, MasterPriority);
    if (!queued) {
        // enqueue can also refuse because its list is full; a live connection must not be marked
        // for reconnecting then.
        if (!connected()) m_reconnectWanted = true;
        // This reply has no status field, so empty bytes are what tells the receiver that the
        // request failed.
        replyBytes(ReplyMasterIndex, {});
    }
}

// Needs the TCP connection to be up as well, although the answer comes over HTTP. Refusal and
// later failure both give the same empty reply.
void DornWorkerTask::requestHttpMasterIndex() {
    const bool queued =
        m_http && connected() &&
        m_http->enqueue(
            MasterArchive, MasterArchive, 0, 0, 0, true,
            [this](std::int32_t, std::int32_t, const std::shared_ptr<Buffer>& response,
                   const std::vector<std::uint8_t>&, bool) {
                replyBytes(ReplyHttpMasterIndex, {response->data(), response->capacity()});
            },
            [this](std::int32_t, std::int32_t, bool) { replyBytes(ReplyHttpMasterIndex, {}); },
            {});
    if (!queued) {
        if (!connected()) m_reconnectWanted = true;
        replyBytes(ReplyHttpMasterIndex, {});
    }
}

void DornWorkerTask::requestArchiveIndex(Buffer& job) {
    const int archive = job.readUnsignedByte();
    const std::int32_t crc = job.readInt();
    if (job.hasOverrun()) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "cache worker: index message cut short, dropped");
        return;
    }
    std::span<const std::uint8_t> digest;
    // Here the length alone tells whether a digest is present: with 64 bytes or more left the
    // first 64 are used, with 63 the request goes out without one.
    if (job.remaining() >= 64) digest = {job.data() + job.position(), 64};
    const bool queued =
        m_stream && connected() &&
        m_stream->enqueue(
            MasterArchive, archive, 0, true,
            [this](std::int32_t, std::int32_t group, const std::shared_ptr<Buffer>& response,
                   const std::vector<std::uint8_t>& payload,
                   bool) { onIndexReceived(group, response, payload); },
            makeIndexPayload(crc, digest), 0);
    if (!queued) {
        if (!connected()) m_reconnectWanted = true;
        replyIndex(archive, StatusIndexNotSent, {});
    }
}

void DornWorkerTask::requestGroup(Buffer& job) {
    const int archive = job.readUnsignedByte();
    const std::int32_t group = job.readInt();
    const std::int32_t fileCount = job.readInt();
    const int kind = job.readUnsignedByte();
    const int flags = job.readUnsignedByte();
    const std::int32_t crc = job.readInt();
    const std::int32_t version = job.readInt();
    const int priority = job.readUnsignedByte();
    const bool hasDigest = (flags & FlagDigest) != 0;
    // One check after all the reads is enough, because none of the values is used before it.
    // Unlike in the index message, a flag announces the digest, so a short one drops the message.
    if (job.hasOverrun() || (hasDigest && job.remaining() < 64)) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "cache worker: group message of %llu bytes cut short, dropped",
                                   static_cast<unsigned long long>(job.readableEnd()));
        return;
    }
    const bool urgent = (flags & FlagUrgent) != 0;
    const bool http = (flags & FlagHttp) != 0;
    std::span<const std::uint8_t> digest;
    if (hasDigest) digest = {job.data() + job.position(), 64};
    // Applies to HTTP groups too. State 3 is reached only with both clients built, so they are
    // used below without null checks.
    if (!connected()) {
        m_reconnectWanted = true;
        replyGroup(archive, group, urgent, StatusNotSent);
        return;
    }
    const std::vector<std::uint8_t> payload =
        makeGroupPayload(fileCount, static_cast<std::uint8_t>(kind), http, crc,
                         (flags & FlagKeepPacked) != 0, digest);
    auto received = [this](std::int32_t a, std::int32_t g, const std::shared_ptr<Buffer>& response,
                           const std::vector<std::uint8_t>& data, bool u) {
        onGroupReceived(a, g, response, data, u);
    };
    bool queued;
    if (http) {
        queued = m_http->enqueue(
            archive, group, crc, version, GroupTrailingBytes, urgent, received,
            [this](std::int32_t a, std::int32_t g, bool u) { replyGroup(a, g, u, StatusNotSent); },
            payload);
    } else {
        // The stream takes the priority but neither crc nor version; on this path the crc travels
        // only in the payload. HTTP takes both and no priority.
        queued = m_stream->enqueue(archive, group, GroupTrailingBytes, urgent, received, payload,
                                   static_cast<std::uint8_t>(priority));
    }
    // The connection is up here, so a refusal, such as from a full list, is answered without
    // asking for a reconnect.
    if (!queued) replyGroup(archive, group, urgent, StatusNotSent);
}

}  // namespace mrth::tarnwick
