/*
 * Fetches a player's hiscores over one of two routes and fills the tables of the HiscoreLookup
 * base. A website lookup starts in request(), and handleResponse(), called each tick, parses the
 * finished CSV body and then lets the download go. A server lookup starts in requestFromServer(),
 * which keeps the number its reply must carry, and readServerResults() decodes the binary record.
 * m_download and m_pending are the running state that busy() reports, so each way out of a lookup
 * has to clear them.
 */
#include "tarnwick/morvith3/social/ClientHiscoreLookup.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/Cp1252.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/social/DecimalScan.h"
#include "web/HttpRequest.h"

namespace mrth::tarnwick {

namespace {

constexpr std::int32_t HttpOk = 200;

// These characters may stand in a URL query unescaped; lookupAddress() percent-encodes the rest.
// Plain ranges do not depend on the locale, as isalnum would.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// "rank,level,value" (the level is skipped) or, without the level, "rank,value".
bool readCsvEntry(std::string_view line, bool withLevel, HiscoreEntry& out) {
    std::int32_t rank = 0;
    std::int32_t level = 0;
    std::int64_t value = 0;
    if (!scanDecimal(line, rank) || !scanComma(line)) return false;
    if (withLevel && (!scanDecimal(line, level) || !scanComma(line))) return false;
    // out is written only after all fields have scanned, so a bad line leaves it untouched. Rank 1
    // becomes 0, while -1 stays -1.
    if (!scanDecimal(line, value)) return false;
    // The website counts ranks from 1; unranked (0 or below) stays.
    out.rank = rank > 0 ? rank - 1 : rank;
    out.value = value;
    return true;
}

}  // namespace

ClientHiscoreLookup::ClientHiscoreLookup(ClientPacketSender& sender,
                                         std::function<std::string()> websiteAddress)
    : m_sender(sender), m_websiteAddress(std::move(websiteAddress)) {}

// Defined here because the header only forward-declares HttpRequest, and unique_ptr needs the
// complete type to delete it.
ClientHiscoreLookup::~ClientHiscoreLookup() = default;

void ClientHiscoreLookup::request(std::string_view playerName, std::string_view tableName) {
    // Replaces a download still held from an earlier request, so its answer is never read.
    m_download = std::make_unique<HttpRequest>();
    m_download->m_maxBodyBytes = HttpBodyLimits::HiscorePageBytes;
    m_download->AddHeader("Content-Type", "application/x-www-form-urlencoded");
    m_download->AddHeader("Accept", "application/json");
    // Only the website route has an address; another route's request, or
    // one without a website, fails.
    const std::string base = m_websiteAddress ? m_websiteAddress() : std::string();
    std::string address;
    if (route() == WebRoute && !base.empty()) address = lookupAddress(base, tableName, playerName);
    m_download->Get(address);
}

void ClientHiscoreLookup::cancel() {
    m_download.reset();
    m_pending = false;
}

// A download stays busy until handleResponse() has read it: finished but
// unread, it would show as idle to a script polling for the end.
bool ClientHiscoreLookup::busy() const {
    return m_pending || m_download != nullptr;
}

// Only the player name is converted and encoded: a Cp1252 é becomes the UTF-8 bytes C3 A9 and is
// written as %C3%A9, a space as %20.
std::string ClientHiscoreLookup::lookupAddress(std::string_view base, std::string_view tableName,
                                               std::string_view playerName) {
    std::string utf8;
    Cp1252ToUtf8(playerName, utf8);
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string address(base);
    address += "m=";
    address += tableName;
    address += "/hiscore_lookup.ws?player=";
    for (const char c : utf8) {
        // Unsigned, because a plain char may be negative above 7F and the shift below would then
        // index outside Hex.
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte)) {
            address += c;
        } else {
            address += '%';
            address += Hex[byte >> 4];
            address += Hex[byte & 0x0F];
        }
    }
    return address;
}

void ClientHiscoreLookup::handleResponse() {
    if (route() == ServerRoute || !m_download || !m_download->Finished()) return;
    if (m_download->CurrentState() != HttpRequest::Done || m_download->m_httpCode != HttpOk) {
        fail("An HTTP error has occurred");
    } else {
        // Old results go before parsing, which only adds entries, so a shorter answer cannot leave
        // another player's lines behind.
        reset();
        if (route() == WebRoute) {
            const std::vector<std::uint8_t>& body = m_download->m_body;
            // The trailing zero bytes are not part of the text. The min keeps the unsigned
            // subtraction from wrapping if their count exceeds the body size.
            const std::size_t length =
                body.size() -
                std::min<std::size_t>(m_download->m_trailingZeroBytes, body.size());
            parseCsv({reinterpret_cast<const char*>(body.data()), length});
        } else {
            fail(std::string(NoResponseText));
        }
        // Read, but nothing in it (the download still counts as running).
        if (!failed() && !hasEntries()) fail("No data found");
    }
    // Comes last: until here busy() still reports the lookup as running, and body above points
    // into the download that this frees.
    cancel();
}

