#pragma once
// Measures how long network addresses take to answer an ICMP echo without
// ever blocking its caller: the first ask for an address queues an echo,
// a later ask answers with the result once a worker thread has it. Each
// address is pinged once for the life of the manager. Up to 16 workers
// ("Ping <slot>") share a FIFO queue; a worker that has had no work for
// 5 s ends.
//
// Threads: any thread may ask; the owner holds the manager through a
// shared pointer and so does every running worker, so the manager goes
// once the owner has dropped it and the last worker has ended. stop()
// wakes every worker; busy ones finish their current echo first.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Thread.h"

namespace mrth::tarnwick {

struct IpAddress;

struct PingAddress {
    static constexpr std::int32_t V4 = 0;
    static constexpr std::int32_t V6 = 1;

    std::int32_t family = V4;
    std::array<std::uint8_t, 16> bytes{};  // IPv4 in the first 4

    // A connected peer's address; family -1 when it has none.
    static PingAddress fromIp(const IpAddress& address);
    // The lower family first; IPv4 by its 32-bit value, IPv6 by its eight
    // 16-bit words in order.
    static bool less(const PingAddress& a, const PingAddress& b);
    // IPv4 compares its 4 bytes, IPv6 all 16.
    static bool same(const PingAddress& a, const PingAddress& b);
};

struct PingResult {
    std::uint8_t taken = 0;  // a worker has started the echo
    std::uint8_t done = 0;
    std::uint8_t failed = 0;
    std::int32_t rttMs = -1;
};

// Sends one echo and answers the round trip in milliseconds, or -1 when it
// could not be sent or no reply came in time. Called from the workers.
class PingEcho {
public:
    virtual ~PingEcho() = default;
    virtual std::int32_t echo(const PingAddress& address, std::uint32_t timeoutMs) = 0;
};

// The host's ICMP echo (os::SendIcmpEcho).
class IcmpPingEcho final : public PingEcho {
public:
    std::int32_t echo(const PingAddress& address, std::uint32_t timeoutMs) override;
};

class PingManager : public std::enable_shared_from_this<PingManager> {
public:
    static constexpr std::int32_t MaxWorkers = 16;
    static constexpr std::chrono::milliseconds IdleLimit{5000};

    // A manager whose echoes wait up to timeoutMs and whose workers end
    // after idleLimit without work.
    [[nodiscard]] static std::shared_ptr<PingManager> create(
        std::uint32_t timeoutMs, std::shared_ptr<PingEcho> echo,
        std::chrono::milliseconds idleLimit = IdleLimit);
    ~PingManager();
    PingManager(const PingManager&) = delete;
    PingManager& operator=(const PingManager&) = delete;

    // True with the failed flag and the round trip (-1 when failed) once
    // the address's echo is done; otherwise queues it and answers false.
    // False while stopping.
    bool getResult(const PingAddress& address, bool& failed, std::int32_t& rttMs);
    // Queues an echo of the address unless it is queued or has a result.
    void request(const PingAddress& address);
    // The owner lets go: no new work, every waiting worker wakes and ends.
    void stop();
    [[nodiscard]] bool stopping() const { return m_stopping.load(std::memory_order_acquire); }

    // Waits up to limit for the address's echo to be done; true when it is.
    bool waitForResult(const PingAddress& address, std::chrono::milliseconds limit);
    [[nodiscard]] std::int32_t activeWorkers() const {
        return m_active.load(std::memory_order_acquire);
    }
    [[nodiscard]] std::size_t queuedCount() const;

private:
    struct Slot {
        bool inUse = false;
        Thread thread;
    };

    PingManager(std::uint32_t timeoutMs, std::shared_ptr<PingEcho> echo,
                std::chrono::milliseconds idleLimit);
    // Starts a worker unless 16 run, the manager stops, or the idle
    // workers are at least as many as the queued addresses.
    void startWorker(std::size_t queued);
    void workerMain(std::int32_t slot);
    // Under the worker mutex, released around each echo.
    void runWorker(std::unique_lock<std::mutex>& lock);
    // The next address: the queue's head, else a result entry not yet
    // taken (marked taken). False when there is none.
    bool takeWork(PingAddress& address);
    // The entry of the address in the sorted result list, or its end.
    std::vector<std::pair<PingAddress, PingResult>>::iterator findResult(
        const PingAddress& address);

    const std::uint32_t m_timeoutMs;
    const std::shared_ptr<PingEcho> m_echo;
    const std::chrono::milliseconds m_idleLimit;
    std::atomic<std::int32_t> m_active{0};
    std::atomic<std::int32_t> m_idle{0};
    std::atomic<bool> m_stopping{false};

    // Guards the slots and the waits of idle workers.
    std::mutex m_workerMutex;
    std::condition_variable m_workerWake;
    std::array<Slot, MaxWorkers> m_slots;

    std::mutex m_resultMutex;
    std::condition_variable m_resultDone;
    std::vector<std::pair<PingAddress, PingResult>> m_results;  // sorted by less

    mutable std::mutex m_queueMutex;
    std::deque<PingAddress> m_queue;
};

// The process's manager: ICMP echoes with a 1000 ms time-out.
[[nodiscard]] std::shared_ptr<PingManager> makePingManager();

}  // namespace mrth::tarnwick
