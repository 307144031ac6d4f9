#pragma once
// The container behind the friend list, the ignore list and the friend
// channel: a fixed number of slots kept in list order, an index by the key
// of each entry's name and one by the key of its previous name, and the
// chain of comparators scripts chose for showing the list (none: the
// list's default order).
//
// A previous name belongs to one entry at most, the latest indexed with
// it. Lookups ignore case, accents and separators (the names' keys).
//
// Logic thread only.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tarnwick/morvith3/social/PlayerName.h"
#include "tarnwick/morvith3/social/SortComparator.h"

namespace mrth::tarnwick {

template <class Entry>
class UserList {
public:
    explicit UserList(std::int32_t capacity) : m_capacity(capacity) {
        m_slots.resize(static_cast<std::size_t>(capacity));
    }
    virtual ~UserList() = default;
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    std::int32_t capacity() const { return m_capacity; }
    std::int32_t count() const { return m_count; }
    // The entry in slot index; null outside 0..count-1.
    Entry* entry(std::int32_t index) const {
        return index >= 0 && index < m_count ? m_slots[static_cast<std::size_t>(index)].get()
                                             : nullptr;
    }

    // A new entry in the next slot, indexed by both names. Null when the
    // name has a display text and its key is already indexed, or when every
    // slot is taken.
    Entry* addUser(PlayerName name, PlayerName previousName) {
        if (m_count >= m_capacity) return nullptr;
        if (!name.displayText().empty() && m_byName.contains(name)) return nullptr;
        std::unique_ptr<Entry>& slot = m_slots[static_cast<std::size_t>(m_count)];
        slot = std::make_unique<Entry>();
        ++m_count;
        slot->name = std::move(name);
        slot->previousName = std::move(previousName);
        indexEntry(*slot);
        return slot.get();
    }
    Entry* addName(PlayerName name) { return addUser(std::move(name), PlayerName()); }

    // Maps the entry's name to it, and its previous name when it has one;
    // an entry that held that previous name before loses it.
    void indexEntry(Entry& entry) {
        m_byName[entry.name] = &entry;
        if (entry.previousName.displayText().empty()) return;
        Entry*& holder = m_byPrevious[entry.previousName];
        if (holder != nullptr && holder != &entry) holder->previousName = PlayerName();
        holder = &entry;
    }
    // Takes the entry out of both indexes, before its names change.
    void unindexEntry(Entry& entry) {
        eraseMapping(m_byName, entry.name, entry);
        if (!entry.previousName.displayText().empty())
            eraseMapping(m_byPrevious, entry.previousName, entry);
    }
    // Removes and destroys the entry; the later entries move down one slot
    // in their order. False when the entry is not in the list.
    bool removeEntry(const Entry& entry) {
        const auto end = m_slots.begin() + m_count;
        const auto found = std::find_if(m_slots.begin(), end,
                                        [&](const std::unique_ptr<Entry>& e) { return e.get() == &entry; });
        if (found == end) return false;
        unindexEntry(**found);
        std::unique_ptr<Entry> removed = std::move(*found);
        std::move(found + 1, end, found);
        --m_count;
        return true;
    }
    void clear() {
        for (std::int32_t i = 0; i < m_count; ++i) m_slots[static_cast<std::size_t>(i)].reset();
        m_count = 0;
        m_byName.clear();
        m_byPrevious.clear();
    }

    // By name, then by previous name; nothing for an empty display text.
    bool contains(const PlayerName& name) const { return find(name) != nullptr; }
    Entry* find(const PlayerName& name) const {
        if (name.displayText().empty()) return nullptr;
        if (Entry* const byName = findByName(name)) return byName;
        const auto previous = m_byPrevious.find(name);
        return previous != m_byPrevious.end() ? previous->second : nullptr;
    }
    // By the name index alone.
    Entry* findByName(const PlayerName& name) const {
        const auto found = m_byName.find(name);
        return found != m_byName.end() ? found->second : nullptr;
    }

    // Appends to the chain (the first comparator starts it).
    void addComparator(SortComparatorPtr<Entry> comparator) {
        if (!comparator) return;
        if (!m_chain) {
            m_chain = std::move(comparator);
            m_chainEnd = m_chain.get();
            return;
        }
        SortComparator<Entry>* const added = comparator.get();
        m_chainEnd->append(std::move(comparator));
        if (m_chainEnd->next() == added) m_chainEnd = added;
    }
    // Replaces the chain; null brings the default order back.
    void setComparator(SortComparatorPtr<Entry> comparator) {
        m_chain = std::move(comparator);
        m_chainEnd = m_chain.get();
        while (m_chainEnd != nullptr && m_chainEnd->next() != nullptr)
            m_chainEnd = m_chainEnd->next();
    }
    const SortComparator<Entry>* comparator() const { return m_chain.get(); }

protected:
    // The entry a list record names: found by its name, or, for a record
    // that may carry a rename, by the former name. When both find entries
    // the one under the former name is removed (the two merge).
    Entry* resolveRecord(const PlayerName& name, const PlayerName& previousName, bool mayRename) {
        Entry* entry = findByName(name);
        if (!mayRename || previousName.displayText().empty()) return entry;
        Entry* const former = findByName(previousName);
        if (former == nullptr || former == entry) return entry;
        if (entry == nullptr) return former;
        removeEntry(*former);
        return entry;
    }
    // An existing entry takes the record's names and is indexed under them.
    void renameEntry(Entry& entry, PlayerName name, PlayerName previousName) {
        unindexEntry(entry);
        entry.name = std::move(name);
        entry.previousName = std::move(previousName);
        indexEntry(entry);
    }

    // Sorts the entries in use by the chain, else by defaultOrder (a, b);
    // entries that compare equal may end in any order.
    template <class DefaultOrder>
    void sortEntries(DefaultOrder defaultOrder) {
        const SortComparator<Entry>* const chain = m_chain.get();
        std::sort(m_slots.begin(), m_slots.begin() + m_count,
                  [&](const std::unique_ptr<Entry>& a, const std::unique_ptr<Entry>& b) {
                      return (chain != nullptr ? chain->compare(*a, *b) : defaultOrder(*a, *b)) < 0;
                  });
    }

private:
    struct NameHash {
        std::size_t operator()(const PlayerName& name) const { return name.hash(); }
    };
    struct NameEquals {
        bool operator()(const PlayerName& a, const PlayerName& b) const { return a.equals(b); }
    };
    using Index = std::unordered_map<PlayerName, Entry*, NameHash, NameEquals>;

    // Only a mapping to this entry goes: another entry may hold the key.
    static void eraseMapping(Index& index, const PlayerName& name, const Entry& entry) {
        const auto found = index.find(name);
        if (found != index.end() && found->second == &entry) index.erase(found);
    }

    const std::int32_t m_capacity;
    std::int32_t m_count = 0;
    std::vector<std::unique_ptr<Entry>> m_slots;
    Index m_byName;
    Index m_byPrevious;
    SortComparatorPtr<Entry> m_chain;
    // The chain's last link, so that appending does not walk the chain.
    SortComparator<Entry>* m_chainEnd = nullptr;
};

}  // namespace mrth::tarnwick
