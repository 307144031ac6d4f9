#pragma once
// A launcher that records what the web message's click would open.

#include <string>
#include <vector>

#include "platform/os/OsLauncher.h"

namespace mrth::tarnwick::webtest {

class RecordingLauncher final : public os::Launcher {
public:
    bool Launch(const std::vector<std::string>& argv) override {
        launches.push_back(argv);
        return true;
    }
    std::vector<std::vector<std::string>> launches;
};

}  // namespace mrth::tarnwick::webtest
