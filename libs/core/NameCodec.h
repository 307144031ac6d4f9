#pragma once
// Base-37 player names: older parts of the game keep a name of up to twelve
// characters as a 64-bit integer whose base-37 digits, most significant
// first, are its characters ("_abcdefghijklmnopqrstuvwxyz0123456789").

#include <cstdint>
#include <string>
#include <string_view>

namespace mrth {

class NameCodec {
public:
    // 37^12 - 1, the largest valid name (twelve '9').
    static constexpr std::int64_t MaxName = 6582952005840035280LL;

    // Letters fold to lower case, digits keep their value, every other byte
    // is '_'. Leading '_' digits vanish, trailing ones are removed, and bytes
    // after the twelfth significant character are ignored. Empty gives 0.
    [[nodiscard]] static std::int64_t encode(std::string_view text);

    // The lower-case name; empty for an invalid name (below 1, above
    // MaxName, or ending in '_').
    [[nodiscard]] static std::string decode(std::int64_t name);

    // The decoded name with each '_' written as a no-break space (UTF-8
    // C2 A0) and the first letter and every letter after one upper-cased.
    // Empty for an invalid name.
    [[nodiscard]] static std::string toDisplayName(std::int64_t name);

    // toDisplayName(encode(text)): a received name in its display form.
    [[nodiscard]] static std::string displayFormOf(std::string_view text);

    // decode(encode(loginName)): the form of the login name that the login
    // hashes. The login keeps the name and passes it in.
    [[nodiscard]] static std::string canonicalLoginName(std::string_view loginName);
};

}  // namespace mrth
