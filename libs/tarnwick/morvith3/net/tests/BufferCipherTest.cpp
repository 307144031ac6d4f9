// The block operations: XTEA ranges, the CRC-32 trailer and the RSA block.
#include <gtest/gtest.h>
#include <tommath.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "BufferTestUtil.h"
#include "core/BigIntBytes.h"
#include "core/Crc32.h"
#include "tarnwick/morvith3/net/RsaPublicKey.h"
#include "tarnwick/morvith3/net/Xtea.h"
#include "testsupport/TestRsaKey.h"

namespace mrth::tarnwick {
namespace {

using test::BufferOf;
using test::Bytes;
using test::Contents;

TEST(BufferCipher, XteaPublishedVectorsBothWays) {
    struct Case {
        XteaKey key;
        Bytes plain;
        Bytes cipher;
    };
    const XteaKey counting{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F};
    const Case cases[] = {
        {counting, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48}, {0x49, 0x7D, 0xF3, 0xD0, 0x72, 0x61, 0x2C, 0xB5}},
        {counting, {0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41}, {0xE7, 0x8F, 0x2D, 0x13, 0x74, 0x43, 0x41, 0xD8}},
        {{0, 0, 0, 0}, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48}, {0xA0, 0x39, 0x05, 0x89, 0xF8, 0xB8, 0xEF, 0xA5}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Buffer buffer = BufferOf(cases[i].plain);
        buffer.xteaEncipher(cases[i].key, 0, 8);
        EXPECT_EQ(Contents(buffer), cases[i].cipher);
        buffer.xteaDecipher(cases[i].key, 8);
        EXPECT_EQ(Contents(buffer), cases[i].plain);
        EXPECT_EQ(buffer.position(), 0u);
    }
}

TEST(BufferCipher, XteaRangesLeaveTrailingBytesPlain) {
    const XteaKey key{0x11111111, 0x22222222, 0x33333333, 0x44444444};
    Bytes plain(16);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 7);

    // Thirteen bytes from offset 2: one block changes, five bytes stay.
    Buffer buffer = BufferOf(plain);
    buffer.setPosition(9);
    buffer.xteaEncipher(key, 2, 15);
    const Bytes enciphered = Contents(buffer);
    EXPECT_EQ(buffer.position(), 9u);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(i);
        const bool inBlock = i >= 2 && i < 10;
        if (!inBlock) {
            EXPECT_EQ(enciphered[i], plain[i]);
        }
    }
    EXPECT_NE(Bytes(enciphered.begin() + 2, enciphered.begin() + 10), Bytes(plain.begin() + 2, plain.begin() + 10));

    // Decipher counts from offset 0; the shared block function serves both.
    Buffer whole = BufferOf(plain);
    whole.xteaEncipher(key, 0, 13);
    whole.xteaDecipher(key, 13);
    EXPECT_EQ(Contents(whole), plain);
    std::vector<std::uint8_t> shared = plain;
    XteaEncipher({shared.data() + 2, 13}, key);
    EXPECT_EQ(shared, enciphered);
}

TEST(BufferCipher, XteaRangePastTheEndChangesNothing) {
    const XteaKey key{1, 2, 3, 4};
    Buffer buffer = BufferOf(Bytes(16, 9));
    buffer.setDataLength(12);
    buffer.xteaEncipher(key, 0, 16);
    buffer.xteaEncipher(key, 8, 4);
    buffer.xteaDecipher(key, 13);
    EXPECT_TRUE(buffer.hasOverrun());
    EXPECT_EQ(Contents(buffer), Bytes(16, 9));
}

TEST(BufferCipher, Crc32Trailer) {
    Bytes packet{'1', '2', '3', '4', '5', '6', '7', '8', '9', 0xCB, 0xF4, 0x39, 0x26, 0x77};
    ASSERT_EQ(Crc32(packet.data(), 9), 0xCBF43926u);
    Buffer good = BufferOf(packet);
    good.setPosition(13);
    EXPECT_TRUE(good.checkCrc32());
    EXPECT_EQ(good.position(), 13u);

    packet[3] ^= 1;
    Buffer bad = BufferOf(packet);
    bad.setPosition(13);
    EXPECT_FALSE(bad.checkCrc32());
    EXPECT_EQ(bad.position(), 13u);

    Buffer empty = BufferOf(Bytes(4, 0));  // the CRC of no bytes is 0
    empty.setPosition(4);
    EXPECT_TRUE(empty.checkCrc32());

    for (const std::uint64_t position : {0u, 3u}) {
        Buffer shortBuffer = BufferOf(packet);
        shortBuffer.setPosition(position);
        EXPECT_FALSE(shortBuffer.checkCrc32());
        EXPECT_EQ(shortBuffer.position(), position);
    }
    Buffer past = BufferOf(packet);
    past.setDataLength(10);
    past.setPosition(13);
    EXPECT_FALSE(past.checkCrc32());
    EXPECT_TRUE(past.hasOverrun());
}

