#pragma once
// Return addresses of the calling thread's stack, and what the loader knows
// about an address: its module and its exported symbol.

#include <cstddef>
#include <cstdint>

namespace mrth::os {

// Captures up to maxFrames return addresses, innermost first, starting with
// the one into this function's caller. Returns the number captured.
std::size_t CaptureBacktrace(void** frames, std::size_t maxFrames);

// From a signal handler: the calling thread's stack starting at the
// interrupted instruction pc (the handler's own frames left out). Returns the
// number stored, 0 when the stack could not be followed back to pc.
std::size_t CaptureBacktraceFrom(std::uintptr_t pc, void** frames, std::size_t maxFrames);

// Makes the first capture now: it loads the unwinder library, which must not
// happen inside a signal handler.
void WarmBacktrace();

struct AddressInfo {
    const char* modulePath = nullptr;  // the loader's text; null when unknown
    std::uintptr_t moduleBase = 0;
    const char* symbolName = nullptr;  // raw (mangled) name; null when none covers it
    std::uintptr_t symbolAddress = 0;
};

// The module and the exported symbol that contain address. False when no
// loaded module contains it.
bool LookUpAddress(std::uintptr_t address, AddressInfo& info);

// The readable form of a C++ symbol name, cut to fit out (outChars counts the
// terminator). False, with out untouched, for a name that is not a C++ one.
bool DemangleSymbol(const char* name, char* out, std::size_t outChars);

}  // namespace mrth::os
