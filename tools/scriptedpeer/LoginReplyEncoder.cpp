/*
 * Builds the byte strings a game server answers a login with, each returned as a fresh vector. The
 * builders put a reply byte, and where the reply has one a length, in front of fields written by
 * appendText and appendBigEndian. Lengths are one byte for replies 2 and 64 and two bytes for
 * whatever goes through WithLength16. loginFields and sessionData draw from the caller's cipher as
 * they write, so a call also moves that stream, and the client has to draw its words in the same
 * order.
 */
#include "scriptedpeer/LoginReplyEncoder.h"

#include "core/IsaacRandom.h"
#include "scriptedpeer/ServerPacketEncoder.h"

namespace mrth::test {
namespace {

constexpr std::uint8_t ReplyLoggedIn = 2;
constexpr std::uint8_t ReplyReconnected = 15;
constexpr std::uint8_t ReplyWait = 21;
constexpr std::uint8_t ReplyRefused = 29;
constexpr std::uint8_t ReplyDateOfBirth = 61;
constexpr std::uint8_t ReplySessionData = 64;
constexpr std::uint8_t ReplyProofOfWork = 69;
constexpr std::uint8_t ProofOfWorkAnswer = 19;

// The reply byte, a two-byte length and the bytes.
std::vector<std::uint8_t> WithLength16(std::uint8_t reply, std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out{reply};
    // Two bytes hold at most 65535; a longer input would be stated modulo 65536.
    LoginReplyEncoder::appendBigEndian(out, bytes.size(), 2);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

}  // namespace

// An empty text still appends its zero, so the reader can count texts by their terminators.
void LoginReplyEncoder::appendText(std::vector<std::uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void LoginReplyEncoder::appendBigEndian(std::vector<std::uint8_t>& out, std::uint64_t value,
                                        int bytes) {
    // Highest byte first: 0x1234 in 2 bytes gives 0x12 at shift 8, then 0x34 at shift 0. The count
    // may be at most 8, the width of value.
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

std::vector<std::uint8_t> LoginReplyEncoder::handshake(std::uint64_t serverKey) {
    std::vector<std::uint8_t> out{0};
    appendBigEndian(out, serverKey, 8);
    return out;
}

std::vector<std::uint8_t> LoginReplyEncoder::loginFields(const LoginReplyFields& fields,
                                                         IsaacRandom& cipher) {
    std::vector<std::uint8_t> out;
    out.push_back(fields.trustTokenFlag ? 1 : 0);
    const auto token = static_cast<std::uint32_t>(fields.trustToken);
    // With the flag set each token byte takes one cipher word, four in all; without it the bytes
    // go plain and the stream does not move. The sum wraps at 256: 0xF0 plus a low byte of 0x20
    // sends 0x10.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<std::uint8_t>(token >> shift);
        out.push_back(fields.trustTokenFlag ? static_cast<std::uint8_t>(byte + cipher.Next())
                                            : byte);
    }
    out.push_back(fields.rightsLevel);
    out.push_back(fields.accountFlag ? 1 : 0);
    appendBigEndian(out, fields.localPlayerIndex, 2);
    out.push_back(fields.accountType);
    appendBigEndian(out, fields.accountId, 8);
    // Nothing marks a missing id but the length: with a one-byte packet type the fields take 21
    // bytes without it and 29 with it.
    if (fields.userId) appendBigEndian(out, *fields.userId, 8);
    ServerPacketEncoder::appendType(out, fields.firstPacketType, cipher,
                                    fields.firstTypeTwoBytes
                                        ? ServerPacketEncoder::TypeBytes::Two
                                        : ServerPacketEncoder::TypeBytes::Shortest);
    // Only the length is written here; loggedIn appends the body itself.
    appendBigEndian(out, fields.announcedBodyBytes.value_or(fields.firstPacketBody.size()), 2);
    out.insert(out.end(), fields.paddingBytes, 0);
    return out;
}

std::vector<std::uint8_t> LoginReplyEncoder::loggedIn(const LoginReplyFields& fields,
                                                      IsaacRandom& cipher) {
    const std::vector<std::uint8_t> inner = loginFields(fields, cipher);
    // L counts the fields and padding but not the body behind them, and has to fit one byte.
    std::vector<std::uint8_t> out{ReplyLoggedIn, static_cast<std::uint8_t>(inner.size())};
    out.insert(out.end(), inner.begin(), inner.end());
    out.insert(out.end(), fields.firstPacketBody.begin(), fields.firstPacketBody.end());
    return out;
}

std::vector<std::uint8_t> LoginReplyEncoder::reconnected(std::span<const std::uint8_t> body) {
    return WithLength16(ReplyReconnected, body);
}

std::vector<std::uint8_t> LoginReplyEncoder::wait(std::uint8_t steps) {
    return {ReplyWait, steps};
}

std::vector<std::uint8_t> LoginReplyEncoder::refused(const std::array<std::string, 3>& lines) {
    std::vector<std::uint8_t> text;
    // Three empty lines still make three zeros, so the reply is then 29, 0, 3, 0, 0, 0.
    for (const std::string& line : lines) appendText(text, line);
    return WithLength16(ReplyRefused, text);
}

std::vector<std::uint8_t> LoginReplyEncoder::dateOfBirth(std::uint8_t flag) {
    return {ReplyDateOfBirth, flag};
}

std::vector<std::uint8_t> LoginReplyEncoder::sessionData(
    const std::optional<std::array<std::string, 4>>& strings, const std::string& sessionText,
    std::uint64_t userId, IsaacRandom& cipher) {
    std::vector<std::uint8_t> plain;
    if (strings) {
        for (const std::string& text : *strings) appendText(plain, text);
    }
    appendText(plain, sessionText);
    appendBigEndian(plain, userId, 8);
    std::vector<std::uint8_t> out{ReplySessionData, static_cast<std::uint8_t>(plain.size())};
    // One word per byte, while the reply byte and length stay plain so the client knows how many
    // words to draw. Without strings and with an empty session text that is 1 + 8 = 9 words.
    for (const std::uint8_t byte : plain)
        out.push_back(static_cast<std::uint8_t>(byte + cipher.Next()));
    return out;
}

std::vector<std::uint8_t> LoginReplyEncoder::proofOfWork(std::uint8_t kind, std::uint8_t a,
                                                         std::uint8_t d, const std::string& text) {
    // The stated length covers these three bytes and the text with its zero: a text of 5
    // characters gives 9.
    std::vector<std::uint8_t> challenge{kind, a, d};
    appendText(challenge, text);
    return WithLength16(ReplyProofOfWork, challenge);
}

std::vector<std::uint8_t> LoginReplyEncoder::proofOfWorkAnswer(
    std::span<const std::uint8_t> answer) {
    return WithLength16(ProofOfWorkAnswer, answer);
}

}  // namespace mrth::test
