/*
 * Turns an address value into text through the platform's socket layer.
 */
#include "tarnwick/morvith3/net/IpAddress.h"

#include "platform/os/OsSocket.h"

namespace mrth::tarnwick {

std::string IpAddress::toString() const {
    return os::IpAddressText(kind, bytes);
}

}  // namespace mrth::tarnwick