// The test key's private half, to recover what the client enciphered.
Bytes Decrypt(const Bytes& cipher) {
    mp_int c, d, n, m;
    EXPECT_EQ(mp_init_multi(&c, &d, &n, &m, nullptr), MP_OKAY);
    EXPECT_EQ(mp_from_ubin(&c, cipher.data(), cipher.size()), MP_OKAY);
    EXPECT_EQ(mp_read_radix(&d, mrth::test::TestRsaPrivateExponent, 10), MP_OKAY);
    EXPECT_EQ(mp_read_radix(&n, mrth::test::TestRsaModulus, 10), MP_OKAY);
    EXPECT_EQ(mp_exptmod(&c, &d, &n, &m), MP_OKAY);
    Bytes plain = BigIntToBytes(&m);
    mp_clear_multi(&c, &d, &n, &m, nullptr);
    return plain;
}

std::unique_ptr<RsaPublicKey> TestKey() {
    auto key = RsaPublicKey::fromDecimal(mrth::test::TestRsaExponent, mrth::test::TestRsaModulus);
    EXPECT_NE(key, nullptr);
    return key;
}

TEST(BufferCipher, RsaBlockDecryptsWithThePrivateKey) {
    const auto key = TestKey();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->modulusBytes(), 128u);
    Buffer buffer(200);
    buffer.writeByte(0);  // leading zeros are not part of the number
    buffer.writeByte(0);
    buffer.writeByte(10);
    buffer.writeLong(0x0123456789ABCDEF);
    buffer.writeString("secret");
    ASSERT_TRUE(buffer.rsaEncrypt(*key));

    const std::uint64_t end = buffer.position();
    buffer.setPosition(0);
    const int length = buffer.readUnsignedShort();
    EXPECT_EQ(end, 2u + static_cast<std::uint64_t>(length));
    ASSERT_GT(length, 0);
    ASSERT_LE(length, 128);
    const Bytes cipher(buffer.data() + 2, buffer.data() + end);
    EXPECT_NE(cipher.front(), 0);  // minimal: no leading zero byte
    EXPECT_EQ(Decrypt(cipher), (Bytes{10, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 's', 'e', 'c', 'r', 'e', 't', 0}));
}

TEST(BufferCipher, RsaFailuresLeaveTheBufferUnchanged) {
    const auto key = TestKey();
    ASSERT_NE(key, nullptr);
    mp_int modulus;
    ASSERT_EQ(mp_init(&modulus), MP_OKAY);
    ASSERT_EQ(mp_read_radix(&modulus, mrth::test::TestRsaModulus, 10), MP_OKAY);
    const Bytes modulusBytes = BigIntToBytes(&modulus);
    mp_clear(&modulus);

    struct Case {
        const char* name;
        Bytes plain;
        std::uint64_t capacity;
    };
    const Case cases[] = {
        {"plaintext equal to the modulus", modulusBytes, 200},
        {"plaintext above the modulus", Bytes(128, 0xFF), 200},
        {"longer plaintext", Bytes(129, 1), 200},
        {"ciphertext over the capacity", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buffer(c.capacity);
        std::memset(buffer.data(), 0xEE, c.capacity);
        buffer.appendBytes(c.plain.data(), c.plain.size());
        const Bytes before = Contents(buffer);
        EXPECT_FALSE(buffer.rsaEncrypt(*key));
        EXPECT_EQ(Contents(buffer), before);
        EXPECT_EQ(buffer.position(), c.plain.size());
        EXPECT_FALSE(buffer.hasOverrun());
    }
}

// A toy key computes the textbook example: 88^7 mod 187 = 11.
void ExpectToyKey(const std::unique_ptr<RsaPublicKey>& toy) {
    ASSERT_NE(toy, nullptr);
    std::vector<std::uint8_t> cipher;
    const std::uint8_t plain[] = {88};
    ASSERT_TRUE(toy->encrypt(plain, cipher));
    EXPECT_EQ(cipher, (std::vector<std::uint8_t>{11}));
}

TEST(BufferCipher, RsaKeyTextMustBeDecimal) {
    struct Case {
        const char* exponent;
        const char* modulus;
    };
    const Case cases[] = {{"", "187"}, {"7", ""}, {"7", "-187"}, {"0x7", "187"}, {"0", "187"}, {"7", "1"}, {"7", "18 7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.exponent) + " / " + c.modulus);
        EXPECT_EQ(RsaPublicKey::fromDecimal(c.exponent, c.modulus), nullptr);
    }
    ExpectToyKey(RsaPublicKey::fromDecimal("7", "187"));
}

TEST(BufferCipher, RsaKeyFromHexText) {
    // 0xBB = 187: the same toy key in the settings file's notation.
    ExpectToyKey(RsaPublicKey::fromHex("07", "bB"));
    for (const char* bad : {"", "0x7", "7g", "-7", "0"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(RsaPublicKey::fromHex(bad, "bb"), nullptr);
    }

    EXPECT_EQ(RsaPublicKey::decimalFromHex("00bb"), "187");
    EXPECT_EQ(RsaPublicKey::decimalFromHex("0"), "0");
    EXPECT_EQ(RsaPublicKey::decimalFromHex("FFFFFFFFFFFFFFFFFFFFFFFF"),
              "79228162514264337593543950335");
    EXPECT_EQ(RsaPublicKey::decimalFromHex(""), "");
    EXPECT_EQ(RsaPublicKey::decimalFromHex("12 3"), "");
    EXPECT_EQ(RsaPublicKey::decimalFromHex("10001"), mrth::test::TestRsaExponent);
}

}  // namespace
}  // namespace mrth::tarnwick
