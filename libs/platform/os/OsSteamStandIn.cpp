/*
 * Answers the platform interface from memory under one mutex. Requests append copied parameter
 * blocks to a queue; RunCallbacks takes the whole queue and hands each block to the registrations
 * with its id. Init has to succeed before tickets, rich presence or delivery work, and Shutdown
 * drops the queue and session state but keeps the registrations for a later Init. Methods ending
 * in Locked expect the caller to hold the mutex, which is not recursive.
 */
#include "platform/os/OsSteamStandIn.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace mrth::os {

SteamStandIn::SteamStandIn(SteamStandInSettings settings) : m_settings(std::move(settings)) {}

SteamStandIn::~SteamStandIn() {
    // Registrations that outlive the stand-in must not call back into it.
    const std::lock_guard<std::mutex> guard(m_lock);
    // Detach clears the owner pointer, so the callback's own destructor later finds nothing to
    // unregister. UnregisterCallback would lock m_lock a second time here.
    for (SteamCallback* registration : m_registrations) Detach(*registration);
    m_registrations.clear();
}

bool SteamStandIn::Init() {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!m_settings.present) return false;
    m_initialised = true;
    return true;
}

void SteamStandIn::Shutdown() {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_initialised = false;
    // m_registrations and m_lastTicket are left alone: handlers stay registered across a restart,
    // and ticket numbers carry on instead of starting over.
    m_queue.clear();
    m_outstandingTickets.clear();
    m_richPresence.clear();
    // Unstored changes are lost, as on the platform; the next start reads
    // the file again.
    m_statsState = StatsState::NotLoaded;
    m_stats.clear();
    m_achievements.clear();
    m_newAchievements.clear();
}

void SteamStandIn::RunCallbacks() {
    m_runs.fetch_add(1, std::memory_order_relaxed);
    std::vector<QueuedCallback> due;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (!m_initialised) return;
        // The swap empties m_queue in one step, so handlers can queue more without touching the
        // vector being walked.
        due.swap(m_queue);
    }
    // Callbacks queued by a handler wait for the next run.
    for (const QueuedCallback& callback : due) {
        // Matches are copied out so that no lock is held while handlers run; a handler may
        // register, unregister or make requests, which take m_lock themselves.
        std::vector<SteamCallback*> targets;
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            for (SteamCallback* registration : m_registrations) {
                if (registration->CallbackId() == callback.id) targets.push_back(registration);
            }
        }
        for (SteamCallback* target : targets) {
            {
                // A handler run before may have unregistered this one.
                const std::lock_guard<std::mutex> guard(m_lock);
                // Only the address is compared, since target may already be destroyed; it is not
                // dereferenced until found still listed.
                if (std::find(m_registrations.begin(), m_registrations.end(), target) ==
                    m_registrations.end()) {
                    continue;
                }
            }
            // A handler may read ParamBytes() bytes, so a mismatched block is skipped: 16 expected
            // from 8 queued would run past the end.
            if (target->ParamBytes() != callback.param.size()) continue;
            target->Run(callback.param.data());
        }
    }
}

void SteamStandIn::AddRegistration(SteamCallback& callback) {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_registrations.push_back(&callback);
}

void SteamStandIn::RemoveRegistration(SteamCallback& callback) {
    const std::lock_guard<std::mutex> guard(m_lock);
    std::erase(m_registrations, &callback);
}

void SteamStandIn::PostBytes(std::int32_t id, const void* param, std::size_t bytes) {
    const std::lock_guard<std::mutex> guard(m_lock);
    QueueBytesLocked(id, param, bytes);
}

void SteamStandIn::QueueBytesLocked(std::int32_t id, const void* param, std::size_t bytes) {
    QueuedCallback queued;
    queued.id = id;
    queued.param.resize(bytes);
    // Copied because the source can be a local of the caller, like the ticket response, gone
    // before delivery.
    std::memcpy(queued.param.data(), param, bytes);
    m_queue.push_back(std::move(queued));
}

std::uint32_t SteamStandIn::GetAuthSessionTicket(void* buffer, std::int32_t maxBytes,
                                                 std::uint32_t* length) {
    if (length != nullptr) *length = 0;
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!m_initialised) return SteamInvalidTicket;
    SteamTicketResponse response;
    const std::size_t tokenBytes = m_settings.token.size();
    // The sign is tested before the cast, as -1 would become a huge size_t and let any token
    // through. A refused request still queues an answer, with ticket 0 and SteamResultFail; a call
    // before Init queues none.
    if (buffer == nullptr || length == nullptr || maxBytes < 0 ||
        tokenBytes > static_cast<std::size_t>(maxBytes)) {
        response.result = SteamResultFail;
        QueueLocked(SteamTicketResponseId, response);
        return SteamInvalidTicket;
    }
    if (tokenBytes != 0) std::memcpy(buffer, m_settings.token.data(), tokenBytes);
    *length = static_cast<std::uint32_t>(tokenBytes);
    // Counting starts from 0, so the first ticket is 1. After 4294967295 the increment wraps to 0,
    // the invalid value, and the second one moves on to 1.
    if (++m_lastTicket == SteamInvalidTicket) ++m_lastTicket;
    m_outstandingTickets.insert(m_lastTicket);
    response.ticket = m_lastTicket;
    response.result = SteamResultOk;
    QueueLocked(SteamTicketResponseId, response);
    return m_lastTicket;
}

void SteamStandIn::CancelAuthTicket(std::uint32_t ticket) {
    const std::lock_guard<std::mutex> guard(m_lock);
    // An unknown ticket is ignored, and an answer already queued for this one is still delivered.
    m_outstandingTickets.erase(ticket);
}

bool SteamStandIn::BIsTwoFactorEnabled() {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_initialised && m_settings.twoFactorEnabled;
}

void SteamStandIn::ActivateGameOverlayToWebPage(const char*, std::int32_t) {
    // No overlay here; callers ask IsOverlayEnabled first.
}

void SteamStandIn::ClearRichPresence() {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_richPresence.clear();
}

bool SteamStandIn::SetRichPresence(const char* key, const char* value) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!m_initialised || key == nullptr || *key == '\0') return false;
    // An empty value removes the key.
    if (value == nullptr || *value == '\0') {
        m_richPresence.erase(key);
    } else {
        m_richPresence[key] = value;
    }
    return true;
}

void SteamStandIn::SetOverlayNotificationPosition(std::int32_t position) {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_notificationPosition = position;
}

bool SteamStandIn::IsOverlayEnabled() {
    return false;
}

bool SteamStandIn::IsInitialised() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_initialised;
}

std::size_t SteamStandIn::RegisteredCallbackCount() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_registrations.size();
}

std::size_t SteamStandIn::QueuedCallbackCount() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_queue.size();
}

std::size_t SteamStandIn::OutstandingTicketCount() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_outstandingTickets.size();
}

std::string SteamStandIn::RichPresence(const std::string& key) const {
    const std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_richPresence.find(key);
    // Returned as a copy, since the map may change once the lock is released.
    return found == m_richPresence.end() ? std::string() : found->second;
}

std::int32_t SteamStandIn::OverlayNotificationPosition() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_notificationPosition;
}

std::string SteamStandIn::StatsError() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_statsError;
}

}  // namespace mrth::os
