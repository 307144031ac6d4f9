#include "tarnwick/morvith3/net/AddressList.h"

#include <string>

#include "platform/os/OsSocket.h"

namespace mrth::tarnwick {

AddressList::~AddressList() {
    os::FreeResolvedAddresses(m_list);
}

void AddressList::resolve(std::string_view text) {
    os::FreeResolvedAddresses(m_list);
    m_list = nullptr;
    const std::size_t colon = text.find(':');
    const std::string host(text.substr(0, colon));
    const std::string port(colon == std::string_view::npos ? std::string_view{}
                                                           : text.substr(colon + 1));
    m_list = os::ResolveStreamAddresses(host.c_str(), port.c_str());
}

}  // namespace mrth::tarnwick
