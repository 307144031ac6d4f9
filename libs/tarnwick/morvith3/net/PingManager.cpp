/*
 * Turns address lookups into background echoes: getResult reads a finished result or passes the
 * address to request, which queues it and wakes or starts a worker. A worker in runWorker takes an
 * address, records it in the sorted result list, sends the echo with no lock held and stores the
 * outcome for later asks. Separate mutexes guard the workers, the queue and the results; where
 * they nest they are taken in that order, and new code must keep to it to avoid deadlock.
 */
#include "tarnwick/morvith3/net/PingManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/os/OsPing.h"
#include "tarnwick/morvith3/net/IpAddress.h"

namespace mrth::tarnwick {

namespace {

constexpr std::uint32_t ProcessEchoTimeoutMs = 1000;

std::size_t addressBytes(std::int32_t family) {
    return family == PingAddress::V6 ? 16 : 4;
}

}  // namespace

PingAddress PingAddress::fromIp(const IpAddress& address) {
    PingAddress ping;
    // Any other kind becomes -1, which request ignores, so such an address never gets a result.
    ping.family =
        address.kind == IpAddress::V4 || address.kind == IpAddress::V6 ? address.kind : -1;
    ping.bytes = address.bytes;
    if (ping.family == V4) std::fill(ping.bytes.begin() + 4, ping.bytes.end(), 0);
    return ping;
}

bool PingAddress::less(const PingAddress& a, const PingAddress& b) {
    if (a.family != b.family) return a.family < b.family;
    // Big-endian bytes compare in the order of their 32-bit value and of
    // their 16-bit words.
    return std::memcmp(a.bytes.data(), b.bytes.data(), addressBytes(a.family)) < 0;
}

bool PingAddress::same(const PingAddress& a, const PingAddress& b) {
    return a.family == b.family &&
           std::memcmp(a.bytes.data(), b.bytes.data(), addressBytes(a.family)) == 0;
}

std::int32_t IcmpPingEcho::echo(const PingAddress& address, std::uint32_t timeoutMs) {
    std::int32_t error = 0;
    return os::SendIcmpEcho(address.family, address.bytes, timeoutMs, error);
}

std::shared_ptr<PingManager> PingManager::create(std::uint32_t timeoutMs,
                                                 std::shared_ptr<PingEcho> echo,
                                                 std::chrono::milliseconds idleLimit) {
    // make_shared cannot reach the private constructor. Shared ownership is required because
    // startWorker calls shared_from_this.
    return std::shared_ptr<PingManager>(new PingManager(timeoutMs, std::move(echo), idleLimit));
}

std::shared_ptr<PingManager> makePingManager() {
    return PingManager::create(ProcessEchoTimeoutMs, std::make_shared<IcmpPingEcho>());
}

PingManager::PingManager(std::uint32_t timeoutMs, std::shared_ptr<PingEcho> echo,
                         std::chrono::milliseconds idleLimit)
    : m_timeoutMs(timeoutMs), m_echo(std::move(echo)), m_idleLimit(idleLimit) {}

PingManager::~PingManager() {
    // Every worker held a reference, so none is inside its loop now; the
    // last one may still be leaving workerMain, or be this very thread.
    stop();
    for (Slot& slot : m_slots) {
        if (slot.thread.Joinable()) (void)slot.thread.Join();
    }
}

void PingManager::stop() {
    std::lock_guard lock(m_workerMutex);
    // Set under the worker mutex, which a worker holds from its stop check until it waits, so no
    // worker can miss the wake.
    m_stopping.store(true, std::memory_order_release);
    m_workerWake.notify_all();
}

std::vector<std::pair<PingAddress, PingResult>>::iterator PingManager::findResult(
    const PingAddress& address) {
    const auto at = std::lower_bound(m_results.begin(), m_results.end(), address,
                                     [](const auto& entry, const PingAddress& key) {
                                         return PingAddress::less(entry.first, key);
                                     });
    // lower_bound gives the first entry not below the address, which may be a different address,
    // hence the equality check.
    return at != m_results.end() && PingAddress::same(at->first, address) ? at : m_results.end();
}

bool PingManager::getResult(const PingAddress& address, bool& failed, std::int32_t& rttMs) {
    if (stopping()) return false;
    {
        // This lock must end before the call to request, which takes the same non-recursive mutex.
        std::lock_guard lock(m_resultMutex);
        const auto entry = findResult(address);
        if (entry != m_results.end() && entry->second.done != 0) {
            failed = entry->second.failed != 0;
            rttMs = failed ? -1 : entry->second.rttMs;
            return true;
        }
    }
    request(address);
    return false;
}

void PingManager::request(const PingAddress& address) {
    if (address.family != PingAddress::V4 && address.family != PingAddress::V6) return;
    {
        // Held from the duplicate check through the push, so no other caller can queue the same
        // address in between.
        std::lock_guard queueLock(m_queueMutex);
        for (const PingAddress& queued : m_queue) {
            if (PingAddress::same(queued, address)) return;
        }
        {
            std::lock_guard resultLock(m_resultMutex);
            if (findResult(address) != m_results.end()) return;
        }
        m_queue.push_back(address);
    }
    // The address is already queued here, and workers look for work under this mutex before they
    // wait, so a worker either finds the address or is already waiting when notified.
    std::lock_guard lock(m_workerMutex);
    if (m_idle.load(std::memory_order_acquire) > 0) m_workerWake.notify_one();
    // A worker that is starting counts as idle, and an idle worker takes one
    // address at a time: more queued addresses than idle workers get
    // another worker rather than waiting behind a busy one.
    startWorker(queuedCount());
}

std::size_t PingManager::queuedCount() const {
    std::lock_guard lock(m_queueMutex);
    return m_queue.size();
}

// Only waits and never queues, so an address nobody requested runs out the whole limit. The
// predicate is tested before the first wait, so a finished echo returns at once.
bool PingManager::waitForResult(const PingAddress& address, std::chrono::milliseconds limit) {
    std::unique_lock lock(m_resultMutex);
    return m_resultDone.wait_for(lock, limit, [&] {
        const auto entry = findResult(address);
        return entry != m_results.end() && entry->second.done != 0;
    });
}

// Under the worker mutex.
void PingManager::startWorker(std::size_t queued) {
    // With three addresses queued and one idle worker, 1 >= 3 fails and one more worker starts;
    // with one of each, 1 >= 1 leaves the address to the idle worker.
    if (stopping() || m_active.load(std::memory_order_acquire) >= MaxWorkers ||
        static_cast<std::size_t>(m_idle.load(std::memory_order_acquire)) >= queued) {
        return;
    }
    const auto free =
        std::find_if(m_slots.begin(), m_slots.end(), [](const Slot& slot) { return !slot.inUse; });
    if (free == m_slots.end()) return;
    const auto index = static_cast<std::int32_t>(free - m_slots.begin());
    // The slot's previous worker has left its loop; it is collected here.
    if (free->thread.Joinable()) (void)free->thread.Join();
    free->inUse = true;
    // Counted before the thread runs, so requests arriving meanwhile see this worker as idle;
    // workerMain takes the idle count back.
    m_active.fetch_add(1, std::memory_order_acq_rel);
    m_idle.fetch_add(1, std::memory_order_acq_rel);
    std::shared_ptr<PingManager> self = shared_from_this();
    const bool started =
        free->thread.Start("Ping " + std::to_string(index), [self, index]() mutable {
            PingManager* manager = self.get();
            manager->workerMain(index);
            // Dropping the last reference ends the manager on this thread.
            self.reset();
        });
    // Undoes the reservation; otherwise the slot would stay taken and the raised idle count would
    // hold back later starts.
    if (!started) {
        free->inUse = false;
        m_active.fetch_sub(1, std::memory_order_acq_rel);
        m_idle.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void PingManager::workerMain(std::int32_t slot) {
    std::unique_lock lock(m_workerMutex);
    m_idle.fetch_sub(1, std::memory_order_acq_rel);
    runWorker(lock);
    // Still under the worker mutex, so a request that gets it next sees the slot free and the
    // lower active count, and can start a replacement.
    m_slots[static_cast<std::size_t>(slot)].inUse = false;
    m_active.fetch_sub(1, std::memory_order_acq_rel);
}

bool PingManager::takeWork(PingAddress& address) {
    {
        std::lock_guard queueLock(m_queueMutex);
        if (!m_queue.empty()) {
            address = m_queue.front();
            m_queue.pop_front();
            return true;
        }
    }
    std::lock_guard resultLock(m_resultMutex);
    for (auto& [entryAddress, result] : m_results) {
        if (result.taken == 0) {
            result.taken = 1;
            address = entryAddress;
            return true;
        }
    }
    return false;
}

void PingManager::runWorker(std::unique_lock<std::mutex>& lock) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastJob = Clock::now();
    while (!stopping()) {
        PingAddress address;
        if (!takeWork(address)) {
            // Idle: a bounded wait, so a worker nobody wakes still ends.
            const Clock::time_point idleEnd = lastJob + m_idleLimit;
            // The limit runs from the end of the last echo, and wakes without work do not extend
            // it: with 5000 ms and an echo that ended at 12 s, the worker ends at about 17 s.
            if (Clock::now() >= idleEnd) break;
            m_idle.fetch_add(1, std::memory_order_acq_rel);
            m_workerWake.wait_until(lock, idleEnd);
            m_idle.fetch_sub(1, std::memory_order_acq_rel);
            continue;
        }
        lock.unlock();
        {
            std::lock_guard resultLock(m_resultMutex);
            auto entry = findResult(address);
            if (entry == m_results.end()) {
                entry =
                    m_results.insert(std::upper_bound(m_results.begin(), m_results.end(), address,
                                                      [](const PingAddress& key, const auto& item) {
                                                          return PingAddress::less(key, item.first);
                                                      }),
                                     {address, PingResult{}});
            }
            // Keeps the pass over the results in takeWork from handing this address to another
            // worker.
            entry->second.taken = 1;
            entry->second.rttMs = 0;
        }
        const std::int32_t rtt = m_echo->echo(address, m_timeoutMs);
        lastJob = Clock::now();
        {
            std::lock_guard resultLock(m_resultMutex);
            // Looked up again because other workers may have inserted entries during the echo,
            // which invalidates vector iterators. Entries are never removed, so the address is
            // still found.
            auto entry = findResult(address);
            entry->second.failed = rtt == -1 ? 1 : 0;
            entry->second.rttMs = rtt;
            entry->second.done = 1;
        }
        // Callers may be waiting for different addresses, so all of them must wake and recheck.
        m_resultDone.notify_all();
        lock.lock();
    }
}

}  // namespace mrth::tarnwick
