#pragma once
// The addresses one "host", "host:port" or "[v6 host]:port" text resolves
// to, for stream sockets of any family. Owns the host's list and frees it.

#include <string>
#include <string_view>

namespace mrth::os {
struct ResolvedAddress;
}

namespace mrth::tarnwick {

class AddressList {
public:
    AddressList() = default;
    ~AddressList();
    AddressList(const AddressList&) = delete;
    AddressList& operator=(const AddressList&) = delete;

    // Splits text into host and port and resolves them; the list stays
    // empty when nothing resolves.
    void resolve(std::string_view text);
    // The split resolve makes: a text that starts with '[' and has a ']'
    // is a bracketed host (an IPv6 address), whose port follows "]:";
    // otherwise the host is before the first ':' and the port after it (no
    // ':': no port).
    static void splitHostAndPort(std::string_view text, std::string& host, std::string& port);

    [[nodiscard]] bool empty() const { return m_list == nullptr; }
    // The first entry; null when empty.
    [[nodiscard]] const os::ResolvedAddress* first() const { return m_list; }

private:
    os::ResolvedAddress* m_list = nullptr;
};

}  // namespace mrth::tarnwick
