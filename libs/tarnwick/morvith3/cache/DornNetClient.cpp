// The cache-download connection: hosts, submits, the thread, connecting and
// stopping.
#include "tarnwick/morvith3/cache/DornNetClient.h"

#include <algorithm>
#include <array>

#include "core/Clock.h"
#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/ArchiveProvider.h"

namespace mrth::tarnwick {

namespace {

constexpr std::string_view AcceptedScheme = "tarnwick://";

// The 4-byte request; the caller has checked that the ids fit.
std::array<std::uint8_t, 4> EncodeRequest(const DornRequest& record) {
    // The group goes high byte first: an urgent request for archive 2, group 300 is 1, 2, 1, 44.
    return {static_cast<std::uint8_t>(record.kind == ArchiveProvider::Urgent ? 1 : 0),
            static_cast<std::uint8_t>(record.archive), static_cast<std::uint8_t>(record.group >> 8),
            static_cast<std::uint8_t>(record.group)};
}

}  // namespace

DornNetClient::DornNetClient(DornRequestStack& completions, DornLocalCache& store,
                             const DornNetSettings& settings)
    : m_completions(completions),
      m_store(store),
      m_settings(settings),
      m_socket(settings.receiveBufferBytes) {
    // These events are reused for each connection, so one must be taken by the client before it is
    // pushed again. The ids of -1 match no request that submit would send.
    for (DornRequest* event : {&m_successEvent, &m_failureEvent}) {
        event->type = DornRequest::Connection;
        event->archive = -1;
        event->group = -1;
    }
    // Before the thread exists: the buffer is the reading thread's afterwards.
    m_socket.prepareReceiveBuffer();
    // Without one, stop waits for a connect in progress to end by itself.
    m_connectCanceller = os::CreateConnectCanceller();
    m_open.reserve(512);
}

std::unique_ptr<DornNetClient> DornNetClient::create(DornRequestStack& completions,
                                                     DornLocalCache& store,
                                                     const DornNetSettings& settings) {
    std::unique_ptr<DornNetClient> client(new DornNetClient(completions, store, settings));
    // The thread keeps a plain pointer to the client. That holds because the thread starts after
    // construction is complete and the destructor joins it through stop.
    if (!client->m_thread.Start("DornNetThread", [raw = client.get()] { raw->run(); }))
        return nullptr;
    return client;
}

DornNetworkFactory DornNetClient::factory(const DornNetSettings& settings) {
    // The settings are copied into the callable, so the caller's object need not outlive it.
    return [settings](DornRequestStack& completions,
                      DornLocalCache& store) -> std::unique_ptr<DornNetwork> {
        return create(completions, store, settings);
    };
}

DornNetClient::~DornNetClient() {
    // The thread may be using the canceller in a connect until stop has joined it, so the
    // canceller is closed afterwards.
    stop();
    os::CloseConnectCanceller(m_connectCanceller);
}

bool DornNetClient::isAcceptedHost(std::string_view entry) {
    const std::size_t colon = entry.find(':');
    const bool hasScheme =
        colon != std::string_view::npos && colon + 1 < entry.size() && entry[colon + 1] == '/';
    if (!hasScheme) return !entry.empty();
    return entry.size() > AcceptedScheme.size() && entry.substr(0, AcceptedScheme.size()) == AcceptedScheme;
}

bool DornNetClient::setHosts(std::span<const std::string> hosts) {
    std::vector<std::string> accepted;
    for (const std::string& entry : hosts) {
        if (!isAcceptedHost(entry)) continue;
        const std::size_t scheme = entry.find("://");
        accepted.push_back(scheme == std::string::npos ? entry : entry.substr(scheme + 3));
    }
    // With no usable entry the old list and any connection stay as they are.
    if (accepted.empty()) return false;
    bool first = false;
    bool leaveHost = false;
    {
        const std::lock_guard lock(m_hostsMutex);
        first = !m_hostsGiven;
        m_hostsGiven = true;
        // A connection is kept when its host is also in the new list; only a host that was dropped
        // is left.
        leaveHost = !m_connectedHost.empty() &&
                    std::find(accepted.begin(), accepted.end(), m_connectedHost) == accepted.end();
        m_hosts = std::move(accepted);
        // The old index belonged to the old list, so the next walk starts at the front.
        m_hostIndex = 0;
    }
    if (first) {
        requestConnect();
        return true;
    }
    // Asking for a connection here could push a failure event the client
    // has not taken yet a second time; the client asks once it has.
    m_hostsReplaced.store(true);
    if (leaveHost) {
        // The receive fails, and the connection ends as any lost one does.
        const std::lock_guard lock(m_socketMutex);
        // During a handshake m_connected is still false, and that attempt is left to finish.
        if (m_socketOpen && m_connected) m_socket.shutdown();
    }
    m_event.set();  // a pause after a failed walk ends: the new hosts are tried
    return true;
}

std::vector<std::string> DornNetClient::hosts() const {
    const std::lock_guard lock(m_hostsMutex);
    return m_hosts;
}

SocketError DornNetClient::lastConnectError() const {
    const std::lock_guard lock(m_hostsMutex);
    return m_lastConnectError;
}

void DornNetClient::requestConnect() {
    // The flag stays set through a whole connection and through failed walks, so repeated calls do
    // nothing until endConnection clears it.
    if (!m_connectRequested.exchange(true)) m_event.set();
}

// The record leaves the caller's hands here: it goes to m_justSent when sent, or back through
// m_completions when not. The caller must not touch it afterwards.
void DornNetClient::submit(DornRequest& record) {
    record.type = DornRequest::Fetched;
    SocketError error;
    // The request carries 8 and 16 bits: anything wider would fetch another group.
    if (record.archive >= 0 && record.archive <= 0xFF && record.group >= 0 &&
        record.group <= 0xFFFF) {
        const std::array<std::uint8_t, 4> request = EncodeRequest(record);
        // The time is set before the push, since the network thread may take the record straight
        // after it.
        record.sentNanoseconds = NowNanoseconds();
        const std::lock_guard lock(m_socketMutex);
        if (m_connected && m_socket.send(request.data(), request.size(), error)) {
            // Pushed under the lock: a reconnect that takes the stack sees
            // every record sent on the connection it replaces.
            if (m_justSent.push(record)) m_event.set();
            return;
        }
    }
    // Ids out of range, a missing connection and a failed send all end here, with the lock already
    // released. Nothing waits for a later connection unless it was sent once.
    fail(record, DornRequest::IoFailure, error.socketError);
}

void DornNetClient::fail(DornRequest& record, std::int32_t status, std::int32_t osError) {
    record.status = status;
    record.osError = osError;
    m_completions.push(record);
}

void DornNetClient::stop() {
    if (m_stopped) return;
    m_stopped = true;
    // The flag is set before the lock is taken. connect checks it under the same lock before it
    // sets m_socketOpen, so either stop sees the open socket or connect sees the flag.
    m_stopping.store(true);
    {
        // Closing alone would not wake a receive on Linux.
        const std::lock_guard lock(m_socketMutex);
        if (m_socketOpen) m_socket.shutdown();
    }
    // The thread can block in a receive, a connect or a wait on the event. The shutdown, the
    // canceller and the event each end one of these, so all three are needed before the join.
    os::RaiseConnectCanceller(m_connectCanceller);
    m_event.set();
    // The join is made without the lock, because the thread needs it in closeSocket to finish.
    static_cast<void>(m_thread.Join());
    const std::lock_guard lock(m_socketMutex);
    m_socket.close();
    m_socketOpen = false;
    m_connected = false;
}

void DornNetClient::run() {
    while (!m_stopping.load()) {
        if (m_connected) {
            // Clearing the request flag is a way to drop a live connection: the failed read then
            // takes the usual path through endConnection.
            if (!m_connectRequested.load()) closeSocket();  // the read below then fails
            const std::int32_t result = readResponse(1);
            if (result != 0) endConnection(result);
        } else if (connect()) {
            publishConnection();
        }
    }
    // Records just sent are taken in first, so that they too are cancelled and go back to the
    // client.
    absorbJustSent();
    for (auto& [key, record] : m_open) fail(*record, DornRequest::Cancelled, 0);
    m_open.clear();
}

void DornNetClient::closeSocket() {
    {
        const std::lock_guard lock(m_socketMutex);
        m_socket.close();
        m_socketOpen = false;
        m_connected = false;
    }
    const std::lock_guard lock(m_hostsMutex);
    m_connectedHost.clear();
}

void DornNetClient::blameInterrupted() {
    // The record whose answer was cut off is failed and removed from m_open, so publishConnection
    // does not send it again. The other open records stay for the next connection.
    if (!m_interruptedKey) return;
    const auto found = m_open.find(*m_interruptedKey);
    m_interruptedKey.reset();
    if (found == m_open.end()) return;
    DornRequest* const record = found->second;
    m_open.erase(found);
    fail(*record, DornRequest::ResponseBroken, 0);
}

void DornNetClient::endConnection(std::int32_t result) {
    blameInterrupted();
    closeSocket();
    // Cleared before the event is pushed: the client may answer the event with requestConnect, and
    // clearing afterwards would lose that request.
    m_connectRequested.store(false);
    m_failureEvent.status = result;
    m_failureEvent.osError = 0;
    m_completions.push(m_failureEvent);
}

bool DornNetClient::connect() {
    if (!m_connectRequested.load()) {
        m_event.wait();
        return false;
    }
    closeSocket();
    std::vector<std::string> hosts;
    std::uint32_t start = 0;
    {
        const std::lock_guard lock(m_hostsMutex);
        // The walk works on a copy, so the lock is not held while a connect blocks.
        hosts = m_hosts;
        start = m_hostIndex;
    }
    m_hostsReplaced.store(false);
    for (std::size_t step = 0; step < hosts.size() && !m_stopping.load(); ++step) {
        // The walk begins at the host that last worked and wraps round: with 3 hosts and a start
        // of 2 it tries 2, 0, 1.
        const std::size_t index = (start + step) % hosts.size();
        SocketError error;
        bool connected = m_socket.connect(hosts[index], error, m_connectCanceller,
                                          m_settings.connectTimeoutMilliseconds);
        if (m_stopping.load()) {
            closeSocket();
            return false;
        }
        if (connected) {
            const std::lock_guard lock(m_socketMutex);
            // Published for stop's shutdown; a stop that came first is seen here.
            if (m_stopping.load()) {
                m_socket.close();
                return false;
            }
            m_socketOpen = true;
            // The handshake's answer is owed at once; later waits set
            // their own limits.
            m_armedMilliseconds = 0;
            if (m_settings.stalledResponseMilliseconds != 0) {
                if (m_socket.setTimeouts(0, m_settings.stalledResponseMilliseconds)) {
                    m_armedMilliseconds = m_settings.stalledResponseMilliseconds;
                } else {
                    LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                               "cache download: no receive limit on %s",
                                               hosts[index].c_str());
                }
            }
        }
        // A refusing host is passed over like one that does not answer.
        if (connected && handshake(error)) {
            const std::lock_guard lock(m_hostsMutex);
            // If the list was replaced during the walk, this index would name some other host, so
            // it is kept only for an unchanged list.
            if (m_hosts == hosts) m_hostIndex = static_cast<std::uint32_t>(index);
            m_connectedHost = hosts[index];
            return true;
        }
        closeSocket();
        const std::lock_guard lock(m_hostsMutex);
        m_lastConnectError = error;
        LogManager::Instance().Log(0, 5, __FILE__, __LINE__,
                                   "cache download: %s failed (code %d, error %d)",
                                   hosts[index].c_str(), error.ownCode, error.socketError);
    }
    // The request flag is still set, so run calls connect again after the pause. The client gets
    // no failure event for a failed walk.
    pauseAfterFailedWalk();
    return false;
}

