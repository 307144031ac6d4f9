#pragma once
// One step of a login, handed from the logic thread to the connection's
// writer and back: what to do (step), and on return the outcome with what
// the server answered. While the connection holds a request, only the
// writer touches it; the hand-overs go through the connection's stacks.

#include <array>
#include <cstdint>
#include <string>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/InboundPacket.h"
#include "tarnwick/morvith3/net/SocketError.h"

namespace mrth::tarnwick {

// Steps the writer runs.
namespace LoginStep {
constexpr int Connect = 0;         // connect and handshake
constexpr int SendBlock = 1;       // send the login block
constexpr int ReadResponse = 2;    // read the next login response
constexpr int AfterSession = 5;    // go on after session data (read as ReadResponse)
constexpr int AwaitingToken = 14;  // not handed over yet: waits for a provider token
}  // namespace LoginStep

// What a step ends in, carried back in the request's step.
namespace LoginOutcome {
constexpr int HandshakeDone = 1;  // the server key is known: send the login block
constexpr int SessionData = 5;    // reply 64
constexpr int Wait = 7;           // reply 21: wait, then log in again
constexpr int Refused = 12;       // reply 29: three message lines
constexpr int LoggedIn = 16;      // reply 2
constexpr int Reconnected = 17;   // reply 15
constexpr int Failed = 18;        // the reply code and the error say why
constexpr int Reply66 = 19;
}  // namespace LoginOutcome

// Own codes of the login in SocketError::ownCode.
namespace LoginError {
// The block could not be sent or a response could not be read, with no
// socket error.
constexpr std::int32_t NotExchanged = 13;
// Connect, handshake, proof of work or a login reply failed; also a login
// step that timed out.
constexpr std::int32_t Failed = 22;
// The first packet's type is outside the server table.
constexpr std::int32_t UnknownFirstPacket = 34;
// Reply 23 twice.
constexpr std::int32_t RetryRefused = 137;
}  // namespace LoginError

struct LoginRequest {
    // Reply code of a first packet whose type is outside the table.
    static constexpr int UnknownFirstPacketReply = -4;

    int step = LoginStep::Connect;  // the step to run; on return the outcome
    std::string serverAddress;      // "host:port" or "[v6 host]:port"
    bool reconnecting = false;
    bool sessionStringsWanted = false;  // reply 64 then carries four session strings
    // The bytes sent at step 1, from 0 up to the buffer's position.
    Buffer loginBlock;
    std::uint64_t serverKey = 0;
    int retried = 0;  // 1 once a reply 23 was answered by starting again
    SocketError error;
    int replyCode = -1;  // the last reply byte; -1 when none came
    int wait = 0;        // reply 21: (b + 3) * 60 ticks

    // Reply 61: the server asks for a date of birth. Carried back here so
    // the logic thread reads it with the outcome.
    bool dateOfBirthRequested = false;

    // Reply 64.
    std::array<std::string, 4> sessionStrings;
    std::string sessionText;
    // Reply 29.
    std::array<std::string, 3> messageLines;

    // Reply 2.
    bool trustTokenFlag = false;
    std::int32_t trustToken = 0;
    int rightsLevel = 0;
    bool accountFlag = false;
    int localPlayerIndex = 0;
    int accountType = 0;
    std::uint64_t accountId = 0;
    std::uint64_t userId = 0;  // also set by reply 64

    // The seeds of the ciphers, filled with the login block.
    std::array<std::uint32_t, 4> seeds{};

    // Reply 2 and 15: the first server packet.
    InboundPacket firstPacket;
};

}  // namespace mrth::tarnwick
