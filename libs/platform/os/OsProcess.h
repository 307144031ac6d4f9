#pragma once
// Facts about the running program.

#include <string>

namespace mrth::os {

// The program file's absolute path (UTF-8, as the file system stores it);
// empty when it cannot be read.
std::string ExecutablePath();

// The process's id (getpid).
int CurrentProcessId();

}  // namespace mrth::os
