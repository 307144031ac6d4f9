#pragma once
// Turns a toast template into the notification service's Notify call.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ToastTemplate.h"
#include "platform/os/OsNotificationBus.h"

namespace mrth {

class ToastRequest {
public:
    // Fills the call; false for a template the service cannot show (an
    // unknown template type, more text lines than the type has, an image
    // path longer than a path can be). appName names the sender and its
    // desktop entry.
    [[nodiscard]] static bool Build(const ToastTemplate& toast, std::string_view appName,
                                    os::DesktopNotification& notification);

    // Action key of the body click; the buttons' keys are their indexes.
    static constexpr std::string_view DefaultAction = "default";

    // The key Build gives button index, and the index a key the service
    // sends back names: false for anything but the decimal digits of one
    // (the service's reply is outside input).
    static std::string ActionKey(std::int32_t index);
    [[nodiscard]] static bool ParseActionIndex(std::string_view key, std::int32_t& index);
};

}  // namespace mrth
