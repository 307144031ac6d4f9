#pragma once
// The network half of the cache worker: a named worker task that takes the
// worker's message jobs, fetches indexes and groups over the TCP group stream
// or HTTP, checks and unpacks them, and posts replies back through the task
// scheduler to the worker's reply handler. Everything but the reply handler
// runs on the task's own thread.
//
// Jobs (first byte; integers big-endian):
//   2  configure: primary host, HTTP base, alternate host (each 0-ended),
//      game id (byte), n (u16) and n handshake bytes, k (u16)
//   7  new strings: primary host, HTTP base, alternate host
//   10 the master index over TCP      40 the master index over HTTP
//   20 an archive index: archive (byte), CRC (int), 64 digest bytes
//   30 a group: archive (byte), group, file count (ints), kind, flags (bytes),
//      CRC, version (ints), priority (byte), 64 digest bytes when flags bit 3
// Replies:
//   6  attempts (int), status (int)      10, 40  length (u16), bytes
//   20 archive, status (bytes) [length (int), decoded index]
//   30 archive (byte), group (int), urgent, status (bytes)
//      [length (int), stored form [, length (int), unpacked form when urgent]]

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/WorkerTask.h"
#include "tarnwick/morvith3/cache/DornTaskSettings.h"
#include "tarnwick/morvith3/cache/ZeroedBlock.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

class DornHttpClient;
class DornStream;
class TcpStream;

class DornWorkerTask : public mrth::WorkerTask<Buffer> {
public:
    using ReplyHandler = std::function<void(const std::shared_ptr<Buffer>&)>;

    // The thread's name: 16 characters, so the system keeps 15 of them and
    // the thread record the whole.
    static constexpr const char* ThreadName = "DornWorkerThread";

    enum Job : std::uint8_t {
        JobConfigure = 2,
        JobStrings = 7,
        JobMasterIndex = 10,
        JobArchiveIndex = 20,
        JobGroup = 30,
        JobHttpMasterIndex = 40,
    };
    enum Reply : std::uint8_t {
        ReplyConnection = 6,
        ReplyMasterIndex = 10,
        ReplyArchiveIndex = 20,
        ReplyGroup = 30,
        ReplyHttpMasterIndex = 40,
    };
    enum Status : std::uint8_t {
        StatusOk = 0,
        StatusCrc = 1,
        StatusDigest = 2,
        StatusIndexNotSent = 3,
        StatusUndecodable = 5,
        StatusNotSent = 6,
    };
    // Job-30 flag bits.
    static constexpr std::uint8_t FlagHttp = 1;
    static constexpr std::uint8_t FlagUrgent = 2;
    static constexpr std::uint8_t FlagDigest = 8;
    static constexpr std::uint8_t FlagKeepPacked = 16;
    static constexpr std::uint8_t ImageKind = 3;

    static constexpr std::int64_t ReconnectMilliseconds = 1000;
    static constexpr std::int32_t TickMilliseconds = 5;
    static constexpr std::uint32_t WorkBytes = 1000;

    explicit DornWorkerTask(DornTaskSettings settings = {});
    ~DornWorkerTask() override;

    // The worker's reply handler; replies reach it on the thread that drains
    // the scheduler's queue. Set before the task is started.
    void setReplyHandler(ReplyHandler handler);

    // The job loop's entry points, on the task's thread (tests drive them
    // directly on theirs).
    void handleJob(Buffer& job);
    void tick();

    // The checks of downloaded data (the stream's and HTTP's completions).
    // payload is what makeIndexPayload / makeGroupPayload built.
    void onIndexReceived(std::int32_t archive, const std::shared_ptr<Buffer>& response,
                         const std::vector<std::uint8_t>& payload);
    void onGroupReceived(std::int32_t archive, std::int32_t group,
                         const std::shared_ptr<Buffer>& response,
                         const std::vector<std::uint8_t>& payload, bool urgent);
    [[nodiscard]] static std::vector<std::uint8_t> makeIndexPayload(
        std::int32_t crc, std::span<const std::uint8_t> digest);
    [[nodiscard]] static std::vector<std::uint8_t> makeGroupPayload(
        std::int32_t fileCount, std::uint8_t kind, bool http, std::int32_t crc, bool keepPacked,
        std::span<const std::uint8_t> digest);