bool ClientHiscoreLookup::parseCsv(std::string_view body) {
    std::int64_t line = 0;  // 0 the overall line, then the skills, then the activities
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view text = body.substr(start, end - start);
        start = end + 1;
        // Blank lines do not advance the line count, so a final newline or an empty line does not
        // shift skills into activities.
        if (text.empty()) continue;
        HiscoreEntry entry;
        if (line == 0) {
            // Leaves line at 0, which the check after the loop reports as a malformed overall
            // line; an empty body ends there too.
            if (!readCsvEntry(text, true, entry)) break;
            setOverall(entry);
        } else if (line <= CsvSkillLines) {
            if (!readCsvEntry(text, true, entry)) {
                fail("Skill rank data in response malformed");
                return false;
            }
            setSkill(static_cast<std::int32_t>(line - 1), entry);
        } else {
            const std::int64_t index = line - 1 - CsvSkillLines;
            if (index > std::numeric_limits<std::int32_t>::max()) break;
            if (!readCsvEntry(text, false, entry)) {
                fail("Game rank data in response malformed");
                return false;
            }
            setActivity(static_cast<std::int32_t>(index), entry);
        }
        ++line;
    }
    if (line == 0) {
        fail("Overall rank data in response malformed");
        return false;
    }
    return true;
}

void ClientHiscoreLookup::requestFromServer(std::string_view playerName, std::int32_t table) {
    const std::int32_t number = m_sender.hiscoreLookup(table, playerName);
    if (number < 0) {
        // Not sent (a name too long to frame): no answer will come, so the
        // lookup must not stay running.
        fail(std::string(NoResponseText));
        return;
    }
    // Number and flag are set only once the packet is accepted; from then on pendingNumber() gives
    // the number a reply has to match.
    m_requestNumber = number;
    m_pending = true;
}

// The record is a version byte, a counted list of skills, the overall rank and value, then a
// counted list of activities. The version is checked before the old results are dropped and before
// anything that depends on the layout is read.
void ClientHiscoreLookup::readServerResults(Buffer& body) {
    const std::int32_t version = body.readUnsignedByte();
    if (body.hasOverrun()) return fail("Bad response from server");
    if (version != ResultsVersion) return fail("Version mismatch from server");
    reset();
    const auto skillCount = static_cast<std::uint32_t>(body.readUnsignedByte());
    bool ok = !body.hasOverrun() && readEntries(body, skillCount, true);
    // The overall part is 4 + 8 = 12 bytes; checking first keeps a short record from setting an
    // overall entry out of missing bytes.
    if (ok && body.remaining() >= OverallBytes) {
        HiscoreEntry overall;
        overall.rank = body.readInt();
        overall.value = body.readLong();
        setOverall(overall);
        const auto activityCount = static_cast<std::uint32_t>(body.readUnsignedShort());
        ok = !body.hasOverrun() && readEntries(body, activityCount, false);
    } else {
        ok = false;
    }
    if (!ok) return fail("Bad response from server");
    if (!hasEntries()) fail("No data found");
}

bool ClientHiscoreLookup::readEntries(Buffer& body, std::uint32_t count, bool skills) {
    // Refuses an impossible count before any entry is stored: 25 bytes left hold 25 / 10 = 2 whole
    // entries, so a count of 3 fails.
    if (count > body.remaining() / EntryBytes) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t index = body.readUnsignedShort();
        HiscoreEntry entry;
        entry.rank = body.readInt();
        // Widened without sign, so the bytes FF FF FF FF give 4294967295 and not -1. The rank
        // keeps its sign.
        entry.value = static_cast<std::uint32_t>(body.readInt());
        if (skills)
            setSkill(index, entry);
        else
            setActivity(index, entry);
    }
    return !body.hasOverrun();
}

void ClientHiscoreLookup::failFromServer(const std::string& text) {
    failKeepingResults(text);
}

void ClientHiscoreLookup::unknownServerReply() {
    fail(std::string(UnknownReplyText));
}

// Only a waiting server request is failed; a website download does not use the game connection and
// carries on.
void ClientHiscoreLookup::connectionLost() {
    if (!m_pending) return;
    m_pending = false;
    fail(std::string(NoResponseText));
}

}  // namespace mrth::tarnwick
