#pragma once
// The game client's hiscore lookup. Through the game server: client packet
// 95 asks for the player's entries under a lookup number, and the server's
// reply (packet 107) carries that number back with the results or a
// failure text; a reply under another number is stale and dropped by the
// packet decoder. The website's lookup is not built yet: asking by that
// route fails at once with "No response received".
//
// Logic thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "tarnwick/morvith3/social/HiscoreLookup.h"

namespace mrth::tarnwick {

class Buffer;
class ClientPacketSender;

class ClientHiscoreLookup final : public HiscoreLookup {
public:
    // The text the packet decoder reports for an outcome it does not know.
    static constexpr std::string_view UnknownReplyText = "Unknown server response";
    static constexpr std::string_view NoResponseText = "No response received";
    static constexpr std::int32_t ResultsVersion = 1;
    // Index, rank and value of one skill or activity entry.
    static constexpr std::uint64_t EntryBytes = 10;
    // Overall rank and value.
    static constexpr std::uint64_t OverallBytes = 12;

    explicit ClientHiscoreLookup(ClientPacketSender& sender) : m_sender(sender) {}

    void request(std::string_view playerName, std::string_view tableName) override;
    void requestFromServer(std::string_view playerName, std::int32_t table) override;
    void cancel() override { m_pending = false; }

    // The lookup number a reply must carry; -1 when no request waits.
    std::int32_t pendingNumber() const { return m_pending ? m_requestNumber : -1; }
    // A reply's results record, read from body's position. A malformed
    // record leaves the tables empty and the lookup failed.
    void readServerResults(Buffer& body);
    // A reply's failure text: the tables stay, except for an unknown outcome.
    void failFromServer(const std::string& text);

protected:
    bool busy() const override { return m_pending; }

private:
    // Count entries into the skill (or activity) table; false when the
    // record is too short for them.
    bool readEntries(Buffer& body, std::uint32_t count, bool skills);

    ClientPacketSender& m_sender;
    std::int32_t m_requestNumber = -1;
    bool m_pending = false;
};

}  // namespace mrth::tarnwick
