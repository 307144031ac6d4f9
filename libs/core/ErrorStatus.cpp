#include "core/ErrorStatus.h"

#include "core/CallStackCapture.h"
#include "core/StringUtils.h"

namespace mrth {

// Kept out of line so that the frames skipped are always this function and
// the ErrorStatus operation that called it: the first frame recorded is the
// code that reported the failure.
__attribute__((noinline)) void ErrorStatus::CaptureFrames() {
    m_frameCount = CaptureStackBackTrace(2, MaxFrames, m_frames);
}

void ErrorStatus::Set(std::int32_t code) {
    if (m_details == ErrorDetails::Capture) CaptureFrames();
    m_code = code;
}

void ErrorStatus::SetFormattedV(std::int32_t code, const char* format, std::va_list args) {
    if (m_details != ErrorDetails::CodeOnly) AssignFormatV(m_message, format, args);
    if (m_details == ErrorDetails::Capture) CaptureFrames();
    m_code = code;
}

void ErrorStatus::SetFormatted(std::int32_t code, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    SetFormattedV(code, format, args);
    va_end(args);
}

void ErrorStatus::Fail(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    SetFormattedV(1, format, args);
    va_end(args);
}

}  // namespace mrth
