#pragma once
// Decimal fields of the CSV answers the social tools download (hiscore
// tables, trading-post prices), read as scanf's "%d" and "%lld" read them,
// but range-checked: a number that does not fit the type does not read.

#include <charconv>
#include <string_view>
#include <system_error>

namespace mrth::tarnwick {

// Blanks skipped, an optional sign, then digits; rest moves past them. False
// (rest as it was) when no number is there or it does not fit.
template <typename Number>
bool scanDecimal(std::string_view& rest, Number& out) {
    std::size_t at = 0;
    while (at < rest.size() && (rest[at] == ' ' || (rest[at] >= '\t' && rest[at] <= '\r'))) ++at;
    if (at < rest.size() && rest[at] == '+') {
        ++at;
        if (at == rest.size() || rest[at] < '0' || rest[at] > '9') return false;
    }
    const char* const end = rest.data() + rest.size();
    const auto [stop, error] = std::from_chars(rest.data() + at, end, out);
    if (error != std::errc()) return false;
    rest.remove_prefix(static_cast<std::size_t>(stop - rest.data()));
    return true;
}

// The literal ',' between two fields.
inline bool scanComma(std::string_view& rest) {
    if (rest.empty() || rest.front() != ',') return false;
    rest.remove_prefix(1);
    return true;
}

}  // namespace mrth::tarnwick
