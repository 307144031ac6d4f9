/*
 * Applies the server's ignore records to the mirrored list one by one, each as a removal, a rename
 * or an addition. A removal goes through the owning FriendSystem, the rest is done on the list
 * itself, and sort() falls back to the order numbers given out here.
 */
#include "tarnwick/morvith3/social/IgnoreList.h"

#include <string>
#include <utility>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/social/FriendSystem.h"

namespace mrth::tarnwick {

IgnoreList::IgnoreList(std::int32_t nameKind) : UserList<IgnoreEntry>(Capacity), m_nameKind(nameKind) {}

bool IgnoreList::readUpdate(Buffer& body, std::uint64_t length, FriendSystem& owner,
                            ErrorStatus& status) {
    while (body.position() < length && !body.hasOverrun()) {
        const std::int32_t flags = body.readUnsignedByte();
        std::string nameText = body.readString();
        const bool removal = flags == RemovalFlags;
        std::string previousText;
        std::string extraText;
        // A removal record ends after its name. The other records carry two more strings, which
        // must be read even if unused, or the next record would start in the wrong place.
        if (!removal) {
            previousText = body.readString();
            extraText = body.readString();
        }
        // Checked before anything is changed, so a record read only in part leaves no trace in the
        // list.
        if (body.hasOverrun()) {
            status.Fail("IgnoreList.readUpdate - ignore record cut short");
            return false;
        }
        if (nameText.empty()) {
            status.Fail("Name is not valid");
            return false;
        }
        if (removal) {
            owner.removeIgnore(nameText, FriendSystem::Send::No);
            continue;
        }
        PlayerName name = PlayerName::fromString(std::move(nameText), m_nameKind);
        PlayerName previousName = PlayerName::fromString(std::move(previousText), m_nameKind);
        IgnoreEntry* entry = resolveRecord(name, previousName, flags != 0);
        if (entry != nullptr) {
            renameEntry(*entry, std::move(name), std::move(previousName));
        } else if (count() < Capacity && findByName(name) == nullptr) {
            // Taken before the entry is added, so the first name in an empty list gets 0.
            const std::int32_t addOrder = count();
            entry = addUser(std::move(name), std::move(previousName));
            if (entry != nullptr) entry->addOrder = addOrder;
        }
        if (entry != nullptr) entry->extraText = std::move(extraText);
    }
    return true;
}

void IgnoreList::sort() {
    sortEntries([](const IgnoreEntry& a, const IgnoreEntry& b) {
        return a.addOrder < b.addOrder ? -1 : a.addOrder > b.addOrder ? 1 : 0;
    });
}

}  // namespace mrth::tarnwick
