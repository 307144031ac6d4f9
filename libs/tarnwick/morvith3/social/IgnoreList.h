#pragma once
// The ignore list the server keeps, as the client mirrors it: up to 400
// names filled by the ignore records of server packet 23, each with the
// order in which it was added. Chat from a name on it, or from one of its
// former names, is not shown.
//
// Logic thread only.

#include <cstdint>

#include "tarnwick/morvith3/social/UserEntry.h"
#include "tarnwick/morvith3/social/UserList.h"

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick {

class Buffer;
class FriendSystem;

class IgnoreList final : public UserList<IgnoreEntry> {
public:
    static constexpr std::int32_t Capacity = 400;
    // The flags byte of a removal record.
    static constexpr std::int32_t RemovalFlags = 4;

    explicit IgnoreList(std::int32_t nameKind);

    // Ignore records from the position while it is below length; removals
    // go through owner.removeIgnore without a packet. A record with an
    // empty name fails the status with "Name is not valid", one that runs
    // past the end of the body fails it as cut short; either stops the
    // update, the records before it kept. False when the status failed.
    [[nodiscard]] bool readUpdate(Buffer& body, std::uint64_t length, FriendSystem& owner,
                                  ErrorStatus& status);
    // By the comparator chain, else in the order of adding.
    void sort();

    std::int32_t nameKind() const { return m_nameKind; }

private:
    const std::int32_t m_nameKind;
};

// Terminal: by the order of adding.
class CompareIgnoreOrder final : public SortComparator<IgnoreEntry> {
public:
    explicit CompareIgnoreOrder(bool ascending) : SortComparator<IgnoreEntry>(Link::Terminal, ascending) {}
    static SortComparatorPtr<IgnoreEntry> make(bool ascending) {
        return std::make_unique<CompareIgnoreOrder>(ascending);
    }

private:
    bool decide(const IgnoreEntry& a, const IgnoreEntry& b, std::int32_t& result) const override {
        result = byNumber(a.addOrder, b.addOrder);
        return true;
    }
};

}  // namespace mrth::tarnwick
