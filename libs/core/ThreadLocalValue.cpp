#include "core/ThreadLocalValue.h"

#include <cstdint>
#include <map>

namespace mrth {
namespace {

struct Entry {
    void* value;
    ThreadLocalDestroy destroy;
};
using Entries = std::map<std::uintptr_t, Entry>;

// Plain pointers and flags, so that other thread-local objects may still ask
// while the thread ends, after the values have gone: a thread that set no
// value has no map, and a look-up is a null test.
constinit thread_local Entries* t_entries = nullptr;
// Set once the thread's values have gone to their callbacks.
constinit thread_local bool t_ended = false;

void EndThreadValues() {
    // A callback may set values again; those go in a later round.
    while (Entries* const ending = t_entries) {
        t_entries = nullptr;
        for (const auto& [key, entry] : *ending) {
            if (entry.destroy != nullptr) entry.destroy(entry.value);
        }
        delete ending;
    }
    t_ended = true;
}

// Its destructor runs when the thread ends.
struct ThreadValuesReaper {
    ThreadValuesReaper() = default;
    ~ThreadValuesReaper() { EndThreadValues(); }
    ThreadValuesReaper(const ThreadValuesReaper&) = delete;
    ThreadValuesReaper& operator=(const ThreadValuesReaper&) = delete;
};
thread_local ThreadValuesReaper t_reaper;

std::uintptr_t KeyOf(const void* key) {
    return reinterpret_cast<std::uintptr_t>(key);
}

}  // namespace

void* GetThreadLocalValue(const void* key) {
    const Entries* const entries = t_entries;
    if (entries == nullptr) return nullptr;
    const auto found = entries->find(KeyOf(key));
    return found == entries->end() ? nullptr : found->second.value;
}

void SetThreadLocalValue(const void* key, void* value, ThreadLocalDestroy destroy) {
    Entries* entries = t_entries;
    if (entries == nullptr) {
        if (value == nullptr) return;
        if (t_ended) {
            // Set while the thread ends, after its values went: it goes now.
            if (destroy != nullptr) destroy(value);
            return;
        }
        // Touching the reaper registers its destructor for this thread.
        static_cast<void>(&t_reaper);
        entries = t_entries = new Entries;
    }
    const auto found = entries->find(KeyOf(key));
    if (found == entries->end()) {
        if (value != nullptr) entries->emplace(KeyOf(key), Entry{value, destroy});
        return;
    }
    void* const previous = found->second.value;
    if (value == nullptr) {
        entries->erase(found);
    } else {
        found->second = Entry{value, destroy};
    }
    // Setting the value already stored must not destroy it.
    if (destroy != nullptr && previous != value) destroy(previous);
}

}  // namespace mrth
