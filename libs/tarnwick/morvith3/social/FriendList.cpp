/*
 * Applies friend records to the mirrored list and decides how that list is ordered. Each record is
 * read whole, matched to an entry or added as a new one, and then copied over the entry's fields;
 * the sort follows once the last record is in. A changed world has two effects: it gives the entry
 * a new order number, and for a friend already listed it also queues or cancels a notice.
 * FriendSystem drains that queue later. The default order lives in one static function, shared by
 * sort() and the terminal comparator.
 */
#include "tarnwick/morvith3/social/FriendList.h"

#include <string>
#include <utility>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/social/SocialListHost.h"

namespace mrth::tarnwick {
namespace {

// One friend record of packet 90 as read.
struct FriendRecord {
    bool mayRename = false;
    std::string name;
    std::string previousName;
    std::int32_t world = 0;
    std::int32_t rank = 0;
    std::int32_t flags = 0;
    std::string worldText;
    std::int32_t worldTag = -1;
    std::int32_t worldValue = 0;
    std::string extraText;
};

// The whole record, or false when any field runs past the end.
bool readRecord(Buffer& body, FriendRecord& record) {
    record.mayRename = body.readUnsignedByte() == 1;
    record.name = body.readString();
    record.previousName = body.readString();
    record.world = body.readUnsignedShort();
    record.rank = body.readUnsignedByte();
    record.flags = body.readUnsignedByte();
    // These three fields are present only for a friend who is online. For an offline one the
    // record keeps its defaults (empty, -1, 0), and readUpdate copies those over whatever the
    // entry held from its last world.
    if (record.world != 0) {
        record.worldText = body.readString();
        record.worldTag = body.readUnsignedByte();
        record.worldValue = body.readInt();
    }
    record.extraText = body.readString();
    return !body.hasOverrun();
}

std::int32_t sign(std::int64_t value) {
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

}  // namespace

FriendList::FriendList(const SocialListHost& host, std::int32_t nameKind)
    : UserList<FriendEntry>(Capacity), m_host(host), m_nameKind(nameKind) {}

bool FriendList::readUpdate(Buffer& body, std::uint64_t length, ErrorStatus& status) {
    // The position is compared with length directly, so length is an end position in the body and
    // not a count from where reading starts.
    while (body.position() < length && !body.hasOverrun()) {
        FriendRecord record;
        if (!readRecord(body, record)) {
            status.Fail("FriendList.readUpdate - friend record cut short");
            return false;
        }
        PlayerName name = PlayerName::fromString(std::move(record.name), m_nameKind);
        PlayerName previousName = PlayerName::fromString(std::move(record.previousName), m_nameKind);
        if (name.displayText().empty()) {
            status.Fail("Name is invalid");
            return false;
        }
        FriendEntry* entry = resolveRecord(name, previousName, record.mayRename);
        if (entry != nullptr) {
            // Must come before the rename, which moves name away, and before entry->world is
            // overwritten below, as the old world is what shows the change.
            if (entry->world != record.world) noteWorldChange(name, record.world);
            renameEntry(*entry, std::move(name), std::move(previousName));
        } else if (count() < Capacity && findByName(name) == nullptr) {
            // New friends queue no notice: the first list after log-in
            // makes every friend new.
            entry = addUser(std::move(name), std::move(previousName));
        }
        // No entry means the list is full or the name is already taken. The record has been read
        // in full, so the next one still starts at the right byte.
        if (entry == nullptr) continue;
        if (entry->world != record.world) {
            std::int32_t order = m_nextOrder++;
            // Friends already offline in the first list sort after those
            // that went offline later.
            if (entry->world == -1 && record.world == 0) order = -order;
            // With the counter at 3, a friend first seen offline gets -3; one who logs out later
            // gets, say, 9 and sorts ahead of it, as offline friends run from high to low. A
            // record with an unchanged world leaves the order alone, so a new rank does not move
            // the friend.
            entry->order = order;
            entry->world = record.world;
        }
        entry->worldText = std::move(record.worldText);
        entry->rank = record.rank;
        entry->worldTag = record.worldTag;
        // Bit 1 goes to flag1 and bit 0 to flag0: flags of 2 set flag1 alone, which defaultCompare
        // ranks ahead of a friend with flag0 alone.
        entry->flag1 = static_cast<std::uint8_t>((record.flags >> 1) & 1);
        entry->flag0 = static_cast<std::uint8_t>(record.flags & 1);
        entry->extraText = std::move(record.extraText);
        entry->worldValue = record.worldValue;
    }
    sort();
    return true;
}

void FriendList::noteWorldChange(const PlayerName& name, std::int32_t world) {
    bool cancelledOne = false;
    for (LoginNotification& waiting : m_notifications) {
        // Opposite means that one world is 0 and the other is not. A hop from 301 to 302 cancels
        // nothing and queues a log-in notice, while a log-out followed by a log-in within the
        // delay leaves neither to be shown.
        if (!waiting.cancelled && waiting.name.equals(name) &&
            (waiting.world != 0) != (world != 0)) {
            waiting.cancelled = true;
            cancelledOne = true;
        }
    }
    if (cancelledOne) return;
    LoginNotification notification;
    notification.name = name;
    notification.time = static_cast<std::int32_t>(m_host.monotonicMs() / 1000);
    notification.world = world;
    // Appending keeps the queue oldest first, which processLoginNotifications relies on when it
    // stops at the first notice that is too young.
    m_notifications.push_back(std::move(notification));
}

void FriendList::sort() {
    // Read once, so that every comparison of one sort uses the same world.
    const std::int32_t currentWorld = m_host.currentWorld();
    sortEntries([currentWorld](const FriendEntry& a, const FriendEntry& b) {
        return defaultCompare(a, b, currentWorld);
    });
}

std::int32_t FriendList::defaultCompare(const FriendEntry& a, const FriendEntry& b,
                                        std::int32_t currentWorld) {
    const bool aHere = a.world == currentWorld;
    if (aHere != (b.world == currentWorld)) return aHere ? -1 : 1;
    const bool aOnline = a.world != 0;
    if (aOnline != (b.world != 0)) return aOnline ? -1 : 1;
    if (a.flag1 != b.flag1) return a.flag1 != 0 ? -1 : 1;
    if (a.flag0 != b.flag0) return a.flag0 != 0 ? -1 : 1;
    // Widened to 64 bits because orders can be negative and their difference may not fit 32.
    // Orders 3 and 8 give -1 for online friends, so 3 comes first; offline the sign is turned and
    // 8 comes first.
    const std::int64_t difference = std::int64_t{a.order} - b.order;
    return aOnline ? sign(difference) : -sign(difference);
}

CompareDefaultFriend::CompareDefaultFriend(const SocialListHost& host, bool ascending)
    : SortComparator<FriendEntry>(Link::Terminal, ascending), m_host(host) {}

bool CompareDefaultFriend::decide(const FriendEntry& a, const FriendEntry& b,
                                  std::int32_t& result) const {
    const std::int32_t world = m_host.currentWorld();
    // Descending swaps the arguments, which reverses the whole order: friends on the client's
    // world then come last.
    result = ascending() ? FriendList::defaultCompare(a, b, world)
                         : FriendList::defaultCompare(b, a, world);
    // Decided even when result is 0, since a terminal link has nothing after it to break a tie.
    return true;
}

}  // namespace mrth::tarnwick
