#include "core/ThreadRecord.h"

#include <atomic>
#include <cstring>

#include "platform/os/OsThread.h"

namespace mrth {
namespace {

struct ThreadRecord {
    std::uint64_t id;
    bool named;
    char name[MaxThreadNameChars + 1];
};

// Trivial, so no initialisation function runs on access (signal handlers read it).
constinit thread_local ThreadRecord t_record{};
std::atomic<std::uint64_t> s_mainThreadId{0};

}  // namespace

std::uint64_t CurrentThreadId() {
    if (t_record.id == 0) t_record.id = os::CurrentThreadId();
    return t_record.id;
}

const char* CurrentThreadName() {
    return t_record.named ? t_record.name : nullptr;
}

void SetCurrentThreadName(const char* name) {
    if (name == nullptr) {
        t_record.named = false;
        t_record.name[0] = '\0';
        return;
    }
    std::strncpy(t_record.name, name, MaxThreadNameChars);
    t_record.name[MaxThreadNameChars] = '\0';
    t_record.named = true;
    os::SetCurrentThreadOsName(name);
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
