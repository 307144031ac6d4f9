/*
 * Checks the Whirlpool digest against fixed digests and against OpenSSL, for whole bytes and for
 * pieces that end inside a byte. One helper feeds a message through the incremental state, another
 * gets OpenSSL's answer for the same bytes, and both return hex so that a mismatch can be read.
 * The random input has fixed seeds, so a failure repeats. The define has to come before the
 * OpenSSL headers to have an effect.
 */
#define OPENSSL_SUPPRESS_DEPRECATED  // WHIRLPOOL_BitUpdate, the only reference for bit strings
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/whrlpool.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/Whirlpool.h"

namespace mrth {
namespace {

std::string Hex(const std::uint8_t* bytes, std::size_t length) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Update takes its length in bits, hence 8 * n. Chunk 0 means one piece: the step is then larger
// than the message. With 65 bytes and chunk 7 the loop feeds nine pieces of 7 and one of 2.
std::string Digest(const std::vector<std::uint8_t>& bytes, std::size_t chunk = 0) {
    WhirlpoolState state;
    if (chunk == 0) chunk = bytes.size() + 1;
    for (std::size_t i = 0; i < bytes.size(); i += chunk) {
        const std::size_t n = std::min(chunk, bytes.size() - i);
        Whirlpool::Update(bytes.data() + i, 8 * n, state);
    }
    // An empty message never enters the loop, so this call covers a null pointer with zero bits.
    if (bytes.empty()) Whirlpool::Update(nullptr, 0, state);
    std::uint8_t digest[Whirlpool::DigestBytes];
    Whirlpool::Finalize(state, digest);
    return Hex(digest, sizeof digest);
}

std::string OpenSslDigest(const std::vector<std::uint8_t>& bytes) {
    // Static, so each provider is loaded once. Loading one explicitly turns off OpenSSL's
    // automatic loading of the default provider, so that one is loaded by hand too.
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
    // This text can never equal a hex digest, so a missing provider fails the comparison instead
    // of passing unnoticed.
    if (legacy == nullptr || standard == nullptr) return "no legacy provider";
    EVP_MD* md = EVP_MD_fetch(nullptr, "WHIRLPOOL", "provider=legacy");
    if (md == nullptr) return "no whirlpool";
    std::uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, md, nullptr);
    EVP_MD_free(md);
    return Hex(digest, length);
}

std::vector<std::uint8_t> Text(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(Whirlpool, IsoVectors) {
    EXPECT_EQ(Digest({}),
              "19fa61d75522a4669b44e39c1d2e1726c530232130d407f89afee0964997f7a7"
              "3e83be698b288febcf88e3e03c4f0757ea8964e59b63d93708b138cc42a66eb3");
    EXPECT_EQ(Digest(Text("a")),
              "8aca2602792aec6f11a67206531fb7d7f0dff59413145e6973c45001d0087b42"
              "d11bc645413aeff63a42391a39145a591a92200d560195e53b478584fdae231a");
    EXPECT_EQ(Digest(Text("abc")),
              "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c"
              "7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5");
    const std::vector<std::uint8_t> million(1000000, 'a');
    const std::string expected =
        "0c99005beb57eff50a7cf005560ddf5d29057fd86b20bfd62deca0f1ccea4af5"
        "1fc15490eddc47af32bb2b66c34ff9ad8c6008ad677f77126953b226e4ed8b01";
    EXPECT_EQ(Digest(million), expected);
    // 1000 is 15 blocks of 64 and 40 bytes over, so most pieces end inside a block.
    EXPECT_EQ(Digest(million, 1000), expected);
}

// Lengths around the block (64 bytes) and the length field (32 bytes), whole
// and fed in odd pieces.
TEST(Whirlpool, EqualsOpenSsl) {
    std::mt19937 random(11);
    // Padding needs at least one byte besides the 32-byte length: 31 bytes still fit one block (31
    // + 1 + 32 = 64), while 32 bytes spill into a second.
    for (const std::size_t length : {31, 32, 33, 63, 64, 65, 1000}) {
        SCOPED_TRACE(length);
        std::vector<std::uint8_t> bytes(length);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        const std::string expected = OpenSslDigest(bytes);
        EXPECT_EQ(Digest(bytes), expected);
        EXPECT_EQ(Digest(bytes, 7), expected);
    }
}

// Bit strings that are not whole bytes, mixed with byte-aligned pieces.
TEST(Whirlpool, BitStringsEqualOpenSsl) {
    std::mt19937 random(5);
    std::vector<std::uint8_t> bytes(300);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    // {3, 8, 5} adds up to whole bytes although its later pieces start inside one; {511, 1, 504,
    // 7} fills a 512-bit block exactly, then stops one bit short of the next.
    const std::vector<std::vector<std::size_t>> pieces = {
        {1}, {7}, {9}, {3, 8, 5}, {16, 3, 512, 13}, {500, 12, 1024}, {511, 1, 504, 7}};
    for (std::size_t c = 0; c < pieces.size(); ++c) {
        SCOPED_TRACE(c);
        WhirlpoolState ours;
        WHIRLPOOL_CTX theirs;
        WHIRLPOOL_Init(&theirs);
        for (const std::size_t bits : pieces[c]) {
            // Each piece starts at a byte of its own, its partial last byte
            // taken from the high bits, as both implementations read it.
            std::vector<std::uint8_t> piece(bytes.begin(), bytes.begin() + (bits + 7) / 8);
            // Moves on by one byte so that successive pieces do not start with the same data.
            std::rotate(bytes.begin(), bytes.begin() + 1, bytes.end());
            Whirlpool::Update(piece.data(), bits, ours);
            WHIRLPOOL_BitUpdate(&theirs, piece.data(), bits);
        }
        std::uint8_t a[64];
        std::uint8_t b[64];
        Whirlpool::Finalize(ours, a);
        WHIRLPOOL_Final(b, &theirs);
        EXPECT_EQ(Hex(a, 64), Hex(b, 64));
    }
}

}  // namespace
}  // namespace mrth
