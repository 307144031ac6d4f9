/*
 * Cuts the text into tokens in a single pass with three states: inside a plain token, between
 * tokens, and inside quotes. The start offset marks where the pending token began, or holds
 * NoStart when nothing is pending.
 */
#include "platform/CommandLine.h"

namespace mrth {

std::vector<std::string> SplitCommandLine(std::optional<std::string_view> programPath,
                                          std::string_view text) {
    std::vector<std::string> tokens;
    if (programPath.has_value()) tokens.emplace_back(*programPath);

    constexpr char Blank = ' ';
    constexpr char Quote = '"';
    constexpr std::size_t NoStart = std::string_view::npos;
    enum class State { Token, Gap, Quoted };

    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == Blank) ++pos;
    State state = State::Token;
    std::size_t start = pos;

    while (pos < text.size()) {
        const char c = text[pos];
        switch (state) {
            case State::Token:
                if (c == Blank) {
                    if (start != NoStart) tokens.emplace_back(text.substr(start, pos - start));
                    start = NoStart;
                    state = State::Gap;
                } else if (c == Quote) {
                    // Text of the token before the quote is dropped.
                    start = pos;
                    state = State::Quoted;
                }
                ++pos;
                break;
            case State::Gap:
                if (c == Blank) {
                    ++pos;
                } else {
                    // Handled again in the token state, so a quote opens a quoted token.
                    start = pos;
                    // pos stays where it is, so the token state sees this same character next.
                    state = State::Token;
                }
                break;
            case State::Quoted:
                if (c == Quote) {
                    // start is the opening quote's own position, hence the + 1 and - 1. An empty
                    // pair of quotes yields an empty token.
                    tokens.emplace_back(text.substr(start + 1, pos - start - 1));
                    // Characters after the closing quote up to the next blank are dropped.
                    start = NoStart;
                    // With no start pending, the next blank pushes nothing: "a b"c d gives the
                    // tokens a b and d.
                    state = State::Token;
                }
                ++pos;
                break;
        }
    }
    // Pushes a last token that no blank ended. The size check keeps empty or all-blank text from
    // adding an empty token.
    if (state == State::Token && start != NoStart && start < text.size()) {
        tokens.emplace_back(text.substr(start));
    }
    return tokens;
}

}  // namespace mrth
