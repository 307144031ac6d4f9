#pragma once
// The cache worker's HTTP group download: one GET per group (or the master
// index) from the configured base address, at most 20 requests active and
// queued together. Pumped from the worker task's tick on its thread; the
// transfers run on the worker pool through HttpRequest.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tarnwick/morvith3/cache/DornStream.h"

namespace mrth::tarnwick {

class HttpRequest;

// (archive, group, urgent).
using DornFailureCallable = std::function<void(std::int32_t, std::int32_t, bool)>;

class DornHttpRequest {
public:
    DornHttpRequest() = default;
    ~DornHttpRequest();
    DornHttpRequest(const DornHttpRequest&) = delete;
    DornHttpRequest& operator=(const DornHttpRequest&) = delete;

    // The address of the group under base.
    [[nodiscard]] static std::string groupUrl(const std::string& base, std::int32_t archive,
                                              std::int32_t group, std::int32_t k, std::int32_t crc,
                                              std::int32_t version);

    // Starts the GET on the worker pool, unless done.
    void start(const std::string& base, std::int32_t k);
    // Finishes a transfer that has ended: the success callable for a body
    // of "application/octet-stream", else the failure callable.
    void poll();
    // Done, failed, or its transfer failed: the slot may be freed.
    [[nodiscard]] bool finished() const;

    std::int32_t m_archive = 0;
    std::int32_t m_group = 0;
    std::int32_t m_crc = 0;
    std::int32_t m_version = 0;
    bool m_urgent = false;
    std::int32_t m_trailingZeros = 0;
    std::vector<std::uint8_t> m_payload;
    DornResponseCallable m_onSuccess;
    DornFailureCallable m_onFailure;
    std::unique_ptr<HttpRequest> m_request;
    bool m_done = false;
    bool m_failed = false;
};

class DornHttpClient {
public:
    static constexpr std::size_t MaxRequests = 20;  // active and queued together
    static constexpr const char* GroupContentType = "application/octet-stream";

    // k is the number every URL carries.
    DornHttpClient(std::string base, std::int32_t k);
    ~DornHttpClient();
    DornHttpClient(const DornHttpClient&) = delete;
    DornHttpClient& operator=(const DornHttpClient&) = delete;

    // Queues a request, replacing a queued one for the same archive and
    // group. False (callables dropped) when 20 are active and queued.
    [[nodiscard]] bool enqueue(std::int32_t archive, std::int32_t group, std::int32_t crc,
                               std::int32_t version, std::int32_t trailingZeros, bool urgent,
                               DornResponseCallable onSuccess, DornFailureCallable onFailure,
                               const std::vector<std::uint8_t>& payload);

    // Finishes ended transfers and frees their slots, then starts every
    // queued request. Always true.
    bool pump();

    // Ends every request (waiting for running transfers) without calling
    // its callables; returns what was neither done nor failed.
    [[nodiscard]] std::vector<DornDroppedRequest> dropAll();

    [[nodiscard]] const std::string& base() const { return m_base; }
    [[nodiscard]] std::size_t activeCount() const;
    [[nodiscard]] std::size_t queuedCount() const { return m_queued.size(); }

private:
    std::string m_base;
    std::int32_t m_k;
    // (archive | group << 8, request), sorted by key.
    std::vector<std::pair<std::int32_t, std::unique_ptr<DornHttpRequest>>> m_queued;
    std::vector<std::unique_ptr<DornHttpRequest>> m_active;  // null: a free slot
};

}  // namespace mrth::tarnwick
