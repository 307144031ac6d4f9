/*
 * Reads a channel delta into typed entries and plays them onto a channel. ClanChannelDelta::decode
 * takes the stamp, then the entry list asks makeChannelEntry for an object per type byte and lets
 * it read its own body; applyToClanChannel later compares the stamp and runs the entries in order.
 * Decoding touches no channel, so the whole delta has been read before the first change. Each
 * entry must consume exactly its own body, since the next type byte follows straight after it.
 */
#include "tarnwick/morvith3/social/ClanChannelDelta.h"

#include <string>
#include <utility>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

using ChannelEntry = ClanDeltaEntry<ClanChannel>;

// The entry carries no flag byte, so the new member joins at the end of the list with memberFlag
// false.
class ClanChannelAddMember final : public ChannelEntry {
public:
    std::int32_t getType() const override { return ClanChannelDelta::AddMember; }
    void decode(Buffer& body) override {
        m_member.userHash = readOptionalClanHash(body);
        m_member.name = PlayerName::fromString(body.readString(), 0);
        m_member.world = body.readUnsignedShort();
        m_member.rank = readSignedClanByte(body);
        m_member.extraValue = body.readLong();
    }
    void apply(ClanChannel& channel) const override { channel.addMember(m_member); }

private:
    ClanChannel::Member m_member;
};

// Types 2 and 5: one member's rank, world, value and name; type 5 its flag
// too.
class ClanChannelUpdateMember : public ChannelEntry {
public:
    std::int32_t getType() const override { return ClanChannelDelta::UpdateMember; }
    void decode(Buffer& body) override {
        m_index = body.readUnsignedShort();
        m_rank = readSignedClanByte(body);
        m_world = body.readUnsignedShort();
        m_extraValue = body.readLong();
        m_name = body.readString();
    }
    void apply(ClanChannel& channel) const override { static_cast<void>(update(channel)); }

protected:
    // The member changed, null for an index outside the list.
    ClanChannel::Member* update(ClanChannel& channel) const {
        // The index counts in the list as earlier entries of the same delta left it: after a
        // removal at 0, index 3 means the member that was at 4. An index past the end skips this
        // entry alone; the rest of the delta still applies.
        if (!channel.hasMember(m_index)) return nullptr;
        ClanChannel::Member& member = channel.members[static_cast<std::size_t>(m_index)];
        member.rank = m_rank;
        member.world = m_world;
        member.extraValue = m_extraValue;
        member.name = PlayerName(m_name, 0);
        // A new name may belong elsewhere in the name order.
        channel.membersChanged();
        return &member;
    }

private:
    std::int32_t m_index = 0;
    std::int8_t m_rank = 0;
    std::int32_t m_world = 0;
    std::int64_t m_extraValue = 0;
    std::string m_name;
};

class ClanChannelUpdateMemberFull final : public ClanChannelUpdateMember {
public:
    std::int32_t getType() const override { return ClanChannelDelta::UpdateMemberFull; }
    void decode(Buffer& body) override {
        // This type puts one byte ahead of the shared body. Its value is dropped, but without the
        // read every later field would be off by one byte.
        static_cast<void>(body.readUnsignedByte());
        ClanChannelUpdateMember::decode(body);
        // Only the value 1 sets the flag, while a full channel record takes any nonzero byte.
        m_flag = body.readUnsignedByte() == 1;
    }
    void apply(ClanChannel& channel) const override {
        if (ClanChannel::Member* member = update(channel)) member->memberFlag = m_flag;
    }

private:
    bool m_flag = false;
};

class ClanChannelRemoveMember final : public ChannelEntry {
public:
    std::int32_t getType() const override { return ClanChannelDelta::RemoveMember; }
    void decode(Buffer& body) override {
        m_index = body.readUnsignedShort();
        // A byte and a hash the removal does not use.
        static_cast<void>(body.readUnsignedByte());
        // The hash takes one byte or eight, so it has to be parsed to land on the next entry's
        // type byte.
        static_cast<void>(readOptionalClanHash(body));
    }
    void apply(ClanChannel& channel) const override {
        static_cast<void>(channel.removeMember(m_index));
    }

private:
    std::int32_t m_index = 0;
};

// An empty name empties the channel's name and leaves the rest: the option
// and limits come only after a name.
class ClanChannelSetDetails final : public ChannelEntry {
public:
    std::int32_t getType() const override { return ClanChannelDelta::SetDetails; }
    void decode(Buffer& body) override {
        m_name = body.readString();
        // An empty name ends the body; reading on would take the next entry's type byte as the
        // option.
        if (m_name.empty()) return;
        m_option = body.readUnsignedByte() == 1;
        m_rankLimit1 = readSignedClanByte(body);
        m_rankLimit2 = readSignedClanByte(body);
    }
    void apply(ClanChannel& channel) const override {
        channel.name = m_name;
        if (m_name.empty()) return;
        channel.optionFlag = m_option;
        channel.rankLimit1 = m_rankLimit1;
        channel.rankLimit2 = m_rankLimit2;
    }

private:
    std::string m_name;
    bool m_option = false;
    std::int8_t m_rankLimit1 = 0;
    std::int8_t m_rankLimit2 = 0;
};

// Type 0 never gets here, as the list takes it for the end. Null for any other unlisted type makes
// the list refuse the whole delta.
std::unique_ptr<ChannelEntry> makeChannelEntry(std::int32_t type) {
    switch (type) {
        case ClanChannelDelta::AddMember:
            return std::make_unique<ClanChannelAddMember>();
        case ClanChannelDelta::UpdateMember:
            return std::make_unique<ClanChannelUpdateMember>();
        case ClanChannelDelta::RemoveMember:
            return std::make_unique<ClanChannelRemoveMember>();
        case ClanChannelDelta::SetDetails:
            return std::make_unique<ClanChannelSetDetails>();
        case ClanChannelDelta::UpdateMemberFull:
            return std::make_unique<ClanChannelUpdateMemberFull>();
        default:
            return nullptr;
    }
}

}  // namespace

std::unique_ptr<ClanChannelDelta> ClanChannelDelta::decode(Buffer& body, ErrorStatus& status) {
    auto delta = std::make_unique<ClanChannelDelta>();
    delta->clanHash = body.readLong();
    delta->updateNumber = body.readLong();
    std::int32_t unknownType = 0;
    // A stamp cut short skips the entries and leaves unknownType at 0, so it is reported as
    // running out. An unknown type can't be 0 itself, because 0 ends the list.
    if (!body.hasOverrun() && delta->m_entries.decode(body, makeChannelEntry, unknownType))
        return delta;
    if (unknownType != 0)
        status.Fail("ClanChannelDelta.decode - unknown entry type %d", unknownType);
    else
        status.Fail("ClanChannelDelta.decode - the delta ends inside an entry");
    return nullptr;
}

bool ClanChannelDelta::applyToClanChannel(ClanChannel& channel) const {
    // The stamp stops repeats as well as gaps: a delta numbered 7 moves a channel at 7 to 8, and a
    // second run of it finds 8 and returns false.
    if (clanHash != channel.clanHash || updateNumber != channel.updateNumber) return false;
    m_entries.applyTo(channel);
    // The server's number may stand at the top of the range: it wraps.
    channel.updateNumber =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(channel.updateNumber) + 1);
    return true;
}

}  // namespace mrth::tarnwick