    // State, for the owner's diagnostics and tests.
    [[nodiscard]] std::int32_t connectionState() const { return m_state; }
    [[nodiscard]] const std::string& host() const { return m_host; }
    [[nodiscard]] std::int32_t attempts() const { return m_attempts; }
    [[nodiscard]] std::int32_t indexBytes() const { return m_indexBytes; }
    [[nodiscard]] std::int32_t groupBytes() const { return m_groupBytes; }
    [[nodiscard]] std::int32_t skipWords() const { return m_skipWords; }
    [[nodiscard]] const DornStream* stream() const { return m_stream.get(); }
    [[nodiscard]] const DornHttpClient* http() const { return m_http.get(); }

protected:
    void ProcessJob(const JobPtr& job) override;
    void OnCompletion(const JobPtr& reply) override;
    void Update(float seconds, std::uint64_t nowNanoseconds) override;

private:
    std::int64_t nowMilliseconds() const;
    void configure(std::string primary, std::string httpBase, std::string alternate);
    // New stream and HTTP client; what the old ones held is answered as
    // not sent.
    void rebuild();
    void dropSocket();
    void reconnect();
    // A connect that failed or a handshake left unanswered: the next
    // attempt goes to the other host.
    void failAttempt();
    // Past the silence limit in the handshake (no status, no words), with
    // nothing come, the attempt has failed (failAttempt).
    void failIfHandshakeStalled();
    void stepConnection();
    void requestMasterIndex();
    void requestHttpMasterIndex();
    void requestArchiveIndex(Buffer& job);
    void requestGroup(Buffer& job);
    bool connected() const;

    void post(const std::shared_ptr<Buffer>& reply);
    void replyConnection(std::int32_t attempts, std::int32_t status);
    void replyBytes(std::uint8_t type, std::span<const std::uint8_t> bytes);
    void replyIndex(std::int32_t archive, std::uint8_t status, std::span<const std::uint8_t> data);
    void replyGroup(std::int32_t archive, std::int32_t group, bool urgent, std::uint8_t status,
                    std::span<const std::uint8_t> stored = {},
                    const std::vector<std::uint8_t>* unpacked = nullptr);
    // The decoded container of a group, laid out or image-packed; false
    // when it does not decode.
    bool unpackGroup(std::span<const std::uint8_t> container, std::int32_t fileCount,
                     std::uint8_t kind, std::vector<std::uint8_t>& out) const;

    const DornTaskSettings m_settings;
    const Clock& m_clock;
    std::unique_ptr<DornStream> m_stream;
    std::unique_ptr<DornHttpClient> m_http;
    std::shared_ptr<TcpStream> m_socket;
    std::string m_host;
    std::string m_httpBase;
    std::string m_primaryHost;
    std::string m_alternateHost;
    bool m_useAlternate = false;
    std::int32_t m_gameId = 0;
    std::vector<std::uint8_t> m_handshake;
    std::uint16_t m_skipWords = 0;
    std::int32_t m_indexBytes = 0;
    std::int32_t m_groupBytes = 0;
    bool m_configured = false;
    bool m_reconnectWanted = true;
    bool m_attemptPending = false;
    std::int64_t m_lastAttempt = 0;
    bool m_attempted = false;  // m_lastAttempt holds a time
    std::int32_t m_attempts = 0;
    std::int32_t m_state = 0;
    std::int64_t m_handshakeWaitSince = 0;  // ms: states 1 and 2 wait from then
    ZeroedBlock m_work;  // receives the skipped words
    ReplyHandler m_replyHandler;
};

}  // namespace mrth::tarnwick
