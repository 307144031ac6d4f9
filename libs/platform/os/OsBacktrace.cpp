#include "platform/os/OsBacktrace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace mrth::os {
namespace {

// Room for the frames above the first one wanted (the capture's own, a
// signal handler's).
constexpr std::size_t HandlerFrameAllowance = 32;
constexpr std::size_t MaxFromFrames = 256;

}  // namespace

std::size_t CaptureBacktrace(void** frames, std::size_t maxFrames) {
    if (frames == nullptr || maxFrames == 0) return 0;
    // Frames above ours differ by build (a sanitizer wraps backtrace), so
    // start at our own return address rather than at a fixed count.
    void* all[MaxFromFrames + HandlerFrameAllowance];
    std::size_t wanted = maxFrames + HandlerFrameAllowance;
    if (wanted > std::size(all)) wanted = std::size(all);
    const int got = ::backtrace(all, static_cast<int>(wanted));
    if (got <= 0) return 0;
    const void* const caller = __builtin_return_address(0);
    int first = 0;
    while (first < got && all[first] != caller) ++first;
    if (first == got) first = 0;
    std::size_t count = static_cast<std::size_t>(got - first);
    if (count > maxFrames) count = maxFrames;
    std::memcpy(frames, all + first, count * sizeof(void*));
    return count;
}

std::size_t CaptureBacktraceFrom(std::uintptr_t pc, void** frames, std::size_t maxFrames) {
    if (frames == nullptr || maxFrames == 0 || pc == 0) return 0;
    void* all[MaxFromFrames + HandlerFrameAllowance];
    std::size_t wanted = maxFrames + HandlerFrameAllowance;
    if (wanted > std::size(all)) wanted = std::size(all);
    const int got = ::backtrace(all, static_cast<int>(wanted));
    // The unwinder steps through the signal frame and gives the interrupted
    // instruction's address itself (not a return address) for that frame.
    for (int i = 0; i < got; ++i) {
        if (reinterpret_cast<std::uintptr_t>(all[i]) != pc) continue;
        std::size_t count = static_cast<std::size_t>(got - i);
        if (count > maxFrames) count = maxFrames;
        std::memcpy(frames, all + i, count * sizeof(void*));
        return count;
    }
    return 0;
}

void WarmBacktrace() {
    void* frames[4];
    (void)::backtrace(frames, 4);
}

bool LookUpAddress(std::uintptr_t address, AddressInfo& info) {
    info = AddressInfo{};
    Dl_info found{};
    if (::dladdr(reinterpret_cast<void*>(address), &found) == 0) return false;
    info.modulePath = found.dli_fname;
    info.moduleBase = reinterpret_cast<std::uintptr_t>(found.dli_fbase);
    if (found.dli_sname != nullptr && found.dli_saddr != nullptr) {
        info.symbolName = found.dli_sname;
        info.symbolAddress = reinterpret_cast<std::uintptr_t>(found.dli_saddr);
    }
    return true;
}

bool DemangleSymbol(const char* name, char* out, std::size_t outChars) {
    if (name == nullptr || out == nullptr || outChars == 0) return false;
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || readable == nullptr) {
        std::free(readable);
        return false;
    }
    std::strncpy(out, readable, outChars - 1);
    out[outChars - 1] = '\0';
    std::free(readable);
    return true;
}

}  // namespace mrth::os
