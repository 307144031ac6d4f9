#pragma once
// The level of a console output line; the view gives each its colour.

#include <cstdint>

namespace mrth {

enum class ConsoleLevel : std::int32_t {
    Info = 1,     // plain output, banners
    Reply = 2,    // answers of commands, help texts
    Warning = 3,  // script reading errors
    Error = 4,    // command errors
    Echo = 5,     // the echo of a line that runs
};

}  // namespace mrth
