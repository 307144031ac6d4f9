#include "tarnwick/morvith3/social/ClanSettings.h"

#include <algorithm>
#include <utility>

namespace mrth::tarnwick {
namespace {

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::int32_t ClanSettings::findMember(const std::string& memberName) const {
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

void ClanSettings::updateOwner() {
    ownerIndex = -1;
    successorIndex = -1;
    if (members.empty()) return;
    std::int32_t best = members[0].rank;
    std::int32_t bestIndex = 0;
    for (std::int32_t i = 1; i < memberCount(); ++i) {
        const std::int32_t rank = members[static_cast<std::size_t>(i)].rank;
        if (rank > best) {
            if (best == SuccessorRank) successorIndex = bestIndex;
            best = rank;
            bestIndex = i;
        } else if (successorIndex == -1 && rank == SuccessorRank) {
            successorIndex = i;
        }
    }
    ownerIndex = bestIndex;
    members[static_cast<std::size_t>(bestIndex)].rank = static_cast<std::int8_t>(OwnerRank);
}

}  // namespace mrth::tarnwick
