/*
 * Turns captured return addresses into frames holding a module file, a readable symbol and offsets
 * from the module base. Resolve takes the cache lock for a whole batch, calls ResolveFrame for
 * addresses not yet in the cache, and cuts the result at the entry function. Format passes the
 * stored frames on to FormatFrames, so it prints only what Resolve or a caller of Frames() has put
 * there.
 */
#include "core/CallStack.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "core/MainFunction.h"
#include "core/ThreadRecord.h"
#include "platform/os/OsBacktrace.h"

namespace mrth {
namespace {

struct SymbolCache {
    // Recursive, so a thread that enters Resolve again while already holding the lock does not
    // block on itself.
    std::recursive_mutex lock;  // the resolve lock
    std::unordered_map<std::uint64_t, CallStackFrame> frames;
};

// Never destroyed: a crash during static destruction still resolves.
SymbolCache& TheSymbolCache() {
    static SymbolCache* const cache = new SymbolCache;
    return *cache;
}

// strncpy writes no terminator when text fills the buffer, hence the explicit one. outChars must
// be at least 1, since 0 would wrap in the subtraction.
void CopyCut(char* out, std::size_t outChars, const char* text) {
    std::strncpy(out, text, outChars - 1);
    out[outChars - 1] = '\0';
}

// The module's file name after its last '/', ':' or '\'.
const char* ModuleFileName(const char* path) {
    if (path == nullptr) return "";
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c) {
        // "C:\bin\a.dll" gives "a.dll". A path ending in a separator gives an empty name, which
        // ResolveFrame shows as "?".
        if (*c == '/' || *c == ':' || *c == '\\') name = c + 1;
    }
    return name;
}

void ResolveFrame(std::uint64_t returnAddress, CallStackFrame& frame) {
    frame = CallStackFrame{};
    frame.address = returnAddress;
    os::AddressInfo info;
    // One byte back lands inside the call instruction, in the caller.
    if (!os::LookUpAddress(static_cast<std::uintptr_t>(returnAddress - 1), info)) {
        CopyCut(frame.sourceFile, sizeof frame.sourceFile, "?");
        return;
    }
    // The offset from the frame's own module, which the file column names.
    frame.address = returnAddress - info.moduleBase;
    if (info.symbolName != nullptr) {
        char readable[CallStackFrame::SymbolNameChars];
        if (!os::DemangleSymbol(info.symbolName, readable, sizeof readable)) {
            CopyCut(readable, sizeof readable, info.symbolName);
        }
        CopyCut(frame.symbolName, sizeof frame.symbolName,
                CallStack::SimplifySymbolName(readable).c_str());
        // Relative to the same base as frame.address, so FormatFrames can subtract one from the
        // other.
        frame.symbolStart = info.symbolAddress - info.moduleBase;
    }
    const char* file = ModuleFileName(info.modulePath);
    CopyCut(frame.sourceFile, sizeof frame.sourceFile, *file != '\0' ? file : "?");
}

// Compares whole names: "main" matches, but "main(int)" and "app::main" do not.
bool IsEntryFunction(const char* name) {
    return std::strcmp(name, "main") == 0 || std::strcmp(name, "_main") == 0 ||
           std::strcmp(name, "WinMain") == 0 || std::strcmp(name, "DllMain") == 0;
}

}  // namespace

void CallStack::Resolve(int frameCount, const std::uint64_t* addresses) {
    if (frameCount < 0 || addresses == nullptr) frameCount = 0;
    SymbolCache& cache = TheSymbolCache();
    const std::lock_guard<std::recursive_mutex> guard(cache.lock);
    m_frames.assign(static_cast<std::size_t>(frameCount), CallStackFrame{});
    for (int i = 0; i < frameCount; ++i) {
        const std::uint64_t address = addresses[i];
        // A zero address keeps its blank frame, so later frames stay at their captured index.
        if (address == 0) continue;
        CallStackFrame& frame = m_frames[static_cast<std::size_t>(i)];
        const auto cached = cache.frames.find(address);
        if (cached != cache.frames.end()) {
            frame = cached->second;
            continue;
        }
        ResolveFrame(address, frame);
        // Failed lookups are stored too, so a repeated address costs one lookup per process.
        cache.frames.emplace(address, frame);
    }
    const auto entry = std::find_if(m_frames.begin(), m_frames.end(), [](const CallStackFrame& f) {
        return IsEntryFunction(f.symbolName);
    });
    // Frames run from innermost outwards, so this drops the entry function and all its callers.
    // Without a match, entry equals end() and nothing is erased.
    m_frames.erase(entry, m_frames.end());
}

std::string CallStack::Format() const {
    return FormatFrames(m_frames, CurrentThreadId(), ReportedThreadName(), MainFunctionOffset());
}

std::uint64_t CallStack::MainFunctionOffset() {
    const void* main = MainFunctionAddress();
    if (main == nullptr) return 0;
    os::AddressInfo info;
    const auto address = reinterpret_cast<std::uintptr_t>(main);
    // Looked up without stepping one byte back, because this is a function's start and not a
    // return address.
    if (!os::LookUpAddress(address, info)) return 0;
    return address - info.moduleBase;
}

}  // namespace mrth
