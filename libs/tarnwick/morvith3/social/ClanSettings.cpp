/*
 * Reads a clan settings record and makes single changes to its members, ranks, bans and keyed
 * variables. decode walks the fields in record order, with the version deciding which exist, and
 * returns null if a read overran. Owner and successor are indices derived from the ranks:
 * updateOwner works them out after a decode, a removal or a rank change, while addMember and
 * makeOwner adjust them directly. The setters return false both when they refuse and when nothing
 * would change, so true means the settings differ from before.
 */
#include "tarnwick/morvith3/social/ClanSettings.h"

#include <algorithm>
#include <utility>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/social/ClanDeltaEntryList.h"

namespace mrth::tarnwick {
namespace {

constexpr int SettingsHashesBit = 1;
constexpr int SettingsNamesBit = 2;
// Records up to this version store the second header value less this
// offset (0 stays 0).
constexpr int OffsetHeaderVersion = 3;
constexpr std::uint32_t HeaderValueOffset = 16912800;
// The versions from which a field is present.
constexpr int MemberBitsVersion = 2;
constexpr int VariablesVersion = 3;
constexpr int HeaderValue2Version = 4;
constexpr int JoinValueVersion = 5;
constexpr int SettingsMemberFlagVersion = 6;
// A variable's header: the type in the top two bits, the key below.
constexpr int VariableTypeShift = 30;
// A header of 0x40000005 splits into type 1 and key 5.
constexpr std::uint32_t VariableKeyMask = 0x3FFFFFFF;
constexpr std::uint32_t SkippedVariableType = 3;

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Bits start..end; false for a bit above 31. A start above the end gives
// the empty mask.
bool BitRangeMask(std::int32_t start, std::int32_t end, std::uint32_t& mask) {
    if (start < 0 || start > 31 || end < 0 || end > 31) return false;
    // For bit 31 the shift would be by 32, which is undefined for a 32-bit value, so that case is
    // spelled out. Bits 4..7 give upTo 0xFF and mask 0xF0; a start of 8 with an end of 3 clears
    // all of 0x0F and leaves 0.
    const std::uint32_t upTo = end == 31 ? 0xFFFFFFFFu : (std::uint32_t{1} << (end + 1)) - 1;
    mask = upTo & ~((std::uint32_t{1} << start) - 1);
    return true;
}

// value's low bits moved to start, in place of the mask's bits of bits.
// False when they are already there.
bool ReplaceBits(std::uint32_t& bits, std::int32_t value, std::int32_t start, std::uint32_t mask) {
    // Bits of value that don't fit the range are cut off. With bits 0xAB, start 4 and mask 0xF0,
    // the value 0x15 shifts to 0x150, is cut to 0x50 and gives 0x5B. An empty mask counts as no
    // change.
    const std::uint32_t placed = (static_cast<std::uint32_t>(value) << start) & mask;
    if ((bits & mask) == placed) return false;
    bits = (bits & ~mask) | placed;
    return true;
}

// The longest start of text of whole UTF-8 characters within limit bytes.
void CutToWholeCharacters(std::string& text, std::size_t limit) {
    if (text.size() <= limit) return;
    // The byte at end is the first one dropped, and it exists because the text is longer than
    // limit. With limit 4 and three letters before a two-byte character, byte 4 is a continuation,
    // so end steps back to 3 and the whole character goes.
    std::size_t end = limit;
    // A continuation byte at the cut means its character starts before it.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

}  // namespace

std::shared_ptr<ClanSettings> ClanSettings::decode(Buffer& record, ErrorStatus& status) {
    auto settings = std::make_shared<ClanSettings>();
    ClanSettings& s = *settings;
    const int version = record.readUnsignedByte();
    const int flags = record.readUnsignedByte();
    if ((flags & SettingsHashesBit) != 0) s.useUserHashes = true;
    if ((flags & SettingsNamesBit) != 0) s.useNames = true;
    s.updateNumber = record.readInt();
    s.headerValue1 = record.readInt();
    if (version <= OffsetHeaderVersion && s.headerValue1 != 0)
        s.headerValue1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.headerValue1) +
                                                   HeaderValueOffset);
    const int count = record.readUnsignedShort();
    const int bannedCount = record.readUnsignedByte();
    s.name = record.readString();
    if (version >= HeaderValue2Version) s.headerValue2 = record.readInt();
    s.baseFlag = record.readUnsignedByte() == 1;
    s.baseOption1 = readSignedClanByte(record);
    s.baseOption2 = readSignedClanByte(record);
    s.baseOption3 = readSignedClanByte(record);
    s.baseOption4 = readSignedClanByte(record);
    // The least bytes one member can take, a name counting only its terminator: 8 + 1 + 1 + 4 + 2
    // + 1 = 17 for version 6 with hashes and names. With 50 bytes left, a count of 3 then fails
    // before the list is sized.
    const std::uint64_t memberBytes = 1 + (s.useUserHashes ? 8 : 0) + (s.useNames ? 1 : 0) +
                                      (version >= MemberBitsVersion ? 4 : 0) +
                                      (version >= JoinValueVersion ? 2 : 0) +
                                      (version >= SettingsMemberFlagVersion ? 1 : 0);
    if (record.hasOverrun() ||
        static_cast<std::uint64_t>(count) > record.remaining() / memberBytes) {
        status.Fail("ClanSettings.decode - the record ends inside its header");
        return nullptr;
    }
    if (count > 0) {
        s.members.resize(static_cast<std::size_t>(count));
        for (Member& member : s.members) {
            if (s.useUserHashes) member.userHash = record.readLong();
            if (s.useNames) member.name = record.readString();
            member.rank = readSignedClanByte(record);
            if (version >= MemberBitsVersion) member.bits = record.readInt();
            if (version >= JoinValueVersion) member.joinValue = record.readUnsignedShort();
            if (version >= SettingsMemberFlagVersion) member.flag = record.readUnsignedByte() == 1;
        }
        s.updateOwner();
    }
    // Both lists get the full length whatever the flags say, so one index names the same ban in
    // each; the part the record leaves out stays 0 or empty. The count came from one byte, so it
    // is at most 255.
    s.bannedNames.resize(static_cast<std::size_t>(bannedCount));
    s.bannedHashes.resize(static_cast<std::size_t>(bannedCount));
    for (int i = 0; i < bannedCount; ++i) {
        if (s.useUserHashes) s.bannedHashes[static_cast<std::size_t>(i)] = record.readLong();
        if (s.useNames) s.bannedNames[static_cast<std::size_t>(i)] = record.readString();
    }
    if (version >= VariablesVersion) {
        const int variableCount = record.readUnsignedShort();
        // Testing the overrun on each pass ends the loop once the bytes give out, instead of after
        // up to 65535 empty rounds.
        for (int i = 0; i < variableCount && !record.hasOverrun(); ++i) {
            const auto header = static_cast<std::uint32_t>(record.readInt());
            const std::uint32_t type = header >> VariableTypeShift;
            const auto key = static_cast<std::int32_t>(header & VariableKeyMask);
            // This type is a header with no value behind it; reading one would swallow the next
            // header.
            if (type == SkippedVariableType) continue;
            Variable variable;
            variable.type = static_cast<Variable::Type>(type);
            if (variable.type == Variable::Type::Int)
                variable.value = record.readInt();
            else if (variable.type == Variable::Type::Long)
                variable.value = record.readLong();
            else
                variable.text = record.readString();
            // A later variable of a key replaces an earlier one.
            s.variables[key] = std::move(variable);
        }
    }
    if (record.hasOverrun()) {
        status.Fail("ClanSettings.decode - the record ends inside its lists");
        return nullptr;
    }
    return settings;
}

