#include "tarnwick/morvith3/social/ClientHiscoreLookup.h"

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/ClientPacketSender.h"

namespace mrth::tarnwick {

void ClientHiscoreLookup::request(std::string_view, std::string_view) {
    fail(std::string(NoResponseText));
}

void ClientHiscoreLookup::requestFromServer(std::string_view playerName, std::int32_t table) {
    const std::int32_t number = m_sender.hiscoreLookup(table, playerName);
    if (number < 0) {
        // Not sent (a name too long to frame): no answer will come, so the
        // lookup must not stay running.
        fail(std::string(NoResponseText));
        return;
    }
    m_requestNumber = number;
    m_pending = true;
}

void ClientHiscoreLookup::readServerResults(Buffer& body) {
    const std::int32_t version = body.readUnsignedByte();
    if (body.hasOverrun()) return fail("Bad response from server");
    if (version != ResultsVersion) return fail("Version mismatch from server");
    reset();
    const auto skillCount = static_cast<std::uint32_t>(body.readUnsignedByte());
    bool ok = !body.hasOverrun() && readEntries(body, skillCount, true);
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
    if (count > body.remaining() / EntryBytes) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t index = body.readUnsignedShort();
        HiscoreEntry entry;
        entry.rank = body.readInt();
        entry.value = static_cast<std::uint32_t>(body.readInt());
        if (skills)
            setSkill(index, entry);
        else
            setActivity(index, entry);
    }
    return !body.hasOverrun();
}

void ClientHiscoreLookup::failFromServer(const std::string& text) {
    if (text == UnknownReplyText)
        fail(text);
    else
        failKeepingResults(text);
}

}  // namespace mrth::tarnwick
