#pragma once
// Comments taken out of a GLSL text: the program carries its shader texts
// without them, and the sources may still explain themselves.

#include <string>
#include <string_view>

namespace mrth::tools {

// The text without its comments. A block comment becomes one blank, as the
// preprocessor would read it; a line that held only comments goes with its
// line break; the other lines and their breaks stay. GLSL has no string
// literals, so every "//" and "/*" starts a comment. False for a block
// comment that does not end.
bool StripGlslComments(std::string_view text, std::string& out);

}  // namespace mrth::tools
