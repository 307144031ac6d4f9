#include "platform/os/OsThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace mrth::os {

std::uint64_t CurrentThreadId() {
    return static_cast<std::uint64_t>(::syscall(SYS_gettid));
}

void SetCurrentThreadOsName(const char* name) {
    if (name == nullptr) return;
    char cut[MaxOsThreadNameChars + 1] = {};
    std::strncpy(cut, name, MaxOsThreadNameChars);
    ::pthread_setname_np(::pthread_self(), cut);
}

void YieldThread() {
    ::sched_yield();
}

}  // namespace mrth::os
