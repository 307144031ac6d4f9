/*
 * Generates RSA keys and converts decimal numbers through OpenSSL's big numbers. Both public
 * functions end in LowerHex, so generated and converted values share one form: lower case, no
 * leading zeros, "0" for zero. The helpers report failure as an empty string, which
 * GenerateRsaKeyPair turns into false with a reason and HexFromDecimal hands to its caller.
 */
#include "localworld/RsaKeyPair.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cctype>
#include <memory>

namespace mrth::test {
namespace {

using BigNumber = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

std::string LowerHex(const BIGNUM* number) {
    // OpenSSL allocates this text, so it is copied and then released with OPENSSL_free.
    char* text = BN_bn2hex(number);
    if (text == nullptr) return {};
    std::string hex(text);
    OPENSSL_free(text);
    for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Whole bytes come back ("010001"); the settings keep no leading zeros.
    const std::size_t first = hex.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : hex.substr(first);
}

std::string Param(const EVP_PKEY* key, const char* name) {
    BIGNUM* raw = nullptr;
    // With raw null, OpenSSL allocates the number and the caller owns it.
    if (EVP_PKEY_get_bn_param(key, name, &raw) != 1) return {};
    const BigNumber number(raw, &BN_free);
    return LowerHex(number.get());
}

}  // namespace

bool GenerateRsaKeyPair(int bits, RsaKeyPair& key, std::string& error) {
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> made(
        EVP_RSA_gen(static_cast<unsigned int>(bits)), &EVP_PKEY_free);
    if (!made) {
        const char* reason = ERR_reason_error_string(ERR_get_error());
        error =
            std::string("RSA key generation failed: ") + (reason != nullptr ? reason : "unknown");
        return false;
    }
    // The fields are filled before they are checked, so key may be partly written when this
    // returns false.
    key.exponent = Param(made.get(), OSSL_PKEY_PARAM_RSA_E);
    key.modulus = Param(made.get(), OSSL_PKEY_PARAM_RSA_N);
    key.privateExponent = Param(made.get(), OSSL_PKEY_PARAM_RSA_D);
    if (key.exponent.empty() || key.modulus.empty() || key.privateExponent.empty()) {
        error = "RSA key generation gave no key";
        return false;
    }
    return true;
}

std::string HexFromDecimal(const std::string& decimal) {
    BIGNUM* raw = nullptr;
    // BN_dec2bn returns how many characters it parsed, so trailing text is refused: "12x" gives 2,
    // not 3. "65537" gives 5 and becomes "10001".
    if (decimal.empty() || BN_dec2bn(&raw, decimal.c_str()) != static_cast<int>(decimal.size())) {
        BN_free(raw);
        return {};
    }
    const BigNumber number(raw, &BN_free);
    return LowerHex(number.get());
}

}  // namespace mrth::test
