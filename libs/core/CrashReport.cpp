#include "core/CrashReport.h"

#include <cstdarg>

#include "core/CallStack.h"
#include "core/CallStackCapture.h"
#include "core/StringUtils.h"
#include "platform/os/OsBacktrace.h"
#include "platform/os/OsSignals.h"

namespace mrth {

CrashReport::CrashReport(const void* const* frames, int frameCount, const char* message)
    : m_message(message != nullptr ? message : "") {
    StoreFrames(frames, frameCount);
}

CrashReport::CrashReport(const void* const* frames, int frameCount, const char* file, int line,
                         const char* text) {
    if (file != nullptr) {
        AssignFormat(m_message, "%s(%d): ", CallStack::ShortenSourcePath(file).c_str(), line);
    }
    if (text != nullptr) m_message += text;
    StoreFrames(frames, frameCount);
}

CrashReport::CrashReport(const os::FaultInfo& fault, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    AssignFormatV(m_message, format, args);
    va_end(args);

    void* frames[MaxFrames];
    const int count = CaptureFaultFrames(fault, frames, MaxFrames);
    StoreFrames(frames, count);
}

int CrashReport::CaptureFaultFrames(const os::FaultInfo& fault, void** frames, int maxFrames) {
    if (frames == nullptr || maxFrames <= 0) return 0;
    // A jump into the null page: the fault's own frame first, then the stack
    // from the call's return address, which the unwinder starts at.
    const bool fromCaller = fault.unwindPc != 0 && fault.unwindPc != fault.pc;
    const int skip = fromCaller ? 1 : 0;
    int count = maxFrames > skip ? static_cast<int>(os::CaptureBacktraceFrom(
                                       fromCaller ? fault.unwindPc : fault.pc, frames + skip,
                                       static_cast<std::size_t>(maxFrames - skip)))
                                 : 0;
    if (count > 0) {
        count += skip;
        // The interrupted instruction is no return address: one past it makes
        // the lookup (which steps one byte back) land on the instruction
        // itself, even when it is a function's first.
        frames[0] = reinterpret_cast<void*>(fault.pc + 1);
    }
    if (count <= 1) {
        count = CaptureStackBackTrace(2, static_cast<std::uint32_t>(maxFrames), frames);
    }
    return count;
}

void CrashReport::StoreFrames(const void* const* frames, int frameCount) {
    if (frames == nullptr || frameCount < 0) frameCount = 0;
    if (frameCount > MaxFrames) frameCount = MaxFrames;
    m_frameCount = frameCount;
    for (int i = 0; i < frameCount; ++i) {
        m_frames[i] = reinterpret_cast<std::uintptr_t>(frames[i]);
    }
}

const std::string& CrashReport::Text() {
    if (m_frameCount == 0) return m_message;
    if (m_text.empty()) {
        CallStack stack;
        stack.Resolve(m_frameCount, m_frames);
        m_text = m_message;
        m_text += '\n';
        m_text += stack.Format();
    }
    return m_text;
}

}  // namespace mrth
