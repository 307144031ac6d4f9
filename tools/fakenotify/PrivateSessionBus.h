#pragma once
// A session bus of the test's own: a dbus-daemon listening in a fresh temp
// folder, with no activatable services, stopped when the object goes.

#include <sys/types.h>

#include <memory>
#include <string>

#include "testsupport/TempDir.h"

namespace mrth::test {

class PrivateSessionBus {
public:
    // Null, with the reason in error, when the daemon cannot be started.
    static std::unique_ptr<PrivateSessionBus> Start(std::string& error);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // The address clients connect to (DBUS_SESSION_BUS_ADDRESS).
    const std::string& Address() const { return m_address; }

private:
    PrivateSessionBus() = default;

    TempDir m_folder;
    pid_t m_daemon = -1;
    std::string m_address;
};

}  // namespace mrth::test
