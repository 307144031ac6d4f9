#pragma once
// The public RSA key of the login and the web sign-in request: an exponent
// and a modulus, as decimal text (the processes' records) or hexadecimal
// text (the deployment settings file).

#include <tommath.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mrth::tarnwick {

class RsaPublicKey {
public:
    // Null unless both texts are non-empty decimal digits, the exponent is
    // non-zero and the modulus is above 1.
    [[nodiscard]] static std::unique_ptr<RsaPublicKey> fromDecimal(std::string_view exponent,
                                                                   std::string_view modulus);
    // The same from hexadecimal digits (either case, no prefix).
    [[nodiscard]] static std::unique_ptr<RsaPublicKey> fromHex(std::string_view exponent,
                                                               std::string_view modulus);
    // The decimal text of a hexadecimal number; empty when hex is empty or
    // holds anything but hexadecimal digits.
    [[nodiscard]] static std::string decimalFromHex(std::string_view hex);
    ~RsaPublicKey();
    RsaPublicKey(const RsaPublicKey&) = delete;
    RsaPublicKey& operator=(const RsaPublicKey&) = delete;

    // ciphertext = plaintext^e mod n as minimal big-endian bytes (empty for
    // 0), the plaintext read as one unsigned big-endian integer. False when
    // the library fails or the plaintext is not below the modulus.
    [[nodiscard]] bool encrypt(std::span<const std::uint8_t> plaintext,
                               std::vector<std::uint8_t>& ciphertext) const;

    // The modulus size in bytes: no ciphertext is longer.
    std::size_t modulusBytes() const;

private:
    RsaPublicKey() = default;
    static std::unique_ptr<RsaPublicKey> fromText(std::string_view exponent,
                                                  std::string_view modulus, int radix);

    mp_int m_exponent{};
    mp_int m_modulus{};
    bool m_initialised = false;
};

}  // namespace mrth::tarnwick
