#pragma once
// The form encoding of error-report query arguments.

#include <string>
#include <string_view>

namespace mrth {

// Encodes UTF-8 text one character at a time: letters, digits and "*-._"
// stay, a space becomes '+', everything else '%' and the two upper-case hex
// digits of its code page 1252 byte ('?' for what the code page lacks). A
// sequence cut off by the end of the text becomes one encoded '?'; nothing
// past the end is read.
std::string urlEncode(std::string_view utf8);

}  // namespace mrth
