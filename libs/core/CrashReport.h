#pragma once
// One crash report: a message and the failing thread's return addresses.
// The full text (message, then the resolved call stack) is made on the first
// call of Text, on the thread that asks for it.

#include <cstdint>
#include <string>

namespace mrth::os {
struct FaultInfo;
}

namespace mrth {

class CrashReport {
public:
    static constexpr int MaxFrames = 100;

    // From captured frames and a message (the signal handler).
    CrashReport(const void* const* frames, int frameCount, const char* message);
    // From captured frames, a source file, a line and a text (the fatal
    // report): "<shortened file>(<line>): <text>"; without a file, the text.
    CrashReport(const void* const* frames, int frameCount, const char* file, int line,
                const char* text);
    // From a fault's context: the stack is walked from the interrupted
    // instruction. The message is printf-style.
    CrashReport(const os::FaultInfo& fault, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    virtual ~CrashReport() = default;
    CrashReport(const CrashReport&) = delete;
    CrashReport& operator=(const CrashReport&) = delete;

    // The message alone without frames; else the message, a line break and
    // the formatted call stack, made once and kept.
    virtual const std::string& Text();

    // The faulting thread's return addresses from a signal handler, starting
    // at the interrupted instruction; when the stack cannot be followed from
    // there, the handler's own stack (leaving out two frames). The count.
    static int CaptureFaultFrames(const os::FaultInfo& fault, void** frames, int maxFrames);

    const std::string& Message() const { return m_message; }
    int FrameCount() const { return m_frameCount; }
    // Absolute return addresses, innermost first.
    const std::uint64_t* Frames() const { return m_frames; }

private:
    void StoreFrames(const void* const* frames, int frameCount);

    std::string m_message;
    std::string m_text;
    std::int32_t m_frameCount = 0;
    std::uint64_t m_frames[MaxFrames] = {};
};

}  // namespace mrth
