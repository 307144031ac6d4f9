#pragma once
// What the user did with a shown notification. Called on the notification
// event thread, never with a lock of the manager held: a handler may show
// or hide toasts.

#include <cstdint>

namespace mrth {

enum class ToastDismissal : std::int32_t {
    UserCanceled = 0,
    ApplicationHidden = 1,
    TimedOut = 2,
};

class ToastHandler {
public:
    virtual ~ToastHandler() = default;
    // An action button was pressed; index into the template's actions.
    virtual void onAction(std::int32_t index) = 0;
    // The body was clicked.
    virtual void onActivated() = 0;
    virtual void onDismissed(ToastDismissal reason) = 0;
    virtual void onFailed() = 0;
};

}  // namespace mrth
