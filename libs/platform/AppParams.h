#pragma once
// Start parameters handed from the program entry to the application's Init.

#include <cstdint>
#include <string>
#include <vector>

namespace mrth {

// The program's module; any non-null value identifies it.
using InstanceHandle = const void*;

struct AppParams {
    std::int32_t width = 1280;
    std::int32_t height = 720;
    std::uint8_t windowFlag = 1;
    InstanceHandle instance = nullptr;
    // The program's own path first (when known), then the command-line tokens.
    std::vector<std::string> arguments;
};

}  // namespace mrth
