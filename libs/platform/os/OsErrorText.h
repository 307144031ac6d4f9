#pragma once
// The C library's texts of error numbers.

#include <string>

namespace mrth::os {

// The system's text for errno value number (strerror_r). False, with out
// empty, for a number the system has no text for ("Unknown error ...").
bool ErrorNumberText(int number, std::string& out);

}  // namespace mrth::os
