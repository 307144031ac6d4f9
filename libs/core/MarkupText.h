#pragma once
// Game text markup: tags in angle brackets such as "<col=ff0000>",
// "</col>", "<lt>", "<gt>" and "<br>".

#include <cstdint>
#include <string>
#include <string_view>

namespace mrth {

// The text without its tags: "<lt>" gives "<", "<gt>" gives ">", "<br>" a
// line feed, any other tag nothing. A "<" never closed stays, with the text
// after it. The input's bytes are copied as they are.
[[nodiscard]] std::string StripMarkup(std::string_view utf8);

// "<col=" + the colour in lower-case hex without leading zeros + ">".
[[nodiscard]] std::string ColourTag(std::uint32_t rgb);

}  // namespace mrth
