#pragma once
// Splitting a command-line text into tokens: blanks (0x20 only) separate
// tokens and a double-quoted part is one token without its quotes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrth {

// The program path (when given) first, then the tokens in order. Text glued
// to a quoted part is dropped, an unclosed quoted part gives nothing, and no
// character escapes a quote.
std::vector<std::string> SplitCommandLine(std::optional<std::string_view> programPath,
                                          std::string_view text);

}  // namespace mrth
