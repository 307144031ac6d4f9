/*
 * Pins the LCG random generator and the Base64 codec to fixed expected values. The LCG works on
 * one current seed: SetLcgSeed replaces it, a draw advances it by the same step as LcgStep, and
 * LcgSeed reads it back, so each LCG test sets the seed before it draws. The codec is a single
 * instance that appends encoded text to a caller's string and maps characters back to 6-bit
 * values.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/Base64Codec.h"
#include "core/LcgRandom.h"

namespace mrth {
namespace {

// The expected 23 comes from scaling the new state, not from a remainder: 255991826 * 100 / 2^30
// is 23.8, cut to 23, while 255991826 % 100 would be 26.
TEST(LcgRandom, PublishedFirstStep) {
    SetLcgSeed(LcgInitialSeed);
    EXPECT_EQ(LcgNextInt(100), 23);
    EXPECT_EQ(LcgSeed(), 255991826);
    EXPECT_EQ(LcgStep(LcgInitialSeed, LcgMultiplier), 255991826);
}

// The 15-bit split gives the exact product mod 2^30, and the result stays in
// range even for bounds whose product wraps in 32 bits.
TEST(LcgRandom, StepIsExactAndResultInRange) {
    std::int64_t seed = LcgInitialSeed;
    SetLcgSeed(LcgInitialSeed);
    for (int i = 0; i < 1000; ++i) {
        // The 64-bit seed keeps this reference product from wrapping before it is reduced.
        seed = (seed * LcgMultiplier + 1) % (1 << 30);
        const std::int32_t value = LcgNextInt(1000);
        ASSERT_EQ(LcgSeed(), seed);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 1000);
    }
    EXPECT_EQ(
        LcgStep(0x3FFFFFFF, LcgMultiplier),
        static_cast<std::int32_t>((std::int64_t{0x3FFFFFFF} * LcgMultiplier + 1) % (1 << 30)));
}

TEST(LcgRandom, RawDrawIsTheWholeNewState) {
    SetLcgSeed(0x7FFFFFFF);  // a time-based seed above 30 bits
    const std::int32_t expected = LcgStep(0x7FFFFFFF, LcgMultiplier);
    EXPECT_EQ(LcgNextState(), expected);
    EXPECT_EQ(LcgSeed(), expected);
    EXPECT_LT(expected, 1 << 30);
    EXPECT_EQ(LcgNextState(), LcgStep(expected, LcgMultiplier));
}

std::string Encode(const std::string& bytes) {
    std::string out;
    const auto& codec = Base64Codec::Instance();
    codec.Encode(out, bytes.data(), bytes.size(), codec.StandardAlphabet());
    return out;
}

TEST(Base64Codec, EncodesRfc4648Vectors) {
    // The last case splits into the values 62, 63, 62, 63, the two symbols on which the alphabets
    // differ.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"M", "TQ=="},
        {"Man", "TWFu"},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFB\xFF\xBF", 3), "+/+/"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(Encode(bytes), text) << text;

    // Starts non-empty to show that Encode appends and does not overwrite.
    std::string appended = "x";
    const auto& codec = Base64Codec::Instance();
    codec.Encode(appended, "\xFB\xFF\xBF", 3, codec.SecondAlphabet());
    EXPECT_EQ(appended, "x*-*-");
}

TEST(Base64Codec, DecodingTableTakesBothAlphabets) {
    const auto& codec = Base64Codec::Instance();
    EXPECT_EQ(codec.DecodeValue('A'), 0);
    EXPECT_EQ(codec.DecodeValue('z'), 51);
    EXPECT_EQ(codec.DecodeValue('9'), 61);
    EXPECT_EQ(codec.DecodeValue('+'), 62);
    EXPECT_EQ(codec.DecodeValue('*'), 62);
    EXPECT_EQ(codec.DecodeValue('/'), 63);
    EXPECT_EQ(codec.DecodeValue('-'), 63);
    for (const unsigned char c : {'=', ' ', '\0', '\x7F', '\x80', '\xFF'}) {
        EXPECT_EQ(codec.DecodeValue(c), -1) << int{c};
    }
}

TEST(Base64Codec, MadeOnceAcrossThreads) {
    // Sized up front, so each thread writes its own slot without a lock and the references stay
    // valid; the joins come before the reads.
    std::vector<const Base64Codec*> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = &Base64Codec::Instance(); });
    for (auto& t : threads) t.join();
    for (const auto* codec : seen) EXPECT_EQ(codec, &Base64Codec::Instance());
}

}  // namespace
}  // namespace mrth
