#include "core/WildcardMatch.h"

namespace mrth {
namespace {

bool MatchesOne(char patternByte, char textByte) {
    if (patternByte == '%') return true;
    if (patternByte == '#') return textByte >= '0' && textByte <= '9';
    return patternByte == textByte;
}

}  // namespace

// Backtracks only to the last star: a later star can absorb anything an
// earlier one could, so earlier choices never need revisiting.
bool WildcardMatch(const char* pattern, const char* text) {
    if (pattern == nullptr) pattern = "";
    if (text == nullptr) text = "";
    const char* starPattern = nullptr;  // just after the last star seen
    const char* starText = nullptr;     // where that star's run ends now
    while (*text != '\0') {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starText = text;
        } else if (*pattern != '\0' && MatchesOne(*pattern, *text)) {
            ++pattern;
            ++text;
        } else if (starPattern != nullptr) {
            pattern = starPattern;
            text = ++starText;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

}  // namespace mrth
