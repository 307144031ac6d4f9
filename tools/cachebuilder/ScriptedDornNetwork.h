#pragma once
// A scripted network side for the cache-download client: no sockets. It
// records what the client asks, answers from a catalogue of group
// containers and lets a test push connection events, answers, failures and
// progress by hand. Answers go through the store (queueWrite) as the real
// network side's do; a container that fails the request's CRC goes back
// with -3. With startThread the catalogue is served from a thread of its
// own, "FakeDornNet", as the real network thread would.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Thread.h"
#include "tarnwick/morvith3/cache/DornNetwork.h"

namespace mrth::tarnwick {
class DornLocalCache;
class DornRequestStack;
struct DornRequest;
}  // namespace mrth::tarnwick

namespace mrth::test {

class ScriptedDornNetwork final : public tarnwick::DornNetwork {
public:
    struct Submission {
        std::int32_t archive = 0;
        std::int32_t group = 0;
        std::int32_t kind = 0;
        std::uint32_t crc = 0;
        std::uint32_t version = 0;
    };

    ScriptedDornNetwork(tarnwick::DornRequestStack& completions, tarnwick::DornLocalCache& store);
    ~ScriptedDornNetwork() override;

    // A factory for DornClient that also reports the instance it made.
    [[nodiscard]] static tarnwick::DornNetworkFactory factory(ScriptedDornNetwork*& made,
                                                              bool autoConnect = true,
                                                              bool serveOnSubmit = true);

    bool setHosts(std::span<const std::string> hosts) override;
    void requestConnect() override;
    void submit(tarnwick::DornRequest& record) override;
    void stop() override;

    // Script. autoConnect answers every connect request with a success
    // event; serveOnSubmit answers a submitted group from the catalogue at
    // once. Without a connection, submits fail with -1.
    void setAutoConnect(bool on);
    void setServeOnSubmit(bool on);
    void setConnected(bool connected);
    void addGroup(std::int32_t archive, std::int32_t group, std::vector<std::uint8_t> container);
    void pushConnectionEvent(std::int32_t status);
    // False when no such request is open.
    bool serve(std::int32_t archive, std::int32_t group,
               const std::vector<std::uint8_t>& container);
    bool fail(std::int32_t archive, std::int32_t group, std::int32_t status);
    bool progress(std::int32_t archive, std::int32_t group, std::uint32_t received,
                  std::uint32_t expected);
    // Serves catalogue groups from a thread until stop.
    [[nodiscard]] bool startThread();

    [[nodiscard]] std::vector<Submission> submissions() const;
    [[nodiscard]] std::vector<std::string> hosts() const;
    [[nodiscard]] std::size_t openCount() const;
    [[nodiscard]] std::uint32_t connectRequests() const;
    [[nodiscard]] std::uint32_t stopCalls() const;

private:
    using Key = std::pair<std::int32_t, std::int32_t>;

    tarnwick::DornRequest* takeOpen(const Key& key);
    void answer(tarnwick::DornRequest& record, const std::vector<std::uint8_t>& container);
    void pushEventLocked(std::int32_t status);
    void serveLoop();

    tarnwick::DornRequestStack& m_completions;
    tarnwick::DornLocalCache& m_store;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_autoConnect = true;
    bool m_serveOnSubmit = true;
    bool m_connected = true;
    bool m_stopping = false;
    std::vector<std::string> m_hosts;
    std::map<Key, std::vector<std::uint8_t>> m_catalogue;
    std::map<Key, tarnwick::DornRequest*> m_open;
    std::vector<Submission> m_submissions;
    std::deque<tarnwick::DornRequest> m_events;  // stable addresses
    std::uint32_t m_connectRequests = 0;
    std::uint32_t m_stopCalls = 0;
    Thread m_thread;
};

}  // namespace mrth::test
