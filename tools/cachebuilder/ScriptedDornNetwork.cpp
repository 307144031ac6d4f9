/*
 * Plays the network end of group downloads in memory: submit logs a request, then fails it,
 * answers it from m_catalogue or parks its pointer in m_open. A parked record leaves m_open
 * through serve, fail, the thread or stop, and whoever removes it completes it. Good answers go to
 * the store's queueWrite; failures and connection events are pushed on m_completions. m_mutex
 * guards the flags, maps and counters and is released before answer runs. A record must stay alive
 * while it is parked, and stop is final because m_stopping is not cleared again.
 */
#include "cachebuilder/ScriptedDornNetwork.h"

#include <cstring>
#include <memory>

#include "core/Crc32.h"
#include "tarnwick/morvith3/cache/DornLocalCache.h"
#include "tarnwick/morvith3/cache/DornRequest.h"
#include "tarnwick/morvith3/cache/DornRequestStack.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::test {

using tarnwick::DornRequest;

ScriptedDornNetwork::ScriptedDornNetwork(tarnwick::DornRequestStack& completions,
                                         tarnwick::DornLocalCache& store)
    : m_completions(completions), m_store(store) {}

ScriptedDornNetwork::~ScriptedDornNetwork() {
    // The thread runs serveLoop on this object, so it must be joined before the members are
    // destroyed. Without a thread nothing happens here, and parked records are cancelled only by
    // an explicit stop.
    if (m_thread.Joinable()) stop();
}

tarnwick::DornNetworkFactory ScriptedDornNetwork::factory(ScriptedDornNetwork*& made,
                                                          bool autoConnect, bool serveOnSubmit) {
    return [&made, autoConnect, serveOnSubmit](tarnwick::DornRequestStack& completions,
                                               tarnwick::DornLocalCache& store) {
        auto network = std::make_unique<ScriptedDornNetwork>(completions, store);
        // Passing false also clears m_connected, which starts out true, so such a network refuses
        // submits until a connection is pushed or set.
        network->setAutoConnect(autoConnect);
        network->setServeOnSubmit(serveOnSubmit);
        // The caller of the factory owns the network, so this pointer is good only while that
        // owner keeps it. The variable behind made is captured by reference and must still exist
        // when the factory is called.
        made = network.get();
        return std::unique_ptr<tarnwick::DornNetwork>(std::move(network));
    };
}

bool ScriptedDornNetwork::setHosts(std::span<const std::string> hosts) {
    {
        const std::lock_guard lock(m_mutex);
        if (hosts.empty()) return false;
        m_hosts.assign(hosts.begin(), hosts.end());
    }
    // requestConnect locks m_mutex itself and std::mutex is not recursive, so the block above has
    // to end first. An empty list has already returned, leaving the old hosts in place and no
    // request counted.
    requestConnect();
    return true;
}

void ScriptedDornNetwork::pushEventLocked(std::int32_t status) {
    // A deque keeps references to its elements valid when it grows at the end, so events pushed
    // earlier stay where they are. They are kept until this object is destroyed.
    DornRequest& event = m_events.emplace_back();
    event.type = DornRequest::Connection;
    event.status = status;
    m_completions.push(event);
}

void ScriptedDornNetwork::requestConnect() {
    const std::lock_guard lock(m_mutex);
    ++m_connectRequests;
    if (m_autoConnect) {
        m_connected = true;
        pushEventLocked(DornRequest::Ok);
    }
}

void ScriptedDornNetwork::pushConnectionEvent(std::int32_t status) {
    const std::lock_guard lock(m_mutex);
    // Any status other than Ok drops the connection. Flag and event change under one lock, so
    // events are queued in the order of the state changes.
    m_connected = status == DornRequest::Ok;
    pushEventLocked(status);
}

void ScriptedDornNetwork::submit(DornRequest& record) {
    record.type = DornRequest::Fetched;
    const Key key{record.archive, record.group};
    std::vector<std::uint8_t> container;
    {
        const std::lock_guard lock(m_mutex);
        m_submissions.push_back(
            {record.archive, record.group, record.kind, record.crc, record.version});
        // The submission is already logged, so refused requests show up in submissions() too. The
        // record never enters m_open on this path.
        if (!m_connected || m_stopping) {
            record.status = DornRequest::IoFailure;
            m_completions.push(record);
            return;
        }
        const auto found = m_catalogue.find(key);
        // A running thread takes precedence over m_serveOnSubmit: the record is parked even if its
        // group is in the catalogue, so the answer comes from the thread.
        if (!m_serveOnSubmit || m_thread.Joinable() || found == m_catalogue.end()) {
            m_open[key] = &record;
            m_wake.notify_one();
            return;
        }
        container = found->second;
    }
    answer(record, container);
}

void ScriptedDornNetwork::answer(DornRequest& record, const std::vector<std::uint8_t>& container) {
    auto data = tarnwick::SharedBuffer::create(container.size());
    if (!container.empty()) std::memcpy(data->data(), container.data(), container.size());
    data->setPosition(0);
    record.expected.store(static_cast<std::uint32_t>(container.size()), std::memory_order_relaxed);
    record.received.store(static_cast<std::uint32_t>(container.size()), std::memory_order_relaxed);
    // A request with both crc and version 0 skips the check. If only the version is set, the CRC
    // is still compared, against 0. On a mismatch the record gets no data and nothing is queued
    // for writing.
    if ((record.crc != 0 || record.version != 0) &&
        Crc32(container.data(), container.size()) != record.crc) {
        record.status = DornRequest::CrcMismatch;
        m_completions.push(record);
        return;
    }
    record.status = DornRequest::Ok;
    record.data = std::move(data);
    m_store.queueWrite(record);
}

