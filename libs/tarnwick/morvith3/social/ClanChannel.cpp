/*
 * Turns a clan channel record into a ClanChannel, then looks up, orders and edits its members.
 * decode reads the flags and version first, because they decide which fields a member has, and
 * returns a channel only when no read ran past the end. The sorted index is a cache over members:
 * addMember and removeMember change the list and then drop the cache through membersChanged, and
 * getSortedMemberIndex builds it again on the next call. Code that edits members directly has to
 * call membersChanged itself.
 */
#include "tarnwick/morvith3/social/ClanChannel.h"

#include <algorithm>
#include <utility>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/social/ClanDeltaEntryList.h"

namespace mrth::tarnwick {
namespace {

constexpr int ChannelHashesBit = 1;
constexpr int ChannelNamesBit = 2;
constexpr int ChannelVersionBit = 4;
// Records without a version byte.
constexpr int DefaultChannelVersion = 2;
// The first version whose members carry their flag byte.
constexpr int ChannelMemberFlagVersion = 3;

// Only the ASCII letters fold, whatever the locale: Q becomes q, while digits and bytes above 127
// come back unchanged.
char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsFolded(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

}  // namespace

std::shared_ptr<ClanChannel> ClanChannel::decode(Buffer& record, ErrorStatus& status) {
    auto channel = std::make_shared<ClanChannel>();
    const int flags = record.readUnsignedByte();
    // A new channel already carries names: the bit can only switch them on.
    if ((flags & ChannelHashesBit) != 0) channel->useUserHashes = true;
    if ((flags & ChannelNamesBit) != 0) channel->useNames = true;
    const int version =
        (flags & ChannelVersionBit) != 0 ? record.readUnsignedByte() : DefaultChannelVersion;
    channel->clanHash = record.readLong();
    channel->updateNumber = record.readLong();
    channel->name = record.readString();
    channel->optionFlag = record.readUnsignedByte() != 0;
    // The record holds the second limit before the first; a SetDetails delta entry has them the
    // other way round.
    channel->rankLimit2 = readSignedClanByte(record);
    channel->rankLimit1 = readSignedClanByte(record);
    const int count = record.readUnsignedShort();
    // Rank and world, a name's terminator, and what the flags add.
    const std::uint64_t memberBytes = 3 + (channel->useNames ? 1 : 0) +
                                      (channel->useUserHashes ? 8 : 0) +
                                      (version >= ChannelMemberFlagVersion ? 1 : 0);
    // The count is tested before memory is reserved for it. memberBytes is the least a member can
    // take: with names, no hashes and version 2 it is 4, so 10 bytes left allow at most 2 members.
    if (record.hasOverrun() ||
        static_cast<std::uint64_t>(count) > record.remaining() / memberBytes) {
        status.Fail("ClanChannel.decode - the record ends inside its fields");
        return nullptr;
    }
    channel->members.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Member member;
        if (channel->useUserHashes) member.userHash = record.readLong();
        if (channel->useNames) member.name = PlayerName::fromString(record.readString(), 0);
        member.rank = readSignedClanByte(record);
        member.world = record.readUnsignedShort();
        if (version >= ChannelMemberFlagVersion) member.memberFlag = record.readUnsignedByte() != 0;
        channel->members.push_back(std::move(member));
    }
    // The overrun flag was clear before the loop, so a set flag means at least one member was read
    // and size() - 1 can't wrap.
    if (record.hasOverrun()) {
        status.Fail("ClanChannel.decode - the record ends inside member %zu",
                    channel->members.size() - 1);
        return nullptr;
    }
    return channel;
}

std::int32_t ClanChannel::findMember(const std::string& memberName) const {
    for (std::size_t i = 0; i < members.size(); ++i)
        if (EqualsFolded(members[i].name.displayText(), memberName))
            return static_cast<std::int32_t>(i);
    return -1;
}

const std::vector<std::int32_t>& ClanChannel::getSortedMemberIndex() const {
    if (m_sortedIndex.empty() && !members.empty()) {
        m_sortedIndex.resize(members.size());
        for (std::size_t i = 0; i < members.size(); ++i)
            m_sortedIndex[i] = static_cast<std::int32_t>(i);
        // Keys compare byte-wise, a prefix first; equal keys keep list order.
        std::stable_sort(m_sortedIndex.begin(), m_sortedIndex.end(),
                         [this](std::int32_t a, std::int32_t b) {
                             return members[static_cast<std::size_t>(a)].name.getCanonical() <
                                    members[static_cast<std::size_t>(b)].name.getCanonical();
                         });
    }
    return m_sortedIndex;
}

void ClanChannel::addMember(Member member) {
    members.push_back(std::move(member));
    membersChanged();
}

bool ClanChannel::removeMember(std::int32_t index) {
    if (!hasMember(index)) return false;
    // Later members move down one place: with 5 members, removing index 1 turns old index 4 into
    // 3, so a sorted index built earlier no longer fits.
    members.erase(members.begin() + index);
    membersChanged();
    return true;
}

}  // namespace mrth::tarnwick
