#pragma once
// RSA keys for the local world's peers, made with OpenSSL, as the
// hexadecimal text the deployment settings use.

#include <string>

namespace mrth::test {

struct RsaKeyPair {
    std::string exponent;         // public, lower-case hexadecimal
    std::string modulus;          // lower-case hexadecimal
    std::string privateExponent;  // lower-case hexadecimal
};

// A fresh key pair of the given size with exponent 65537. False with the
// reason in error.
[[nodiscard]] bool GenerateRsaKeyPair(int bits, RsaKeyPair& key, std::string& error);

// Lower-case hexadecimal of a decimal text; empty when it is not one.
[[nodiscard]] std::string HexFromDecimal(const std::string& decimal);

}  // namespace mrth::test
