#pragma once
// Received chat text in sentence case.

#include <string>

namespace mrth::tarnwick {

// Rewrites UTF-8 text (taken as CP1252) in place: the first letter at the
// start or after '.', '!' or '?' (spaces, tabs and line feeds between) goes
// upper case, and the letters that follow a letter go lower case; a letter
// after anything else stays as it is.
void toSentenceCase(std::string& text);

}  // namespace mrth::tarnwick
