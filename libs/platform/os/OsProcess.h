#pragma once
// Facts about the running program.

#include <cstdint>
#include <string>

namespace mrth::os {

// The program file's absolute path (UTF-8, as the file system stores it);
// empty when it cannot be read.
std::string ExecutablePath();

// The process's id (getpid).
int CurrentProcessId();
// The user the program runs as (its effective user id).
std::uint32_t CurrentUserId();

}  // namespace mrth::os
