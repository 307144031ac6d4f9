/*
 * Solves a hash puzzle by brute force: solve reads two numbers and a text from the challenge, then
 * hashes that prefix with counters 0, 1, 2 and so on until the digest has enough leading zero
 * bits. The loop sets no limit on attempts; it ends on a match, a cancel or a hash failure.
 * respond runs the same search into a fresh reply buffer.
 */
#include "tarnwick/morvith3/net/ProofOfWorkHandler.h"

#include <openssl/evp.h>

#include <bit>

namespace mrth::tarnwick {
namespace {

// Attempts between two looks at the cancel flag.
constexpr std::uint64_t CancelPollAttempts = 4096;

// Digits come out lowest first and are appended in reverse: 0x1a3 is stored as 3, a, 1. The
// do-while makes zero give one digit, "0".
void AppendHex(std::string& text, std::uint64_t value) {
    char digits[16];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (count > 0) text += digits[--count];
}

class DigestContext {
public:
    DigestContext() : m_context(EVP_MD_CTX_new()) {}
    ~DigestContext() { EVP_MD_CTX_free(m_context); }
    DigestContext(const DigestContext&) = delete;
    DigestContext& operator=(const DigestContext&) = delete;

    // EVP_DigestInit_ex restarts the context, so one context serves every attempt; a failed
    // allocation in the constructor shows up here as false.
    bool Sha256(std::string_view text, std::array<std::uint8_t, 32>& digest) {
        unsigned int length = 0;
        return m_context != nullptr && EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) == 1 &&
               EVP_DigestUpdate(m_context, text.data(), text.size()) == 1 &&
               EVP_DigestFinal_ex(m_context, digest.data(), &length) == 1 && length == digest.size();
    }

private:
    EVP_MD_CTX* m_context;
};

}  // namespace

std::unique_ptr<Buffer> ProofOfWorkHandler::respond(Buffer& challenge) const {
    auto reply = std::make_unique<Buffer>(ReplyCapacity);
    if (!solve(challenge, *reply)) return nullptr;
    return reply;
}

bool ProofOfWorkHandler::solve(Buffer& challenge, Buffer& reply) const {
    const int a = challenge.readUnsignedByte();
    const int d = challenge.readUnsignedByte();
    const std::string text = challenge.readString();
    if (challenge.hasOverrun() || d > MaxDifficultyBits) return false;
    // Room for the 8-byte counter is checked before any hashing, and comparing capacity with
    // position first keeps the unsigned subtraction from wrapping.
    if (reply.hasOverrun() || reply.capacity() < reply.position() || reply.capacity() - reply.position() < 8) {
        return false;
    }

    std::string candidate = candidateText(a, d, text, 0);
    // Counter 0 adds exactly one digit, so dropping it leaves the fixed prefix to which each
    // attempt appends its own counter.
    const std::size_t baseLength = candidate.size() - 1;
    DigestContext context;
    std::array<std::uint8_t, 32> digest{};
    for (std::uint64_t counter = 0;; ++counter) {
        if (counter % CancelPollAttempts == 0 && m_cancel != nullptr && m_cancel->load(std::memory_order_relaxed)) {
            return false;
        }
        candidate.resize(baseLength);
        AppendHex(candidate, counter);
        if (!context.Sha256(candidate, digest)) return false;
        if (leadingZeroBits(digest) >= d) {
            reply.writeLong(static_cast<std::int64_t>(counter));
            return true;
        }
    }
}

std::string ProofOfWorkHandler::candidateText(int a, int d, std::string_view text, std::uint64_t counter) {
    std::string candidate;
    // Two hex digits each for byte-sized a and d plus 16 for the counter make 20.
    candidate.reserve(text.size() + 20);
    AppendHex(candidate, static_cast<std::uint32_t>(a));
    AppendHex(candidate, static_cast<std::uint32_t>(d));
    candidate += text;
    AppendHex(candidate, counter);
    return candidate;
}

// A digest starting 00 1f gives 8 + 3 = 11.
int ProofOfWorkHandler::leadingZeroBits(const std::array<std::uint8_t, 32>& digest) {
    int bits = 0;
    for (const std::uint8_t byte : digest) {
        if (byte != 0) return bits + std::countl_zero(byte);
        bits += 8;
    }
    return bits;
}

}  // namespace mrth::tarnwick
