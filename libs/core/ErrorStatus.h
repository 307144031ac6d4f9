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

enum class ErrorDetails { CodeOnly, Capture };

class ErrorStatus {
public:
    static constexpr std::uint32_t MaxFrames = 100;

    explicit ErrorStatus(ErrorDetails details = ErrorDetails::CodeOnly)
        : m_captureDetails(details == ErrorDetails::Capture) {}

    // Records the code, and the call stack first when details are on. The
    // message is left as it was.
    void Set(std::int32_t code);

    // Records the code; with details on also the formatted message and the
    // call stack. Without details the message is not formatted.
    void SetFormatted(std::int32_t code, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // SetFormatted with code 1.
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool CapturesDetails() const { return m_captureDetails; }
    std::int32_t Code() const { return m_code; }
    bool Failed() const { return m_code != 0; }
    const std::string& Message() const { return m_message; }
    std::span<void* const> Frames() const { return {m_frames, m_frameCount}; }

private:
    void SetFormattedV(std::int32_t code, const char* format, std::va_list args);
    void CaptureFrames();

    bool m_captureDetails;
    std::int32_t m_code = 0;
    std::string m_message;
    std::uint32_t m_frameCount = 0;
    void* m_frames[MaxFrames] = {};
};

}  // namespace mrth
