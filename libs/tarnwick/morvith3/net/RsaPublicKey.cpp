/*
 * Parses RSA public keys from digit text and raises messages to the exponent modulo the modulus
 * with libtommath. Both factories go through fromText, which checks the digits before the library
 * sees them and hands out only a key whose two numbers are loaded and in range. Encryption
 * therefore needs no further check of the key, just of the message. Failures come back as null,
 * false or an empty string.
 */
#include "tarnwick/morvith3/net/RsaPublicKey.h"

#include <algorithm>
#include <string>

#include "core/BigIntBytes.h"

namespace mrth::tarnwick {
namespace {

bool IsDigitIn(char c, int radix) {
    if (c >= '0' && c <= '9') return true;
    return radix == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Rejects signs too, so a parsed number cannot be negative.
bool IsNumber(std::string_view text, int radix) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [radix](char c) { return IsDigitIn(c, radix); });
}

// An mp_int freed with its scope.
class ScopedInt {
public:
    ScopedInt() { m_ok = mp_init(&m_value) == MP_OKAY; }
    ~ScopedInt() {
        if (m_ok) mp_clear(&m_value);
    }
    // A copy would share the digit storage, and both destructors would clear it.
    ScopedInt(const ScopedInt&) = delete;
    ScopedInt& operator=(const ScopedInt&) = delete;
    bool ok() const { return m_ok; }
    mp_int* get() { return &m_value; }

private:
    mp_int m_value{};
    bool m_ok = false;
};

}  // namespace

std::unique_ptr<RsaPublicKey> RsaPublicKey::fromDecimal(std::string_view exponent, std::string_view modulus) {
    return fromText(exponent, modulus, 10);
}

std::unique_ptr<RsaPublicKey> RsaPublicKey::fromHex(std::string_view exponent,
                                                    std::string_view modulus) {
    return fromText(exponent, modulus, 16);
}

std::string RsaPublicKey::decimalFromHex(std::string_view hex) {
    if (!IsNumber(hex, 16)) return {};
    ScopedInt value;
    // The library reads up to a terminating zero, which a string_view need not have.
    const std::string text(hex);
    if (!value.ok() || mp_read_radix(value.get(), text.c_str(), 16) != MP_OKAY) return {};
    // The size counts the terminating zero: "ff" is 255 and needs 4 characters, cut back to 3
    // below.
    int digits = 0;
    if (mp_radix_size(value.get(), 10, &digits) != MP_OKAY || digits <= 0) return {};
    std::string decimal(static_cast<std::size_t>(digits), '\0');
    std::size_t written = 0;
    if (mp_to_radix(value.get(), decimal.data(), decimal.size(), &written, 10) != MP_OKAY)
        return {};
    // The count includes the terminating zero.
    decimal.resize(written > 0 ? written - 1 : 0);
    return decimal;
}

std::unique_ptr<RsaPublicKey> RsaPublicKey::fromText(std::string_view exponent,
                                                     std::string_view modulus, int radix) {
    if (!IsNumber(exponent, radix) || !IsNumber(modulus, radix)) return nullptr;
    std::unique_ptr<RsaPublicKey> key(new RsaPublicKey());
    if (mp_init_multi(&key->m_exponent, &key->m_modulus, nullptr) != MP_OKAY) return nullptr;
    // Set only once both numbers are initialised, so the destructor clears them on the later
    // failure returns but leaves them alone when initialisation failed.
    key->m_initialised = true;
    const std::string exponentText(exponent);
    const std::string modulusText(modulus);
    if (mp_read_radix(&key->m_exponent, exponentText.c_str(), radix) != MP_OKAY ||
        mp_read_radix(&key->m_modulus, modulusText.c_str(), radix) != MP_OKAY) {
        return nullptr;
    }
    // With a zero exponent every message would encrypt to 1, and modulo 1 every result is 0.
    if (mp_iszero(&key->m_exponent) || mp_cmp_d(&key->m_modulus, 1) != MP_GT) return nullptr;
    return key;
}

RsaPublicKey::~RsaPublicKey() {
    if (m_initialised) mp_clear_multi(&m_exponent, &m_modulus, nullptr);
}

std::size_t RsaPublicKey::modulusBytes() const { return mp_ubin_size(&m_modulus); }

bool RsaPublicKey::encrypt(std::span<const std::uint8_t> plaintext, std::vector<std::uint8_t>& ciphertext) const {
    ScopedInt message;
    ScopedInt result;
    if (!message.ok() || !result.ok()) return false;
    if (mp_from_ubin(message.get(), plaintext.data(), plaintext.size()) != MP_OKAY) return false;
    // A message at or above the modulus would not come back out.
    if (mp_cmp(message.get(), &m_modulus) != MP_LT) return false;
    if (mp_exptmod(message.get(), &m_exponent, &m_modulus, result.get()) != MP_OKAY) return false;
    // Assigned only on success; a failed call leaves the caller's bytes as they were. With
    // exponent 3 and modulus 33, the single byte 4 gives 64 mod 33 = 31, one byte.
    ciphertext = BigIntToBytes(result.get());
    return true;
}

}  // namespace mrth::tarnwick
