#pragma once
// A clan's own record as the server sent it: name, header values and base
// options, members with their ranks and per-member data, banned users and
// the numbered settings variables. Made whole from a full record, then
// changed by deltas (ClanSettingsDelta) through the mutators here; the
// scripts read it through the clan ops.
//
// Every index a mutator takes comes from the server: one outside its list
// changes nothing. Bit ranges are start and end bits 0..31; a range with a
// bit above 31 changes nothing.
//
// Logic thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick {

class Buffer;

class ClanSettings {
public:
    static constexpr std::int32_t OwnerRank = 126;
    static constexpr std::int32_t SuccessorRank = 125;
    // A string variable keeps at most this many bytes of UTF-8.
    static constexpr std::size_t MaxStringVariableBytes = 80;

    struct Member {
        std::string name;  // empty when the settings carry no names
        std::int8_t rank = 0;
        std::int32_t bits = 0;
        std::int32_t joinValue = 0;  // unsigned 16-bit
        bool flag = false;
        std::int64_t userHash = 0;  // 0 when the settings carry no hashes
    };

    struct Variable {
        enum class Type : std::int32_t { Int, Long, String };
        Type type = Type::Int;
        std::int64_t value = 0;  // an int sign-extended
        std::string text;        // type String only
    };

    std::int32_t updateNumber = 0;
    bool useUserHashes = false;
    bool useNames = false;
    std::string name;
    std::int32_t headerValue1 = 0;
    std::int32_t headerValue2 = 0;
    bool baseFlag = false;
    std::int8_t baseOption1 = 0;
    std::int8_t baseOption2 = 0;
    std::int8_t baseOption3 = 0;
    std::int8_t baseOption4 = 0;
    std::vector<Member> members;
    // Banned users: a name and a hash each, as for members.
    std::vector<std::string> bannedNames;
    std::vector<std::int64_t> bannedHashes;
    std::map<std::int32_t, Variable> variables;
    std::int32_t ownerIndex = -1;
    std::int32_t successorIndex = -1;

    // Settings from a full record at the buffer's position; null, with the
    // reason in status, when the record runs out.
    [[nodiscard]] static std::shared_ptr<ClanSettings> decode(Buffer& record, ErrorStatus& status);

    std::int32_t memberCount() const { return static_cast<std::int32_t>(members.size()); }
    std::int32_t bannedCount() const { return static_cast<std::int32_t>(bannedNames.size()); }
    bool hasMember(std::int32_t index) const { return index >= 0 && index < memberCount(); }
    bool hasBanned(std::int32_t index) const { return index >= 0 && index < bannedCount(); }

    // Index of the first member named name byte for byte; -1 when the name
    // is empty or nobody has it.
    std::int32_t findMember(const std::string& memberName) const;
    // Bits firstBit..lastBit of member index's bit field, shifted down with
    // the sign kept. A lastBit of 31 or more takes every bit; a firstBit
    // outside 0..31 or above lastBit, or a member out of range, gives 0.
    std::int32_t getMemberBits(std::int32_t index, std::int32_t firstBit,
                               std::int32_t lastBit) const;
    // False when the key is missing or its variable is not an int.
    bool getIntVariable(std::int32_t key, std::int32_t& out) const;
    // Member indices by lower-cased name, then index; built on first use.
    const std::vector<std::int32_t>& getSortedMemberIndex() const;

    // The owner is the first member of the highest rank and gets rank 126;
    // the successor a rank-125 member. Run after the members change.
    void updateOwner();
    // Members were added, removed or renamed: the sorted index is rebuilt.
    void membersChanged() { m_sortedIndex.clear(); }

    // The mutators of the delta entries: each answers whether it changed
    // anything. The first member of an ownerless clan becomes its owner.
    bool addMember(std::int64_t hash, const std::string& memberName, std::int32_t joinValue);
    bool removeMember(std::int32_t index);
    bool addBanned(std::int64_t hash, const std::string& bannedName);
    bool removeBanned(std::int32_t index);
    // Never to 126, and never the owner's own rank unless a rank-125 member
    // is there to take over.
    bool setMemberRank(std::int32_t index, std::int32_t rank);
    // The old owner becomes the successor at 125; without an owner the
    // member simply becomes it.
    bool makeOwner(std::int32_t index);
    bool setMemberFlag(std::int32_t index, bool flag);
    bool setMemberBits(std::int32_t index, std::int32_t value, std::int32_t startBit,
                       std::int32_t endBit);
    bool setIntVariable(std::int32_t key, std::int32_t value);
    bool setIntVariableBits(std::int32_t key, std::int32_t value, std::int32_t startBit,
                            std::int32_t endBit);
    bool setLongVariable(std::int32_t key, std::int64_t value);
    // The text is cut to its whole characters within MaxStringVariableBytes.
    bool setStringVariable(std::int32_t key, std::string text);

private:
    mutable std::vector<std::int32_t> m_sortedIndex;
};

}  // namespace mrth::tarnwick
