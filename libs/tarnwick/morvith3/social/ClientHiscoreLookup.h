#pragma once
// The game client's hiscore lookup. Through the game server: client packet
// 95 asks for the player's entries under a lookup number, and the server's
// reply (packet 107) carries that number back with the results or a
// failure text; a reply under another number is stale and dropped by the
// packet decoder. Through the website: a GET of the table's lookup page on
// the worker pool, whose CSV body handleResponse() reads once it is done.
//
// Logic thread only (the transfer itself runs on the worker pool).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tarnwick/morvith3/social/HiscoreLookup.h"

namespace mrth::tarnwick {

class Buffer;
class ClientPacketSender;
class HttpRequest;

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

    // Skill lines that follow the overall line of a website answer.
    static constexpr std::int32_t CsvSkillLines = 23;

    // websiteAddress gives the secure website's base address (ending in
    // '/') when a website lookup starts; without one such lookups fail.
    ClientHiscoreLookup(ClientPacketSender& sender, std::function<std::string()> websiteAddress);
    ~ClientHiscoreLookup() override;
    ClientHiscoreLookup(const ClientHiscoreLookup&) = delete;
    ClientHiscoreLookup& operator=(const ClientHiscoreLookup&) = delete;

    void request(std::string_view playerName, std::string_view tableName) override;
    void requestFromServer(std::string_view playerName, std::int32_t table) override;
    void cancel() override;

    // Once per logged-in tick: a finished website lookup is read and let go.
    void handleResponse();
    // A website answer's body into the tables: the overall line, 23 skill
    // lines, then activity lines. False, failed with the reason, on a line
    // that does not read.
    bool parseCsv(std::string_view body);
    // The address of the lookup page; the name percent-encoded as UTF-8.
    static std::string lookupAddress(std::string_view base, std::string_view tableName,
                                     std::string_view playerName);

    // The lookup number a reply must carry; -1 when no request waits.
    std::int32_t pendingNumber() const { return m_pending ? m_requestNumber : -1; }
    // A reply's results record, read from body's position. A malformed
    // record leaves the tables empty and the lookup failed.
    void readServerResults(Buffer& body);
    // A reply of outcome 1: failed with its text, the tables kept.
    void failFromServer(const std::string& text);
    // A reply of any other outcome: the tables emptied, failed with
    // "Unknown server response".
    void unknownServerReply();
    // The game connection is gone: a server request still waiting can no
    // longer be answered, so it fails instead of showing busy for ever.
    void connectionLost();

protected:
    bool busy() const override;

private:
    // Count entries into the skill (or activity) table; false when the
    // record is too short for them.
    bool readEntries(Buffer& body, std::uint32_t count, bool skills);

    ClientPacketSender& m_sender;
    std::function<std::string()> m_websiteAddress;
    std::unique_ptr<HttpRequest> m_download;
    std::int32_t m_requestNumber = -1;
    bool m_pending = false;
};

}  // namespace mrth::tarnwick
