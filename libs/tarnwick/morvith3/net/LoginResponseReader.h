#pragma once
// Reads the server's answer to a login block and acts on it: the reply
// byte, then what that reply carries, into the login request. Runs on the
// connection's writer thread over the connection's socket; tests and the
// fuzzer run it over bytes in memory.
//
// Every field is read from the bytes the server sent for it and checked
// first: a short reply, a text without its terminator or a player index out
// of range fails the login (LoginError::Failed) rather than reading past
// what came.

#include <cstdint>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/ByteChannel.h"

namespace mrth {
class IsaacRandom;
}

namespace mrth::tarnwick {

struct LoginRequest;
class ProofOfWorkHandler;

class LoginResponseReader {
public:
    static constexpr std::uint64_t InitialWorkBytes = 256;
    // Player slots: a local player index must name one of them.
    static constexpr int MaxLocalPlayerIndex = 2047;
    // Reply bytes.
    static constexpr int ReplyLoggedIn = 2;
    static constexpr int ReplyReconnected = 15;
    static constexpr int ReplyWait = 21;
    static constexpr int ReplyRetry = 23;
    static constexpr int ReplyRefused = 29;
    static constexpr int ReplyDateOfBirth = 61;
    static constexpr int ReplySessionData = 64;
    static constexpr int Reply66 = 66;
    static constexpr int ReplyProofOfWork = 69;
    // The answer to a proof of work starts with this byte.
    static constexpr int ProofOfWorkAnswer = 19;
    static constexpr int ProofOfWorkKindCounter = 0;

    // All three outlive the reader; incoming is the server's cipher stream.
    LoginResponseReader(ByteChannel& channel, IsaacRandom& incoming,
                        const ProofOfWorkHandler& proofOfWork);
    LoginResponseReader(const LoginResponseReader&) = delete;
    LoginResponseReader& operator=(const LoginResponseReader&) = delete;

    // Reads one response and fills the request. The result is the next
    // step: LoginStep::ReadResponse after a proof-of-work answer,
    // LoginStep::Connect to start again (the first reply 23), else a
    // LoginOutcome. A read that fails gives LoginOutcome::Failed with the
    // channel's error left in the request.
    [[nodiscard]] int readLoginResponse(LoginRequest& request);

private:
    int readLoginReply(LoginRequest& request);
    int readSessionData(LoginRequest& request);
    int readMessageLines(LoginRequest& request);
    int answerProofOfWork(LoginRequest& request);
    // n bytes from the channel into the work buffer from offset on, the
    // readable end set after them and the position at offset.
    bool readWork(std::uint64_t offset, std::uint64_t n, LoginRequest& request);
    bool readLength16(std::uint64_t& length, LoginRequest& request);
    // A reply whose fields do not check out.
    static int refuse(LoginRequest& request);

    ByteChannel& m_channel;
    IsaacRandom& m_incoming;
    const ProofOfWorkHandler& m_proofOfWork;
    Buffer m_work{InitialWorkBytes};
};

}  // namespace mrth::tarnwick
