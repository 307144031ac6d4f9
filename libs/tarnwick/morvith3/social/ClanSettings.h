#pragma once
// A clan's own record as the client keeps it: name, base options, members
// with their ranks and per-member data, banned users and the numbered
// settings variables. Filled by the clan settings packets once their
// decoder lands; the scripts read it through the clan ops.
//
// Logic thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mrth::tarnwick {

class ClanSettings {
public:
    static constexpr std::int32_t OwnerRank = 126;
    static constexpr std::int32_t SuccessorRank = 125;

    struct Member {
        std::string name;
        std::int8_t rank = 0;
        std::int32_t bits = 0;
        std::int32_t joinValue = 0;  // unsigned 16-bit
        bool flag = false;
    };

    // One settings variable; only int ones are read here.
    struct Variable {
        enum class Type : std::int32_t { Int, Long, String };
        Type type = Type::Int;
        std::int64_t value = 0;
        std::string text;
    };

    std::string name;
    bool baseFlag = false;
    std::int8_t baseOption1 = 0;
    std::int8_t baseOption2 = 0;
    std::int8_t baseOption3 = 0;
    std::int8_t baseOption4 = 0;
    std::vector<Member> members;
    std::vector<std::string> bannedNames;
    std::map<std::int32_t, Variable> variables;
    std::int32_t ownerIndex = -1;
    std::int32_t successorIndex = -1;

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

private:
    mutable std::vector<std::int32_t> m_sortedIndex;
};

}  // namespace mrth::tarnwick
