#include "tarnwick/morvith3/net/RsaPublicKey.h"

#include <algorithm>
#include <string>

#include "core/BigIntBytes.h"

namespace mrth::tarnwick {
namespace {

bool IsDecimal(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An mp_int freed with its scope.
class ScopedInt {
public:
    ScopedInt() { m_ok = mp_init(&m_value) == MP_OKAY; }
    ~ScopedInt() {
        if (m_ok) mp_clear(&m_value);
    }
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
    if (!IsDecimal(exponent) || !IsDecimal(modulus)) return nullptr;
    std::unique_ptr<RsaPublicKey> key(new RsaPublicKey());
    if (mp_init_multi(&key->m_exponent, &key->m_modulus, nullptr) != MP_OKAY) return nullptr;
    key->m_initialised = true;
    const std::string exponentText(exponent);
    const std::string modulusText(modulus);
    if (mp_read_radix(&key->m_exponent, exponentText.c_str(), 10) != MP_OKAY ||
        mp_read_radix(&key->m_modulus, modulusText.c_str(), 10) != MP_OKAY) {
        return nullptr;
    }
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
    ciphertext = BigIntToBytes(result.get());
    return true;
}

}  // namespace mrth::tarnwick
