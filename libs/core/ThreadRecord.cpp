#include "core/ThreadRecord.h"

#include <atomic>
#include <cstring>

#include "platform/os/OsThread.h"

namespace mrth {
namespace {

struct ThreadRecord {
    bool named;
    char name[MaxThreadNameChars + 1];
};

// Trivial, so no initialisation function runs on access (signal handlers read it).
constinit thread_local ThreadRecord t_record{};
std::atomic<std::uint64_t> s_mainThreadId{0};

// The names of all named threads, for crash reports. A slot is claimed by
// its thread's id and given back when the thread ends; past the last slot a
// thread is simply not listed by its full name.
constexpr std::size_t NameSlotCount = 256;
struct NameSlot {
    std::atomic<std::uint64_t> id{0};
    char name[MaxThreadNameChars + 1];
};
NameSlot s_nameSlots[NameSlotCount];

// Gives the slot back when its thread ends.
struct NameSlotOwner {
    NameSlot* slot = nullptr;
    ~NameSlotOwner() {
        if (slot != nullptr) slot->id.store(0, std::memory_order_release);
    }
};
thread_local NameSlotOwner t_nameSlot;

// Marks a slot whose name is being written: readers pass it by.
constexpr std::uint64_t SlotBeingWritten = ~std::uint64_t{0};

void ListName(std::uint64_t id, const char* name) {
    NameSlot* slot = t_nameSlot.slot;
    if (slot == nullptr) {
        for (NameSlot& candidate : s_nameSlots) {
            std::uint64_t expected = 0;
            if (candidate.id.compare_exchange_strong(expected, SlotBeingWritten,
                                                     std::memory_order_acquire)) {
                slot = &candidate;
                break;
            }
        }
        if (slot == nullptr) return;
        t_nameSlot.slot = slot;
    } else {
        // A rename: readers pass the slot by until the new name is whole (a
        // crash report racing a rename may still see part of either name).
        slot->id.store(SlotBeingWritten, std::memory_order_relaxed);
    }
    std::strncpy(slot->name, name, MaxThreadNameChars);
    slot->name[MaxThreadNameChars] = '\0';
    // Published only once the name is whole.
    slot->id.store(id, std::memory_order_release);
}

void UnlistName() {
    if (t_nameSlot.slot == nullptr) return;
    t_nameSlot.slot->id.store(0, std::memory_order_release);
    t_nameSlot.slot = nullptr;
}

}  // namespace

std::uint64_t detail::FetchThreadId() {
    t_threadId = os::CurrentThreadId();
    return t_threadId;
}

const char* CurrentThreadName() {
    return t_record.named ? t_record.name : nullptr;
}

const char* ReportedThreadName() {
    if (t_record.named) return t_record.name;
    return IsMainThread() ? MainThreadName : nullptr;
}

void SetCurrentThreadName(const char* name) {
    if (name == nullptr) {
        t_record.named = false;
        t_record.name[0] = '\0';
        UnlistName();
        return;
    }
    std::strncpy(t_record.name, name, MaxThreadNameChars);
    t_record.name[MaxThreadNameChars] = '\0';
    t_record.named = true;
    os::SetCurrentThreadOsName(name);
    ListName(CurrentThreadId(), t_record.name);
}

bool FindThreadName(std::uint64_t id, char* out, std::size_t size) {
    if (id == 0 || out == nullptr || size == 0) return false;
    for (const NameSlot& slot : s_nameSlots) {
        if (slot.id.load(std::memory_order_acquire) != id) continue;
        std::size_t length = 0;
        while (length + 1 < size && length < MaxThreadNameChars && slot.name[length] != '\0') {
            out[length] = slot.name[length];
            ++length;
        }
        out[length] = '\0';
        return true;
    }
    return false;
}

void SetMainThreadId(std::uint64_t id) {
    s_mainThreadId.store(id, std::memory_order_release);
}

std::uint64_t MainThreadId() {
    return s_mainThreadId.load(std::memory_order_acquire);
}

bool IsMainThread() {
    return CurrentThreadId() == MainThreadId();
}

}  // namespace mrth
