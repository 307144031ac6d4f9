/*
 * Fetches cache groups over HTTP, several at a time, and reports results through callbacks.
 * enqueue() only files a request under a key; pump() must be called repeatedly, since it polls the
 * active requests and then starts whatever is queued. A request reports success or failure once,
 * from inside poll(), and pump() then frees its slot. dropAll() ends the rest without callbacks
 * and returns their archive and group instead.
 */
#include "tarnwick/morvith3/cache/DornHttpClient.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tarnwick/morvith3/cache/PooledBuffer.h"
#include "web/HttpRequest.h"

namespace mrth::tarnwick {

DornHttpRequest::~DornHttpRequest() = default;

std::string DornHttpRequest::groupUrl(const std::string& base, std::int32_t archive,
                                      std::int32_t group, std::int32_t k, std::int32_t crc,
                                      std::int32_t version) {
    // The fixed text is 25 characters and the five numbers at most 53, so 128 holds them. Archive
    // and group print unsigned, CRC and version signed.
    char tail[128];
    std::snprintf(tail, sizeof tail, "/group?m=0&a=%u&k=%d&g=%u&c=%d&v=%d",
                  static_cast<unsigned>(archive), k, static_cast<unsigned>(group), crc, version);
    return base + tail;
}

void DornHttpRequest::start(const std::string& base, std::int32_t k) {
    if (m_done) return;
    m_request = std::make_unique<HttpRequest>(static_cast<std::uint64_t>(m_trailingZeros));
    m_request->m_maxBodyBytes = HttpBodyLimits::CacheGroupBytes;
    m_request->Get(groupUrl(base, m_archive, m_group, k, m_crc, m_version));
}

bool DornHttpRequest::finished() const {
    return m_done || m_failed || (m_request && m_request->CurrentState() == HttpRequest::Failed);
}

void DornHttpRequest::poll() {
    if (m_done || m_failed || !m_request) return;
    const HttpRequest::State state = m_request->CurrentState();
    // A finished transfer counts as success only with the group content type; with any other it
    // takes the failure branch below.
    if (state == HttpRequest::Done && m_request->m_contentType == DornHttpClient::GroupContentType) {
        m_done = true;
        const std::vector<std::uint8_t>& body = m_request->m_body;
        std::shared_ptr<Buffer> response = allocatePooledBuffer(body.size());
        if (!body.empty()) std::memcpy(response->data(), body.data(), body.size());
        // body refers into m_request, so the copy above has to come before this reset.
        m_request.reset();
        if (m_onSuccess) m_onSuccess(m_archive, m_group, response, m_payload, m_urgent);
    } else if (state == HttpRequest::Done || state == HttpRequest::Failed) {
        m_failed = true;
        m_request.reset();
        if (m_onFailure) m_onFailure(m_archive, m_group, m_urgent);
    }
}

DornHttpClient::DornHttpClient(std::string base, std::int32_t k)
    : m_base(std::move(base)), m_k(k) {
    m_queued.reserve(4);
    m_active.resize(4);
}

DornHttpClient::~DornHttpClient() = default;

std::size_t DornHttpClient::activeCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_active.begin(), m_active.end(), [](const auto& slot) { return slot != nullptr; }));
}

bool DornHttpClient::enqueue(std::int32_t archive, std::int32_t group, std::int32_t crc,
                             std::int32_t version, std::int32_t trailingZeros, bool urgent,
                             DornResponseCallable onSuccess, DornFailureCallable onFailure,
                             const std::vector<std::uint8_t>& payload) {
    // Active and queued requests share the one limit. On false nothing is kept and neither
    // callback will run.
    if (activeCount() + m_queued.size() >= MaxRequests || trailingZeros < 0) return false;
    auto request = std::make_unique<DornHttpRequest>();
    request->m_archive = archive;
    request->m_group = group;
    request->m_crc = crc;
    request->m_version = version;
    request->m_urgent = urgent;
    request->m_trailingZeros = trailingZeros;
    request->m_payload = payload;
    request->m_onSuccess = std::move(onSuccess);
    request->m_onFailure = std::move(onFailure);
    // Archive in the low 8 bits, group above it: archive 2, group 5 gives 5 * 256 + 2 = 1282.
    // m_queued stays sorted by this key, which lower_bound relies on.
    const std::int32_t key = static_cast<std::int32_t>(static_cast<std::uint32_t>(archive & 0xFF) |
                                                       static_cast<std::uint32_t>(group) << 8);
    const auto at = std::lower_bound(m_queued.begin(), m_queued.end(), key,
                                     [](const auto& entry, std::int32_t value) { return entry.first < value; });
    if (at != m_queued.end() && at->first == key) {
        // The newer request takes the place of the one still queued, whose callbacks are then
        // never called.
        at->second = std::move(request);
    } else {
        m_queued.emplace(at, key, std::move(request));
    }
    return true;
}

std::vector<DornDroppedRequest> DornHttpClient::dropAll() {
    std::vector<DornDroppedRequest> dropped;
    auto take = [&](std::unique_ptr<DornHttpRequest>& request) {
        if (request && !request->m_done && !request->m_failed) {
            dropped.push_back({request->m_archive, request->m_group, request->m_urgent});
        }
        request.reset();
    };
    for (auto& slot : m_active) take(slot);
    for (auto& entry : m_queued) take(entry.second);
    m_queued.clear();
    return dropped;
}

bool DornHttpClient::pump() {
    for (std::unique_ptr<DornHttpRequest>& slot : m_active) {
        if (!slot) continue;
        // Callbacks run in here; one that calls enqueue() changes only m_queued, which is walked
        // after this loop, so its request starts in this same pump.
        slot->poll();
        if (slot->finished()) slot.reset();
    }
    for (auto& [key, request] : m_queued) {
        request->start(m_base, m_k);
        const auto free = std::find(m_active.begin(), m_active.end(), nullptr);
        if (free != m_active.end()) {
            *free = std::move(request);
        } else {
            // No slot is free, so the table grows past its first four: four active and two queued
            // make six slots.
            m_active.push_back(std::move(request));
        }
    }
    // The entries now hold null pointers, and the next pump would call start() through them.
    m_queued.clear();
    return true;
}

}  // namespace mrth::tarnwick
