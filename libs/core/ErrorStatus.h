#pragma once
// The status record that script operations and the social and hiscore code
// fill when something fails: a code (0 = no error), an optional message and,
// when the creator asked for details, the call stack at the failure. It
// belongs to one call chain on one thread.

#include <cstdarg>
#include <cstdint>
#include <span>
#include <string>

namespace mrth {

// What a status records besides the code: nothing, the message alone (the
// script machine's status: its error trace carries the message, and a call
// stack per script error would be taken for nothing), or the message and
// the call stack.
enum class ErrorDetails { CodeOnly, Message, Capture };

class ErrorStatus {
public:
    static constexpr std::uint32_t MaxFrames = 100;

    explicit ErrorStatus(ErrorDetails details = ErrorDetails::CodeOnly) : m_details(details) {}

    // Records the code, and the call stack first when details are on. The
    // message is left as it was.
    void Set(std::int32_t code);

    // Records the code; with details on also the formatted message (and,
    // with Capture, the call stack). Without details the message is not
    // formatted.
    void SetFormatted(std::int32_t code, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // SetFormatted with code 1.
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Back to no error, for a holder that starts over (a new script run):
    // code 0, no message, no frames.
    void Clear() {
        m_code = 0;
        m_message.clear();
        m_frameCount = 0;
    }

    bool CapturesDetails() const { return m_details == ErrorDetails::Capture; }
    std::int32_t Code() const { return m_code; }
    bool Failed() const { return m_code != 0; }
    const std::string& Message() const { return m_message; }
    std::span<void* const> Frames() const { return {m_frames, m_frameCount}; }

private:
    void SetFormattedV(std::int32_t code, const char* format, std::va_list args);
    void CaptureFrames();

    ErrorDetails m_details;
    std::int32_t m_code = 0;
    std::string m_message;
    std::uint32_t m_frameCount = 0;
    void* m_frames[MaxFrames] = {};
};

}  // namespace mrth
