/*
 * Turns channel packets into a list of members. Both readers take a whole record out of the body
 * into locals, test for overrun and store the values only after that, so no field of a cut-short
 * record reaches the channel. Full and single updates meet in applyMember, which numbers the
 * member and picks up the local player's own rank. Neither reader calls sort(), so the caller has
 * to do that once the changes are in.
 */
#include "tarnwick/morvith3/social/FriendChannel.h"

#include <string>
#include <utility>

#include "core/ErrorStatus.h"
#include "core/NameCodec.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/social/SocialListHost.h"

namespace mrth::tarnwick {
namespace {

// Ranks travel as one signed byte: 0x80 reads as -128, which is RemovalRank, and 0xFF as -1.
// Without the narrowing cast they would be 128 and 255, and no removal would be recognised.
std::int32_t signedByte(Buffer& body) {
    return static_cast<std::int8_t>(body.readUnsignedByte());
}

// The member count of the version; -1 when the update has no member list.
std::int32_t readMemberCount(Buffer& body, std::int32_t version) {
    // The two versions mark a missing list differently: the byte form uses 255, while the smart
    // form is stored one too high, so 0 means no list, 1 an empty list and 6 five members.
    if (version == FriendChannel::ByteCountVersion) {
        const std::int32_t count = body.readUnsignedByte();
        return count == 255 ? -1 : count;
    }
    return body.readUnsignedSmart() - 1;
}

}  // namespace

FriendChannel::FriendChannel(SocialListHost& host, std::int32_t nameKind)
    : UserList<ChannelMember>(Capacity), m_host(host), m_nameKind(nameKind) {}

bool FriendChannel::processFullUpdate(Buffer& body, std::int32_t version, ErrorStatus& status) {
    if (version != ByteCountVersion && version != SmartCountVersion) {
        if (m_host.errorReportingEnabled()) {
            m_host.reportError("Unrecognized process full update version: " +
                               std::to_string(version));
        }
        clear();
        return false;
    }
    std::string owner = body.readString();
    const std::int64_t channel = body.readLong();
    const std::int32_t kickRank = signedByte(body);
    const std::int32_t members = readMemberCount(body, version);
    // The header is still in locals here, so a cut-short one leaves the names, the kick rank and
    // the members as they were.
    if (body.hasOverrun()) {
        status.Fail("FriendChannel.processFullUpdate - channel header cut short");
        return false;
    }
    // The display form is taken before the move on the next line empties owner.
    m_ownerDisplayName = NameCodec::displayFormOf(owner);
    m_ownerName = std::move(owner);
    m_channelName = NameCodec::decode(channel);
    m_channelDisplayName = NameCodec::displayFormOf(m_channelName);
    m_kickRank = kickRank;
    if (members < 0) return true;
    clear();
    // Each record is read whole, so that those past the capacity or
    // repeating a name are skipped and the rest still read right.
    for (std::int32_t i = 0; i < members; ++i) {
        std::string name = body.readString();
        const std::int32_t world = body.readUnsignedShort();
        const std::int32_t rank = signedByte(body);
        std::string worldText = body.readString();
        if (body.hasOverrun()) {
            status.Fail("FriendChannel.processFullUpdate - member record cut short");
            return false;
        }
        if (count() >= Capacity) continue;
        if (ChannelMember* const member = addName(PlayerName::fromString(std::move(name), m_nameKind)))
            applyMember(*member, world, rank, std::move(worldText));
    }
    return true;
}

bool FriendChannel::processUpdate(Buffer& body, ErrorStatus& status) {
    std::string nameText = body.readString();
    const std::int32_t world = body.readUnsignedShort();
    const std::int32_t rank = signedByte(body);
    std::string worldText;
    // A removal carries no world text; reading one would run into whatever follows the record.
    if (rank != RemovalRank) worldText = body.readString();
    if (body.hasOverrun()) {
        status.Fail("FriendChannel.processUpdate - member change cut short");
        return false;
    }
    PlayerName name = PlayerName::fromString(std::move(nameText), m_nameKind);
    ChannelMember* member = name.displayText().empty() ? nullptr : findByName(name);
    // A removal can come after the member has already been renewed on another world. With the
    // member now on 302, a removal naming 301 is read, changes nothing and still counts as
    // handled.
    if (rank == RemovalRank) {
        // Only the member on the world the change names goes.
        if (member != nullptr && member->world == world) (void)removeEntry(*member);
        return true;
    }
    // The capacity holds back additions alone: in a full channel a member already listed is still
    // renewed.
    if (member == nullptr && count() < Capacity) member = addName(std::move(name));
    if (member != nullptr) applyMember(*member, world, rank, std::move(worldText));
    return true;
}

void FriendChannel::applyMember(ChannelMember& member, std::int32_t world, std::int32_t rank,
                                std::string worldText) {
    // Renewed members get a fresh number too, and the counter runs on across full updates, so a
    // higher order means a later record.
    member.order = m_nextOrder++;
    member.world = world;
    member.rank = rank;
    member.worldText = std::move(worldText);
    if (isLocalPlayer(member)) m_ownRank = rank;
}

void FriendChannel::sort() {
    sortEntries([](const ChannelMember& a, const ChannelMember& b) { return a.compareTo(b); });
}

void FriendChannel::clearFriendFlags() {
    for (std::int32_t i = 0; i < count(); ++i) entry(i)->friendFlag = 0;
}

void FriendChannel::clearIgnoreFlags() {
    for (std::int32_t i = 0; i < count(); ++i) entry(i)->ignoreFlag = 0;
}

bool FriendChannel::isLocalPlayer(const ChannelMember& member) const {
    const PlayerName& local = m_host.getLocalPlayerName();
    // While there is no local name nobody counts as the local player, so a member with an empty
    // name cannot set m_ownRank.
    return !local.displayText().empty() && member.name.equals(local);
}

}  // namespace mrth::tarnwick
