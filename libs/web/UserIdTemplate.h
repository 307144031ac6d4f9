#pragma once
// The text template that puts the logged-in account id into a text.

#include <cstdint>
#include <string>
#include <string_view>

namespace mrth::tarnwick {

class UserIdTemplate {
public:
    static constexpr std::uint64_t NoAccount = ~std::uint64_t{0};
    static constexpr std::string_view Marker = "%userid%";

    // A text holding the marker gets its first one replaced by the account id
    // in decimal; with no account (NoAccount) nothing is written and the
    // answer is false. A text without the marker is copied unchanged.
    [[nodiscard]] static bool expand(std::string_view text, std::uint64_t accountId,
                                     std::string& out);
};

}  // namespace mrth::tarnwick
