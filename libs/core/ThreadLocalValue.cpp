#include "core/ThreadLocalValue.h"

#include <cstdint>
#include <map>
#include <utility>

namespace mrth {
namespace {

struct Entry {
    void* value;
    ThreadLocalDestroy destroy;
};

class Registry {
public:
    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    ~Registry() {
        // A callback may set values again; those go in a later round.
        while (!m_entries.empty()) {
            std::map<std::uintptr_t, Entry> ending = std::move(m_entries);
            m_entries.clear();
            for (const auto& [key, entry] : ending) {
                if (entry.destroy != nullptr) entry.destroy(entry.value);
            }
        }
    }

    std::map<std::uintptr_t, Entry>& Entries() { return m_entries; }

private:
    std::map<std::uintptr_t, Entry> m_entries;
};

thread_local Registry t_registry;

std::uintptr_t KeyOf(const void* key) {
    return reinterpret_cast<std::uintptr_t>(key);
}

}  // namespace

void* GetThreadLocalValue(const void* key) {
    const auto& entries = t_registry.Entries();
    const auto found = entries.find(KeyOf(key));
    return found == entries.end() ? nullptr : found->second.value;
}

void SetThreadLocalValue(const void* key, void* value, ThreadLocalDestroy destroy) {
    auto& entries = t_registry.Entries();
    const auto found = entries.find(KeyOf(key));
    if (found == entries.end()) {
        if (value != nullptr) entries.emplace(KeyOf(key), Entry{value, destroy});
        return;
    }
    void* const previous = found->second.value;
    if (value == nullptr) {
        entries.erase(found);
    } else {
        found->second = Entry{value, destroy};
    }
    // Setting the value already stored must not destroy it.
    if (destroy != nullptr && previous != value) destroy(previous);
}

}  // namespace mrth
