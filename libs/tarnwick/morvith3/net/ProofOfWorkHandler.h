#pragma once
// Answers the server's proof-of-work challenge during login: finds the
// first counter n whose SHA-256 of "%x%x%s%llx" (A, D, S, n) starts with at
// least D zero bits. Runs on the connection's writer thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

class ProofOfWorkHandler {
public:
    // Harder challenges are refused: the search takes 2^D hashes on average.
    static constexpr int MaxDifficultyBits = 32;
    static constexpr std::uint64_t ReplyCapacity = 100;

    // cancel (may be null) is polled during the search; the connection sets
    // it on disconnect and shutdown. It must outlive the handler.
    explicit ProofOfWorkHandler(const std::atomic<bool>* cancel = nullptr) : m_cancel(cancel) {}
    virtual ~ProofOfWorkHandler() = default;

    // A new reply buffer of ReplyCapacity bytes holding the counter, or null
    // when solve fails.
    [[nodiscard]] virtual std::unique_ptr<Buffer> respond(Buffer& challenge) const;

    // Reads the challenge at its position (byte A, byte D, CP1252 text S up
    // to its 0 byte) and appends the counter to reply as 8 big-endian bytes.
    // False, with nothing appended, when the challenge is short or
    // unterminated (or its buffer already overran), D is above
    // MaxDifficultyBits, the search is cancelled or the reply has no room.
    [[nodiscard]] virtual bool solve(Buffer& challenge, Buffer& reply) const;

    // The text hashed for counter n: A and D in lower-case hex, the UTF-8
    // text, then n in lower-case hex, none with leading zeros.
    static std::string candidateText(int a, int d, std::string_view text, std::uint64_t counter);
    // Leading zero bits of a digest, counted from its first byte's top bit.
    static int leadingZeroBits(const std::array<std::uint8_t, 32>& digest);

private:
    const std::atomic<bool>* m_cancel;
};

}  // namespace mrth::tarnwick
