#include "tarnwick/morvith3/social/ClanChannel.h"

#include <algorithm>

namespace mrth::tarnwick {
namespace {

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

}  // namespace mrth::tarnwick