std::int32_t ClanSettings::findMember(const std::string& memberName) const {
    // Names stay empty when useNames is off, so an empty search would otherwise hit the first
    // member. Other names compare byte for byte, case included.
    if (memberName.empty()) return -1;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i].name == memberName) return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t ClanSettings::getMemberBits(std::int32_t index, std::int32_t firstBit,
                                         std::int32_t lastBit) const {
    if (!hasMember(index) || firstBit < 0 || firstBit > 31 || firstBit > lastBit) return 0;
    const std::uint32_t mask =
        lastBit >= 31 ? 0xFFFFFFFFu : (std::uint32_t{1} << (lastBit + 1)) - 1;
    const auto masked = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(members[static_cast<std::size_t>(index)].bits) & mask);
    // The shift works on the signed value: bits 0x5B over 4..7 give 5, but a range that reaches a
    // set bit 31 comes out negative, as 0x80000000 over 28..31 gives -8.
    return masked >> firstBit;
}

bool ClanSettings::getIntVariable(std::int32_t key, std::int32_t& out) const {
    const auto found = variables.find(key);
    if (found == variables.end() || found->second.type != Variable::Type::Int) return false;
    out = static_cast<std::int32_t>(found->second.value);
    return true;
}

const std::vector<std::int32_t>& ClanSettings::getSortedMemberIndex() const {
    if (m_sortedIndex.empty() && !members.empty()) {
        // Names are folded once per member here, not on each comparison. The index is the second
        // half of the pair, so equal names sort in list order without a stable sort.
        std::vector<std::pair<std::string, std::int32_t>> keys;
        keys.reserve(members.size());
        for (std::size_t i = 0; i < members.size(); ++i)
            keys.emplace_back(LowerAscii(members[i].name), static_cast<std::int32_t>(i));
        std::sort(keys.begin(), keys.end());
        m_sortedIndex.reserve(keys.size());
        for (const auto& key : keys) m_sortedIndex.push_back(key.second);
    }
    return m_sortedIndex;
}

