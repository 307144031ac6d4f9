/*
 * Requests a session ticket into a fixed buffer and, when the platform answers, turns those bytes
 * into hex text. The atomic state tells readers how far the request has come, while the lock
 * covers only the text.
 */
#include "platform/SteamSessionTicket.h"

#include <algorithm>

namespace mrth {

SteamSessionTicket::SteamSessionTicket(os::SteamApi& steam)
    : m_steam(steam), m_registration(*this, &SteamSessionTicket::OnResponse) {
    m_steam.RegisterCallback(m_registration, os::SteamTicketResponseId);
}

std::string SteamSessionTicket::ticketHex() const {
    const std::lock_guard<std::mutex> guard(m_hexLock);
    return m_ticketHex;
}

bool SteamSessionTicket::Request() {
    // Requested before the call: the answer may be delivered on the main
    // thread before the call has returned here.
    exchangeState(Requested);
    const std::uint32_t handle = m_steam.GetAuthSessionTicket(
        m_buffer.data(), static_cast<std::int32_t>(BufferBytes), &m_length);
    m_handle.store(handle, std::memory_order_release);
    return handle != os::SteamInvalidTicket;
}

void SteamSessionTicket::Cancel() {
    // The exchange takes the handle out in one step, so a repeated Cancel finds the invalid value
    // and does not give the same ticket back twice.
    const std::uint32_t handle =
        m_handle.exchange(os::SteamInvalidTicket, std::memory_order_acq_rel);
    if (handle != os::SteamInvalidTicket) m_steam.CancelAuthTicket(handle);
    exchangeState(Idle);
}

void SteamSessionTicket::OnResponse(const os::SteamTicketResponse& param) {
    if (param.result != os::SteamResultOk) {
        exchangeState(Failed);  // the previous text stays
        return;
    }
    static constexpr char Digits[] = "0123456789ABCDEF";
    // Keeps the reads inside the buffer whatever length was reported; a full 2028 bytes become
    // 4056 digits.
    const std::size_t length = std::min<std::size_t>(m_length, BufferBytes);
    std::string hex;
    hex.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        // High half first: byte 0x3C becomes "3C".
        hex.push_back(Digits[m_buffer[i] >> 4]);
        hex.push_back(Digits[m_buffer[i] & 0x0F]);
    }
    {
        // The text is built before locking, so readers wait only for the move.
        const std::lock_guard<std::mutex> guard(m_hexLock);
        m_ticketHex = std::move(hex);
    }
    exchangeState(Ready);
}

}  // namespace mrth
