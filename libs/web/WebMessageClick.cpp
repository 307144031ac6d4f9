/*
 * Routes a click by whether the message carries endpoint ids, and turns each refusal or failure
 * into a result value for the caller.
 */
#include "web/WebMessageClick.h"

#include <string>

#include "core/LogManager.h"
#include "platform/ShellServices.h"
#include "platform/WebAddress.h"

namespace mrth::tarnwick {

WebMessageClickResult clickWebMessage(WebMessage& message, os::Launcher& launcher,
                                      const WebMessageSender& send) {
    if (message.endpointIds().empty()) {
        const std::string url = message.buildEndpointUrl();
        // The address comes from a downloaded document: never a local file,
        // a script or a program.
        if (!IsWebAddress(url)) {
            // The precision in %.200s caps the logged address at 200 bytes, since the document
            // decides how long it is.
            LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                       "clickWebMessage, not a web address, not opened: %.200s",
                                       url.c_str());
            return WebMessageClickResult::NotOpened;
        }
        return OpenUrlInBrowser(url, launcher) ? WebMessageClickResult::Opened
                                               : WebMessageClickResult::NotOpened;
    }
    // Calling an empty std::function throws, so send is tested first, and without a sender nothing
    // is collected. The integers read below rely on collectEndpointInts having succeeded.
    if (!send || !message.collectEndpointInts()) return WebMessageClickResult::NotSent;
    WebMessageClickPacket packet;
    for (std::size_t i = 0; i < packet.ints.size(); ++i) {
        packet.ints[i] = message.endpointInt(static_cast<std::int32_t>(i));
    }
    packet.endpointId = message.endpointId();
    send(packet);
    return WebMessageClickResult::Sent;
}

}  // namespace mrth::tarnwick
