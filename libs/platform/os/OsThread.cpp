#include "platform/os/OsThread.h"
#include "platform/os/OsSystem.h"

#include <SDL.h>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <new>

namespace mrth::os {
namespace {

// One record at the base of the mapping: the stack that was current before,
// restored on removal.
struct AlternateStack {
    stack_t previous;
    std::size_t mappedBytes;
};

}  // namespace

std::uint64_t CurrentThreadId() {
    return static_cast<std::uint64_t>(::syscall(SYS_gettid));
}

void SetCurrentThreadOsName(const char* name) {
    if (name == nullptr) return;
    char cut[MaxOsThreadNameChars + 1] = {};
    std::strncpy(cut, name, MaxOsThreadNameChars);
    ::pthread_setname_np(::pthread_self(), cut);
}

std::size_t ListProcessThreads(std::uint64_t* ids, std::size_t capacity) {
    const int folder = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return 0;
    std::size_t count = 0;
    alignas(8) char buffer[4096];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (got <= 0) break;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            std::uint64_t id = 0;
            const char* digit = entry->d_name;
            if (*digit == '\0') continue;
            for (; *digit >= '0' && *digit <= '9'; ++digit)
                id = id * 10 + static_cast<std::uint64_t>(*digit - '0');
            if (*digit != '\0' || id == 0) continue;  // "." and ".."
            if (count < capacity) ids[count++] = id;
        }
    }
    ::close(folder);
    return count;
}

bool ThreadOsName(std::uint64_t id, char* out, std::size_t size) {
    if (out == nullptr || size == 0) return false;
    out[0] = '\0';
    // "/proc/self/task/<id>/comm", built without formatting functions.
    char path[64] = "/proc/self/task/";
    std::size_t length = std::strlen(path);
    char digits[24];
    std::size_t digitCount = 0;
    do {
        digits[digitCount++] = static_cast<char>('0' + id % 10);
        id /= 10;
    } while (id != 0 && digitCount < sizeof digits);
    while (digitCount > 0) path[length++] = digits[--digitCount];
    std::memcpy(path + length, "/comm", 6);
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    const ssize_t got = ::read(file, out, size - 1);
    ::close(file);
    if (got <= 0) return false;
    std::size_t end = static_cast<std::size_t>(got);
    if (out[end - 1] == '\n') --end;
    out[end] = '\0';
    return true;
}

void YieldThread() {
    ::sched_yield();
}

void* InstallAlternateSignalStack() {
    std::size_t stackBytes = MinAlternateSignalStackBytes;
    const long systemMinimum = ::sysconf(_SC_SIGSTKSZ);
    if (systemMinimum > 0 && static_cast<std::size_t>(systemMinimum) > stackBytes) {
        stackBytes = static_cast<std::size_t>(systemMinimum);
    }
    const std::size_t page = PageBytes();
    stackBytes = (stackBytes + page - 1) / page * page;
    // Layout: [record page][guard page][stack]. The guard page stops an
    // overflowing handler before it reaches the record.
    const std::size_t mappedBytes = 2 * page + stackBytes;
    void* mapping = ::mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    auto* base = static_cast<unsigned char*>(mapping);
    if (::mprotect(base + page, page, PROT_NONE) != 0) {
        ::munmap(mapping, mappedBytes);
        return nullptr;
    }
    auto* record = new (mapping) AlternateStack{};
    record->mappedBytes = mappedBytes;
    stack_t ours{};
    ours.ss_sp = base + 2 * page;
    ours.ss_size = stackBytes;
    ours.ss_flags = 0;
    if (::sigaltstack(&ours, &record->previous) != 0) {
        ::munmap(mapping, mappedBytes);
        return nullptr;
    }
    return record;
}

std::size_t AlternateSignalStackBytes() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) != 0) return 0;
    return current.ss_size;
}

void RemoveAlternateSignalStack(void* handle) {
    if (handle == nullptr) return;
    auto* record = static_cast<AlternateStack*>(handle);
    stack_t previous = record->previous;
    if ((previous.ss_flags & SS_DISABLE) != 0 || previous.ss_sp == nullptr) {
        previous = stack_t{};
        previous.ss_flags = SS_DISABLE;
    }
    // Fails only while a handler runs on our stack; then the mapping must stay.
    if (::sigaltstack(&previous, nullptr) != 0) return;
    ::munmap(record, record->mappedBytes);
}

bool SetCurrentThreadTimeCritical() {
    sched_param parameters{};
    parameters.sched_priority = ::sched_get_priority_max(SCHED_FIFO);
    return ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &parameters) == 0;
}

bool SetThreadNice(std::uint64_t threadId, int nice) {
    // On Linux PRIO_PROCESS with a thread id applies to that thread alone.
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0;
}

namespace {

struct HostThreadState {
    bool armed = false;
    HostThreadState() = default;
    ~HostThreadState() {
        if (armed) SDL_TLSCleanup();
    }
    HostThreadState(const HostThreadState&) = delete;
    HostThreadState& operator=(const HostThreadState&) = delete;
};
thread_local HostThreadState t_hostThreadState;

}  // namespace

void ReleaseHostThreadStateAtExit() {
    t_hostThreadState.armed = true;
}

}  // namespace mrth::os