// One pass finds the highest rank, the earliest member winning a tie, and the earliest other
// member at SuccessorRank. Both indices are worked out from nothing, so old values don't matter.
void ClanSettings::updateOwner() {
    ownerIndex = -1;
    successorIndex = -1;
    if (members.empty()) return;
    std::int32_t best = members[0].rank;
    std::int32_t bestIndex = 0;
    for (std::int32_t i = 1; i < memberCount(); ++i) {
        const std::int32_t rank = members[static_cast<std::size_t>(i)].rank;
        if (rank > best) {
            // A displaced leader at SuccessorRank becomes the successor, even over a later pick:
            // with two members at SuccessorRank and then a higher one, index 1 is noted first,
            // then 0 replaces it and 2 becomes the owner.
            if (best == SuccessorRank) successorIndex = bestIndex;
            best = rank;
            bestIndex = i;
        } else if (successorIndex == -1 && rank == SuccessorRank) {
            successorIndex = i;
        }
    }
    ownerIndex = bestIndex;
    // The winner is raised even from a lower rank, so a list with members always ends up with an
    // owner. A lone member at SuccessorRank becomes owner and leaves no successor.
    members[static_cast<std::size_t>(bestIndex)].rank = static_cast<std::int8_t>(OwnerRank);
}

bool ClanSettings::addMember(std::int64_t hash, const std::string& memberName,
                             std::int32_t joinValue) {
    Member member;
    if (useUserHashes) member.userHash = hash;
    if (useNames) member.name = memberName;
    member.joinValue = joinValue;
    if (ownerIndex == -1) {
        member.rank = static_cast<std::int8_t>(OwnerRank);
        // Read before the push, memberCount() is the index the new member is about to get.
        ownerIndex = memberCount();
    }
    members.push_back(std::move(member));
    membersChanged();
    return true;
}

bool ClanSettings::removeMember(std::int32_t index) {
    if (!hasMember(index)) return false;
    members.erase(members.begin() + index);
    membersChanged();
    if (members.empty()) {
        ownerIndex = -1;
        successorIndex = -1;
    } else {
        // Erasing moves later members down, so the stored indices may point at the wrong member.
        // If the owner left, the highest remaining rank takes over.
        updateOwner();
    }
    return true;
}

bool ClanSettings::addBanned(std::int64_t hash, const std::string& bannedName) {
    // Evens up the two lists first, so that the new hash and name land on the same index.
    bannedHashes.resize(bannedNames.size());
    bannedHashes.push_back(useUserHashes ? hash : 0);
    bannedNames.push_back(useNames ? bannedName : std::string());
    return true;
}

bool ClanSettings::removeBanned(std::int32_t index) {
    if (!hasBanned(index)) return false;
    bannedNames.erase(bannedNames.begin() + index);
    if (static_cast<std::size_t>(index) < bannedHashes.size())
        bannedHashes.erase(bannedHashes.begin() + index);
    return true;
}

