#pragma once
// One in-flight group request of the cache-download client, also used for
// connection events and store markers. A record belongs to one owner at a
// time: the client's in-flight table, one lock-free stack, the store thread
// or the network thread. Whoever pushes it onto a stack does not touch it
// afterwards.

#include <atomic>
#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class Buffer;

struct DornRequest {
    // type
    static constexpr std::int32_t Marker = 0;      // store flush or stop marker
    static constexpr std::int32_t Fetched = 1;     // from the network; the store writes it
    static constexpr std::int32_t StoreRead = 2;   // read from the store
    static constexpr std::int32_t Connection = 3;  // connection event of the network side
    // status
    static constexpr std::int32_t Ok = 0;
    static constexpr std::int32_t IoFailure = -1;  // input/output or connection failure
    static constexpr std::int32_t Cancelled = -2;  // open when the network side stopped
    static constexpr std::int32_t CrcMismatch = -3;
    // Its response ended the connection: cut short, or so long that the
    // reader took the next responses for it.
    static constexpr std::int32_t ResponseBroken = -4;
    static constexpr std::int32_t StoreFailure = 5;

    DornRequest() = default;
    DornRequest(const DornRequest&) = delete;
    DornRequest& operator=(const DornRequest&) = delete;

    DornRequest* next = nullptr;  // link on whichever stack holds the record
    std::int32_t archive = 0;     // 255 for indexes
    std::int32_t group = 0;       // for an index, the archive id
    std::int32_t kind = 0;        // as in the provider's request list
    std::uint32_t crc = 0;
    std::uint32_t version = 0;
    std::int32_t status = Ok;
    std::int32_t osError = 0;  // the system's error number behind a failure
    std::int32_t type = Marker;
    std::shared_ptr<Buffer> data;  // the group's container
    // Progress of the network transfer: written by the network thread while
    // the logic thread reads them for percentages.
    std::atomic<std::uint32_t> received{0};
    std::atomic<std::uint32_t> expected{0};
    // When the logic thread last sent it (monotonic): from then on the
    // network thread counts silence against the connection.
    std::uint64_t sentNanoseconds = 0;
    // The group's index entry in the store.
    std::uint32_t sector = 0;
    std::uint32_t size = 0;
    bool entryFound = false;
    bool written = false;
    bool stop = false;  // store markers: the stop marker
};

}  // namespace mrth::tarnwick
