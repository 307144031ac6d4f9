#pragma once
// What a game server answers to a login, byte for byte: the handshake and
// each login reply, whole and valid (tests cut or change them from here).
// Replies that carry enciphered parts take words of the server's stream in
// the order the client takes them.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mrth {
class IsaacRandom;
}

namespace mrth::test {

// The fields of reply 2.
struct LoginReplyFields {
    bool trustTokenFlag = false;
    std::int32_t trustToken = 0;
    std::uint8_t rightsLevel = 0;
    bool accountFlag = false;
    std::uint16_t localPlayerIndex = 0;
    std::uint8_t accountType = 0;
    std::uint64_t accountId = 0;
    // Sent when set (the reply's length then reaches 29).
    std::optional<std::uint64_t> userId;
    int firstPacketType = 0;
    // The first packet's type in the two-byte header form.
    bool firstTypeTwoBytes = false;
    std::vector<std::uint8_t> firstPacketBody;
    // The first packet's length as the reply states it, when not the
    // body's own (a damaged length).
    std::optional<std::uint16_t> announcedBodyBytes;
    // Zero bytes after the fields, inside the reply's length.
    std::size_t paddingBytes = 0;
};

class LoginReplyEncoder {
public:
    // The handshake's answer: status 0 and the 8-byte key.
    static std::vector<std::uint8_t> handshake(std::uint64_t serverKey);

    // Reply 2 whole: 2, the length L, L field bytes, the first packet's body.
    static std::vector<std::uint8_t> loggedIn(const LoginReplyFields& fields, IsaacRandom& cipher);
    // The L field bytes of reply 2 alone.
    static std::vector<std::uint8_t> loginFields(const LoginReplyFields& fields,
                                                 IsaacRandom& cipher);
    // Reply 15: the first packet's body after a two-byte length.
    static std::vector<std::uint8_t> reconnected(std::span<const std::uint8_t> body);
    // Reply 21: wait (steps + 3) * 60 ticks.
    static std::vector<std::uint8_t> wait(std::uint8_t steps);
    // Reply 29: three lines.
    static std::vector<std::uint8_t> refused(const std::array<std::string, 3>& lines);
    // Reply 61 with its flag byte.
    static std::vector<std::uint8_t> dateOfBirth(std::uint8_t flag);
    // Reply 64: the session strings (when given), the session text and the
    // user id, enciphered.
    static std::vector<std::uint8_t> sessionData(
        const std::optional<std::array<std::string, 4>>& strings, const std::string& sessionText,
        std::uint64_t userId, IsaacRandom& cipher);
    // Reply 69: a challenge of the given kind with A, D and the text.
    static std::vector<std::uint8_t> proofOfWork(std::uint8_t kind, std::uint8_t a, std::uint8_t d,
                                                 const std::string& text);
    // The client's answer to a proof of work: 19, the length, the answer.
    static std::vector<std::uint8_t> proofOfWorkAnswer(std::span<const std::uint8_t> answer);

    // Appends a zero-terminated text (ASCII here) or a big-endian value.
    static void appendText(std::vector<std::uint8_t>& out, const std::string& text);
    static void appendBigEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes);
};

}  // namespace mrth::test