bool ClanSettings::setMemberRank(std::int32_t index, std::int32_t rank) {
    if (!hasMember(index) || rank > SuccessorRank) return false;
    // The owner steps down only for a successor ready to take over.
    if (index == ownerIndex &&
        (!hasMember(successorIndex) ||
         members[static_cast<std::size_t>(successorIndex)].rank < SuccessorRank))
        return false;
    Member& member = members[static_cast<std::size_t>(index)];
    if (member.rank == rank) return false;
    member.rank = static_cast<std::int8_t>(rank);
    // The recount turns a step-down into a handover: when an owner at 0 drops below SuccessorRank
    // and the successor is at 1, member 1 now ranks highest and is promoted.
    updateOwner();
    return true;
}

bool ClanSettings::makeOwner(std::int32_t index) {
    if (!hasMember(index) || index == ownerIndex) return false;
    Member& member = members[static_cast<std::size_t>(index)];
    if (member.rank == OwnerRank) return false;
    // The old owner drops to SuccessorRank and takes the successor slot, even from a member who
    // held it. Both indices are set directly, with no recount.
    if (hasMember(ownerIndex)) {
        members[static_cast<std::size_t>(ownerIndex)].rank =
            static_cast<std::int8_t>(SuccessorRank);
        successorIndex = ownerIndex;
    }
    member.rank = static_cast<std::int8_t>(OwnerRank);
    ownerIndex = index;
    return true;
}

bool ClanSettings::setMemberFlag(std::int32_t index, bool flag) {
    if (!hasMember(index)) return false;
    Member& member = members[static_cast<std::size_t>(index)];
    if (member.flag == flag) return false;
    member.flag = flag;
    return true;
}

bool ClanSettings::setMemberBits(std::int32_t index, std::int32_t value, std::int32_t startBit,
                                 std::int32_t endBit) {
    std::uint32_t mask = 0;
    // An end bit above 31 is refused here, while getMemberBits takes it as 31.
    if (!hasMember(index) || !BitRangeMask(startBit, endBit, mask)) return false;
    Member& member = members[static_cast<std::size_t>(index)];
    auto bits = static_cast<std::uint32_t>(member.bits);
    if (!ReplaceBits(bits, value, startBit, mask)) return false;
    member.bits = static_cast<std::int32_t>(bits);
    return true;
}

bool ClanSettings::setIntVariable(std::int32_t key, std::int32_t value) {
    const auto found = variables.find(key);
    // The type is part of the test: a long or string under this key is replaced even if its number
    // is equal.
    if (found != variables.end() && found->second.type == Variable::Type::Int &&
        found->second.value == value)
        return false;
    variables[key] = {Variable::Type::Int, value, {}};
    return true;
}

bool ClanSettings::setIntVariableBits(std::int32_t key, std::int32_t value, std::int32_t startBit,
                                      std::int32_t endBit) {
    std::uint32_t mask = 0;
    if (!BitRangeMask(startBit, endBit, mask)) return false;
    const auto found = variables.find(key);
    if (found == variables.end() || found->second.type != Variable::Type::Int) {
        // A missing key, or one of another type, starts from zero bits. The result of ReplaceBits
        // is ignored because the entry itself is new, which is a change even when value is 0.
        // Value 3 at bits 4..5 stores 48.
        std::uint32_t bits = 0;
        static_cast<void>(ReplaceBits(bits, value, startBit, mask));
        variables[key] = {Variable::Type::Int, static_cast<std::int32_t>(bits), {}};
        return true;
    }
    auto bits = static_cast<std::uint32_t>(found->second.value);
    if (!ReplaceBits(bits, value, startBit, mask)) return false;
    found->second.value = static_cast<std::int32_t>(bits);
    return true;
}

bool ClanSettings::setLongVariable(std::int32_t key, std::int64_t value) {
    const auto found = variables.find(key);
    if (found != variables.end() && found->second.type == Variable::Type::Long &&
        found->second.value == value)
        return false;
    variables[key] = {Variable::Type::Long, value, {}};
    return true;
}

bool ClanSettings::setStringVariable(std::int32_t key, std::string text) {
    // The cut comes before the comparison, so a long text whose cut form is already stored counts
    // as no change.
    CutToWholeCharacters(text, MaxStringVariableBytes);
    const auto found = variables.find(key);
    if (found != variables.end() && found->second.type == Variable::Type::String &&
        found->second.text == text)
        return false;
    variables[key] = {Variable::Type::String, 0, std::move(text)};
    return true;
}

}  // namespace mrth::tarnwick
