/*
 * Splits a host text, asks the system for its stream addresses and keeps the resulting list until
 * the next resolve or the end of the object.
 */
#include "tarnwick/morvith3/net/AddressList.h"

#include <string>

#include "platform/os/OsSocket.h"

namespace mrth::tarnwick {

AddressList::~AddressList() {
    os::FreeResolvedAddresses(m_list);
}

void AddressList::resolve(std::string_view text) {
    os::FreeResolvedAddresses(m_list);
    // Cleared before the strings are built: if one of them throws, the destructor must not free
    // the old list again.
    m_list = nullptr;
    std::string host;
    std::string port;
    splitHostAndPort(text, host, port);
    m_list = os::ResolveStreamAddresses(host.c_str(), port.c_str());
}

void AddressList::splitHostAndPort(std::string_view text, std::string& host, std::string& port) {
    const std::size_t closing = text.find(']');
    if (!text.empty() && text.front() == '[' && closing != std::string_view::npos) {
        // An IPv6 address holds colons of its own.
        host.assign(text.substr(1, closing - 1));
        const std::string_view rest = text.substr(closing + 1);
        port.assign(!rest.empty() && rest.front() == ':' ? rest.substr(1) : std::string_view{});
        return;
    }
    // Without a colon this is npos, and substr(0, npos) takes the whole text as host.
    const std::size_t colon = text.find(':');
    host.assign(text.substr(0, colon));
    port.assign(colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1));
}

}  // namespace mrth::tarnwick