DornRequest* ScriptedDornNetwork::takeOpen(const Key& key) {
    // Lookup and removal share one lock, so when serve, fail and the thread compete for a key, one
    // gets the record and the others find nothing.
    const std::lock_guard lock(m_mutex);
    const auto found = m_open.find(key);
    if (found == m_open.end()) return nullptr;
    DornRequest* record = found->second;
    m_open.erase(found);
    return record;
}

bool ScriptedDornNetwork::serve(std::int32_t archive, std::int32_t group,
                                const std::vector<std::uint8_t>& container) {
    DornRequest* record = takeOpen({archive, group});
    if (record == nullptr) return false;
    answer(*record, container);
    return true;
}

bool ScriptedDornNetwork::fail(std::int32_t archive, std::int32_t group, std::int32_t status) {
    DornRequest* record = takeOpen({archive, group});
    if (record == nullptr) return false;
    record->status = status;
    m_completions.push(*record);
    return true;
}

bool ScriptedDornNetwork::progress(std::int32_t archive, std::int32_t group, std::uint32_t received,
                                   std::uint32_t expected) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_open.find({archive, group});
    if (found == m_open.end()) return false;
    // Still under the lock, so the record cannot be taken and completed between the lookup and
    // these two stores.
    found->second->expected.store(expected, std::memory_order_relaxed);
    found->second->received.store(received, std::memory_order_relaxed);
    return true;
}

void ScriptedDornNetwork::setAutoConnect(bool on) {
    const std::lock_guard lock(m_mutex);
    m_autoConnect = on;
    if (!on) m_connected = false;
}

void ScriptedDornNetwork::setServeOnSubmit(bool on) {
    const std::lock_guard lock(m_mutex);
    m_serveOnSubmit = on;
}

void ScriptedDornNetwork::setConnected(bool connected) {
    const std::lock_guard lock(m_mutex);
    m_connected = connected;
}

void ScriptedDornNetwork::addGroup(std::int32_t archive, std::int32_t group,
                                   std::vector<std::uint8_t> container) {
    const std::lock_guard lock(m_mutex);
    m_catalogue[{archive, group}] = std::move(container);
    m_wake.notify_one();
}

bool ScriptedDornNetwork::startThread() {
    return m_thread.Start("FakeDornNet", [this] { serveLoop(); });
}

void ScriptedDornNetwork::serveLoop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        DornRequest* record = nullptr;
        std::vector<std::uint8_t> container;
        // The predicate runs with the lock held and also does the work of taking a record. It
        // returns right after the erase, so the invalidated iterator is not used again. Groups are
        // served in key order, not in order of submission, and requests outside the catalogue stay
        // parked until addGroup wakes the loop.
        m_wake.wait(lock, [&] {
            if (m_stopping) return true;
            for (auto it = m_open.begin(); it != m_open.end(); ++it) {
                const auto found = m_catalogue.find(it->first);
                if (found == m_catalogue.end()) continue;
                record = it->second;
                // Copied, because addGroup may replace the catalogue entry while answer runs
                // without the lock.
                container = found->second;
                m_open.erase(it);
                return true;
            }
            return false;
        });
        if (m_stopping) return;
        lock.unlock();
        answer(*record, container);
        lock.lock();
    }
}

void ScriptedDornNetwork::stop() {
    {
        const std::lock_guard lock(m_mutex);
        ++m_stopCalls;
        m_stopping = true;
        m_wake.notify_all();
    }
    // Joined without the lock, since the loop needs m_mutex to wake and see m_stopping. An answer
    // in progress finishes first; after that, what is left in m_open is cancelled below.
    if (m_thread.Joinable()) static_cast<void>(m_thread.Join());
    std::map<Key, DornRequest*> open;
    {
        const std::lock_guard lock(m_mutex);
        open.swap(m_open);
    }
    for (auto& [key, record] : open) {
        record->status = DornRequest::Cancelled;
        m_completions.push(*record);
    }
}

std::vector<ScriptedDornNetwork::Submission> ScriptedDornNetwork::submissions() const {
    const std::lock_guard lock(m_mutex);
    return m_submissions;
}

std::vector<std::string> ScriptedDornNetwork::hosts() const {
    const std::lock_guard lock(m_mutex);
    return m_hosts;
}

std::size_t ScriptedDornNetwork::openCount() const {
    const std::lock_guard lock(m_mutex);
    // A record the thread has taken but not finished answering is no longer counted, so 0 does not
    // mean that every answer has arrived.
    return m_open.size();
}

std::uint32_t ScriptedDornNetwork::connectRequests() const {
    const std::lock_guard lock(m_mutex);
    return m_connectRequests;
}

std::uint32_t ScriptedDornNetwork::stopCalls() const {
    const std::lock_guard lock(m_mutex);
    return m_stopCalls;
}

}  // namespace mrth::test
