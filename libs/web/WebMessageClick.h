#pragma once
// What a click on a web message does: with no endpoint ids set by scripts,
// the browser opens the endpoint address (web addresses only); otherwise the
// endpoint integers and id go to the game server through send.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/os/OsLauncher.h"
#include "web/WebMessage.h"

namespace mrth::tarnwick {

struct WebMessageClickPacket {
    std::array<std::int32_t, 3> ints{};
    std::int32_t endpointId = -1;
};

enum class WebMessageClickResult {
    Opened,     // the browser was started
    NotOpened,  // not an http(s) address (logged), or the browser did not start
    Sent,       // send was called
    NotSent,    // the parameters may not go to the server
};

using WebMessageSender = std::function<void(const WebMessageClickPacket&)>;

// The game client calls this only when a click on the message is allowed.
[[nodiscard]] WebMessageClickResult clickWebMessage(WebMessage& message, os::Launcher& launcher,
                                                    const WebMessageSender& send);

}  // namespace mrth::tarnwick
