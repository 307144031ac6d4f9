#pragma once
// The sign-in ticket part of the Steam bridge. The sign-in code asks for a
// ticket (Request) on the logic thread; the answer, callback 163, arrives on
// the main thread and turns the ticket into upper-case hex text.
//
// The state is changed atomically; the text is written before the state
// says "ready", so a reader that has seen Ready reads the ticket it means.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/SteamRegistration.h"
#include "platform/os/OsSteam.h"

namespace mrth {

class SteamSessionTicket {
public:
    static constexpr std::size_t BufferBytes = 2028;
    enum State : std::int32_t { Idle = 0, Ready = 1, Failed = 2, Requested = 3 };

    // Registers for callback 163 with steam, which outlives the record.
    explicit SteamSessionTicket(os::SteamApi& steam);
    SteamSessionTicket(const SteamSessionTicket&) = delete;
    SteamSessionTicket& operator=(const SteamSessionTicket&) = delete;

    std::int32_t state() const { return m_state.load(std::memory_order_acquire); }
    // The old state.
    std::int32_t exchangeState(std::int32_t state) {
        return m_state.exchange(state, std::memory_order_acq_rel);
    }
    std::string ticketHex() const;

    // The sign-in code's steps. Request marks the ticket requested and asks
    // for one into the buffer; its answer comes with the next callback run.
    // False when no ticket could be asked for.
    bool Request();
    // Gives the ticket back and returns to Idle.
    void Cancel();
    std::uint32_t Handle() const { return m_handle.load(std::memory_order_acquire); }

private:
    void OnResponse(const os::SteamTicketResponse& param);

    os::SteamApi& m_steam;
    mutable std::mutex m_hexLock;
    std::string m_ticketHex;
    std::atomic<std::int32_t> m_state{Idle};
    std::array<std::uint8_t, BufferBytes> m_buffer{};
    std::uint32_t m_length = 0;
    std::atomic<std::uint32_t> m_handle{os::SteamInvalidTicket};
    SteamRegistration<SteamSessionTicket, os::SteamTicketResponse> m_registration;
};

}  // namespace mrth
