#pragma once
// Stand-ins for the web message's users in tests: the interface component
// that owns one message, and a launcher that records instead of starting.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/OsLauncher.h"
#include "web/WebMessage.h"

namespace mrth::tarnwick::webtest {

// Owns at most one message: a new start replaces (and destroys) the old one;
// a start that fails drops the new one.
class WebMessageOwner {
public:
    bool startWebMessage(std::string_view address, const TextTemplate* textTemplate) {
        m_webMessage = std::make_unique<WebMessage>();
        if (!m_webMessage->start(address, textTemplate)) {
            m_webMessage.reset();
            return false;
        }
        return true;
    }
    std::unique_ptr<WebMessage> m_webMessage;
};

class RecordingLauncher final : public os::Launcher {
public:
    bool Launch(const std::vector<std::string>& argv) override {
        launches.push_back(argv);
        return true;
    }
    std::vector<std::vector<std::string>> launches;
};

}  // namespace mrth::tarnwick::webtest