bool DornNetClient::handshake(SocketError& error) {
    const std::uint32_t revision = m_settings.clientRevision;
    const std::array<std::uint8_t, 5> hello{
        HandshakeOpcode, static_cast<std::uint8_t>(revision >> 24),
        static_cast<std::uint8_t>(revision >> 16), static_cast<std::uint8_t>(revision >> 8),
        static_cast<std::uint8_t>(revision)};
    {
        const std::lock_guard lock(m_socketMutex);
        // The send holds the lock but the read below does not: it may block, and stop needs the
        // lock to shut the socket down and wake it.
        if (!m_socket.send(hello.data(), hello.size(), error)) return false;
    }
    std::uint8_t reply = 0xFF;
    if (!m_socket.read(&reply, 1, error)) return false;
    if (reply != 0) {
        // The refusal code travels in error, so connect logs it and lastConnectError can report
        // it.
        error.ownCode = reply;  // the service's refusal
        return false;
    }
    return true;
}

void DornNetClient::publishConnection() {
    bool resent = true;
    {
        const std::lock_guard lock(m_socketMutex);
        // Requests sent on an earlier connection are still unanswered.
        absorbJustSent();
        m_interruptedKey.reset();
        m_lastReceived = NowNanoseconds();  // the handshake's answer
        // Set under the lock that is held until the resend is over. A submit on another thread
        // waits and then sends its record once; otherwise the record could be taken in and sent
        // twice.
        m_connected = true;
        for (const auto& [key, record] : m_open) {
            const std::array<std::uint8_t, 4> request = EncodeRequest(*record);
            SocketError error;
            if (!m_socket.send(request.data(), request.size(), error)) {
                // The records remain in m_open, so those not sent again now get another try on the
                // next connection.
                resent = false;
                break;
            }
        }
    }
    if (!resent) {
        // Called after the lock is released, because closeSocket takes the same one.
        endConnection(DornRequest::IoFailure);
        return;
    }
    m_successEvent.status = DornRequest::Ok;
    m_completions.push(m_successEvent);
}

void DornNetClient::pauseAfterFailedWalk() {
    // Only stop and a replaced host list end it early: nothing else is sent
    // while not connected.
    const std::uint64_t pause =
        std::uint64_t{m_settings.retryPauseMilliseconds} * NanosecondsPerMillisecond;
    const std::uint64_t deadline = NowNanoseconds() + pause;
    while (!m_stopping.load() && !m_hostsReplaced.load()) {
        const std::uint64_t now = NowNanoseconds();
        if (now >= deadline) return;
        // An early wake that is neither a stop nor a new list waits only for the rest: woken 2
        // seconds into a pause of 5, it waits 3 more.
        static_cast<void>(m_event.waitFor(deadline - now));
    }
}

}  // namespace mrth::tarnwick
