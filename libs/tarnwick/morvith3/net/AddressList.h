#pragma once
// The addresses one "host" or "host:port" text resolves to, for stream
// sockets of any family. Owns the host's list and frees it.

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

    // Splits text at its first ':' into host and port (no ':': no port) and
    // resolves them; the list stays empty when nothing resolves.
    void resolve(std::string_view text);
    // The split resolve makes: host before the first ':', port after it.
    static void splitHostAndPort(std::string_view text, std::string& host, std::string& port);

    [[nodiscard]] bool empty() const { return m_list == nullptr; }
    // The first entry; null when empty.
    [[nodiscard]] const os::ResolvedAddress* first() const { return m_list; }

private:
    os::ResolvedAddress* m_list = nullptr;
};

}  // namespace mrth::tarnwick
