#pragma once
// One text field's request for the platform's own text entry. On this
// desktop there is none: the requests record their state and hand their
// work to the main thread, where the application has no hook to give it to.
// Logic thread; the main-thread work runs at the next drain.

#include <cstdint>
#include <string>

#include "core/PendingRequest.h"

namespace mrth {

// Its state is the record's: the open state, or -1 once its holder gave it
// up (PendingRequest::cancel).
class TextInputRequest final : public PendingRequestRecord {
public:
    static constexpr std::int32_t Closed = CancelledState;

    explicit TextInputRequest(std::int32_t kind = 0) : m_kind(kind) {}

    // Stores the open state and asks the application's text-input hook, on
    // the main thread, to open with an empty text. Nothing without an
    // application.
    void showTextInput(std::int32_t openState);
    // Hands a copy of text to the main thread, which asks for the hook and
    // drops the copy. Nothing without an application.
    void setTextInputText(const std::string& text);

    std::int32_t state() const { return requestState(); }
    std::int32_t kind() const { return m_kind; }

private:
    std::int32_t m_kind = 0;
};

}  // namespace mrth
