#pragma once
// The cache-download connection against the local test server, driven the
// way the client drives it: submits while connected, failed records sent
// again, a reconnect asked for after a failure with requests open. The store
// is disabled, so answered records come straight to the completion stack.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dornserver/DornTestServer.h"
#include "platform/FilePath.h"
#include "tarnwick/morvith3/cache/ArchiveProvider.h"
#include "tarnwick/morvith3/cache/DornLocalCache.h"
#include "tarnwick/morvith3/cache/DornNetClient.h"
#include "tarnwick/morvith3/cache/tests/DornTestUtil.h"

namespace mrth::tarnwick {

inline std::unique_ptr<test::DornTestServer> StartDornServer(
    const test::DornTestServer::Options& options = {}) {
    std::string error;
    auto server = test::DornTestServer::Start(options, error);
    EXPECT_NE(server, nullptr) << error;
    return server;
}

// A container of the given type whose length field says length, followed
// by the bytes it announces (a decoded length first for compressed types).
inline std::vector<std::uint8_t> FramedContainer(std::uint8_t type, std::uint32_t length,
                                                 std::uint64_t seed) {
    std::vector<std::uint8_t> container{type, static_cast<std::uint8_t>(length >> 24),
                                        static_cast<std::uint8_t>(length >> 16),
                                        static_cast<std::uint8_t>(length >> 8),
                                        static_cast<std::uint8_t>(length)};
    const auto body = Payload(length + (type == 0 ? 0 : 4), seed);
    container.insert(container.end(), body.begin(), body.end());
    return container;
}

class DornNetHarness {
public:
    struct Outcome {
        std::vector<std::int32_t> statuses;  // every status the record came back with
        std::vector<std::uint8_t> data;      // of the successful answer
        std::uint32_t order = 0;             // completion order of the success (1-based)
    };

    explicit DornNetHarness(std::vector<std::string> hosts, DornNetSettings settings = Fast())
        : m_store(m_completions) {
        EXPECT_EQ(m_store.open(FilePath("")), 0);
        m_client = DornNetClient::create(m_completions, m_store, settings);
        EXPECT_NE(m_client, nullptr);
        if (m_client) {
            EXPECT_TRUE(m_client->setHosts(hosts));
        }
    }

    ~DornNetHarness() { stop(); }

    static DornNetSettings Fast() {
        DornNetSettings settings;
        settings.retryPauseMilliseconds = 10;
        settings.unmatchedResponseWaitMilliseconds = 150;
        settings.stalledResponseMilliseconds = 1000;
        return settings;
    }

    // Queues a request; it is submitted while connected.
    DornRequest& request(std::int32_t archive, std::int32_t group,
                         const std::vector<std::uint8_t>* checkedAgainst = nullptr,
                         std::int32_t kind = ArchiveProvider::Urgent) {
        DornRequest& record = m_records.emplace_back();
        record.archive = archive;
        record.group = group;
        record.kind = kind;
        if (checkedAgainst != nullptr) {
            record.crc = CrcOf(*checkedAgainst);
            record.version = 1;
        }
        m_waiting.push_back(&record);
        ++m_open;
        return record;
    }

    // One pass of the logic thread.
    void pump() {
        DornRequest* batch = DornRequestStack::reverse(m_completions.takeAll());
        while (batch != nullptr) {
            DornRequest& record = *batch;
            batch = record.next;
            record.next = nullptr;
            if (record.type == DornRequest::Connection) {
                m_events.push_back(record.status);
                m_connected = record.status == DornRequest::Ok;
                if (!m_connected && m_open > 0) m_client->requestConnect();
                continue;
            }
            Outcome& outcome = m_outcomes[{record.archive, record.group}];
            outcome.statuses.push_back(record.status);
            if (record.status == DornRequest::Ok || record.status == DornRequest::Cancelled) {
                if (record.status == DornRequest::Ok) {
                    outcome.data = BytesOf(record);
                    outcome.order = ++m_completed;
                }
                --m_open;
            } else {
                m_waiting.push_back(&record);  // sent again, as the client does
            }
        }
        while (m_connected && !m_waiting.empty()) {
            DornRequest* record = m_waiting.front();
            m_waiting.pop_front();
            m_client->submit(*record);
        }
    }

    // Pumps until every request is answered; false after a generous bound.
    bool finish() {
        return PumpUntil([&] { pump(); }, [&] { return m_open == 0; });
    }

    void stop() {
        if (m_client) m_client->stop();
        m_store.stop();
        pump();
    }

    const Outcome& outcome(std::int32_t archive, std::int32_t group) {
        return m_outcomes[{archive, group}];
    }
    const std::vector<std::int32_t>& events() const { return m_events; }
    DornNetClient& client() { return *m_client; }
    bool connected() const { return m_connected; }
    std::size_t openCount() const { return m_open; }

private:
    DornRequestStack m_completions;
    DornLocalCache m_store;
    std::unique_ptr<DornNetClient> m_client;
    std::deque<DornRequest> m_records;  // stable addresses
    std::deque<DornRequest*> m_waiting;
    std::map<std::pair<std::int32_t, std::int32_t>, Outcome> m_outcomes;
    std::vector<std::int32_t> m_events;
    std::size_t m_open = 0;
    std::uint32_t m_completed = 0;
    bool m_connected = false;
};

}  // namespace mrth::tarnwick
