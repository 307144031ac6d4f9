/*
 * Takes one server reply per call, picks the branch by its first byte, and turns it into the next
 * login step or an outcome. Most replies with a payload are read whole into one reused work buffer
 * and parsed there, the overrun flag being tested after a group of reads instead of after each.
 * Parsed fields stay in locals until those tests pass. The incoming cipher stream is shared state:
 * its draws must keep the server's number and order, or everything decoded later comes out wrong.
 */
#include "tarnwick/morvith3/net/LoginResponseReader.h"

#include <memory>

#include "core/IsaacRandom.h"
#include "tarnwick/morvith3/net/LoginRequest.h"
#include "tarnwick/morvith3/net/ProofOfWorkHandler.h"
#include "tarnwick/morvith3/net/ServerPacketSizes.h"

namespace mrth::tarnwick {
namespace {

// A reply 2 of at least this length carries the user id.
constexpr std::uint64_t LoginReplyWithUserId = 29;
constexpr int WaitTicksPerStep = 60;
constexpr int WaitBaseSteps = 3;

}  // namespace

LoginResponseReader::LoginResponseReader(ByteChannel& channel, IsaacRandom& incoming,
                                         const ProofOfWorkHandler& proofOfWork)
    : m_channel(channel), m_incoming(incoming), m_proofOfWork(proofOfWork) {}

int LoginResponseReader::readLoginResponse(LoginRequest& request) {
    std::uint8_t byte = 0;
    if (!m_channel.read(&byte, 1, request.error)) return LoginOutcome::Failed;
    // The byte is taken as signed, so values from 128 up turn negative (0xFE gives -2) and end in
    // the default branch.
    const int reply = static_cast<std::int8_t>(byte);
    switch (reply) {
        case ReplyLoggedIn:
            return readLoginReply(request);
        case ReplyReconnected: {
            std::uint64_t length = 0;
            if (!readLength16(length, request)) return LoginOutcome::Failed;
            Buffer body(length);
            if (!m_channel.read(body.data(), length, request.error)) return LoginOutcome::Failed;
            // This reply carries just a length and a body, no opcode, so the packet type is fixed
            // at 0.
            request.firstPacket.moveBuffer(0, body);
            return LoginOutcome::Reconnected;
        }
        case ReplyWait: {
            std::uint8_t steps = 0;
            if (!m_channel.read(&steps, 1, request.error)) return LoginOutcome::Failed;
            // A byte of 0 gives 180 ticks, 255 gives 15480.
            request.wait = (steps + WaitBaseSteps) * WaitTicksPerStep;
            request.replyCode = reply;
            return LoginOutcome::Wait;
        }
        case ReplyRetry:
            // The mark lives in the request so that it outlasts the new connection; a second reply
            // 23 then ends the login instead of looping.
            if (request.retried == 0) {
                request.retried = 1;
                return LoginStep::Connect;
            }
            request.error.ownCode = LoginError::RetryRefused;
            request.replyCode = reply;
            return LoginOutcome::Failed;
        case ReplyRefused:
            return readMessageLines(request);
        case ReplyDateOfBirth: {
            // The flag byte is optional: without it the answer is no.
            SocketError optional;
            std::uint8_t asked = 0;
            request.dateOfBirthRequested = m_channel.read(&asked, 1, optional) && asked == 1;
            request.replyCode = reply;
            return LoginOutcome::Failed;
        }
        case ReplySessionData:
            return readSessionData(request);
        case Reply66:
            request.replyCode = reply;
            return LoginOutcome::Reply66;
        case ReplyProofOfWork:
            request.replyCode = reply;
            return answerProofOfWork(request);
        default:
            request.replyCode = reply;
            return LoginOutcome::Failed;
    }
}

// The length byte covers the account fields plus the first packet's opcode and body size. The
// packet's body comes after that block and is read from the channel separately.
int LoginResponseReader::readLoginReply(LoginRequest& request) {
    std::uint8_t length = 0;
    if (!m_channel.read(&length, 1, request.error)) return LoginOutcome::Failed;
    // The length byte stays at 0; the fields follow from 1.
    if (!readWork(1, length, request)) return LoginOutcome::Failed;
    m_work.data()[0] = length;

    const bool trustTokenFlag = m_work.readUnsignedByte() == 1;
    std::int32_t trustToken = 0;
    if (trustTokenFlag) {
        std::uint32_t token = 0;
        for (int i = 0; i < 4 && !m_work.hasOverrun(); ++i) {
            const int byte = m_work.readUnsignedByte();
            // One draw per byte, first byte highest. The subtraction wraps within a byte: 0x05
            // less a draw ending in 0x0A gives 0xFB.
            token = token << 8 | ((static_cast<std::uint32_t>(byte) - m_incoming.Next()) & 0xFF);
        }
        trustToken = static_cast<std::int32_t>(token);
    } else {
        // This form is not enciphered, so it takes no draws and the opcode below uses the stream's
        // next value.
        trustToken = m_work.readInt();
    }
    const int rights = m_work.readUnsignedByte();
    const bool accountFlag = m_work.readUnsignedByte() == 1;
    const int playerIndex = m_work.readUnsignedShort();
    const int accountType = m_work.readUnsignedByte();
    const auto accountId = static_cast<std::uint64_t>(m_work.readLong());
    std::uint64_t userId = request.userId;
    // The fields above take 18 bytes; with 8 for the user id and 2 for the body size, 29 leaves
    // one for the opcode. A shorter reply keeps the id already in the request.
    if (length >= LoginReplyWithUserId) userId = static_cast<std::uint64_t>(m_work.readLong());
    // The index is read unsigned, so the upper bound is enough. Testing here keeps a broken reply
    // from advancing the cipher at the opcode.
    if (m_work.hasOverrun() || playerIndex > MaxLocalPlayerIndex) return refuse(request);

    const int type = m_work.readOpcode(m_incoming);
    const auto bodyLength = static_cast<std::uint64_t>(m_work.readUnsignedShort());
    if (m_work.hasOverrun()) return refuse(request);
    // Must come before the size lookup below, which is asked only about types inside the table.
    if (type >= ServerPacketTypes) {
        request.error.ownCode = LoginError::UnknownFirstPacket;
        request.replyCode = LoginRequest::UnknownFirstPacketReply;
        return LoginOutcome::Failed;
    }
    // Nothing is waited for that the type cannot hold.
    if (bodyLength > LargestBodyBytes(type)) return refuse(request);

    // Stored before the body is read, so these fields are set even if that read then fails.
    request.trustTokenFlag = trustTokenFlag;
    request.trustToken = trustToken;
    request.rightsLevel = rights;
    request.accountFlag = accountFlag;
    request.localPlayerIndex = playerIndex;
    request.accountType = accountType;
    request.accountId = accountId;
    request.userId = userId;
    Buffer body(bodyLength);
    if (!m_channel.read(body.data(), bodyLength, request.error)) return LoginOutcome::Failed;
    request.firstPacket.moveBuffer(type, body);
    return LoginOutcome::LoggedIn;
}

int LoginResponseReader::readSessionData(LoginRequest& request) {
    std::uint8_t length = 0;
    if (!m_channel.read(&length, 1, request.error) || !readWork(0, length, request))
        return LoginOutcome::Failed;
    std::uint8_t* bytes = m_work.data();
    // The whole payload is deciphered in place before parsing, one draw per byte, including bytes
    // that no field uses.
    for (std::uint64_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(bytes[i] - m_incoming.Next());
    std::array<std::string, 4> strings;
    if (request.sessionStringsWanted) {
        // These strings precede the session text, so the flag must match what the server sends or
        // the later fields shift.
        for (std::string& text : strings) text = m_work.readString();
    }
    std::string sessionText = m_work.readString();
    const auto userId = static_cast<std::uint64_t>(m_work.readLong());
    if (m_work.hasOverrun()) return refuse(request);
    if (request.sessionStringsWanted) request.sessionStrings = std::move(strings);
    request.sessionText = std::move(sessionText);
    request.userId = userId;
    request.replyCode = ReplySessionData;
    return LoginOutcome::SessionData;
}

int LoginResponseReader::readMessageLines(LoginRequest& request) {
    std::uint64_t length = 0;
    if (!readLength16(length, request) || !readWork(0, length, request))
        return LoginOutcome::Failed;
    std::array<std::string, 3> lines;
    for (std::string& line : lines) line = m_work.readString();
    if (m_work.hasOverrun()) return refuse(request);
    request.messageLines = std::move(lines);
    request.replyCode = ReplyRefused;
    return LoginOutcome::Refused;
}

// The work buffer first holds the challenge and then, once the handler has read it, the outgoing
// answer.
int LoginResponseReader::answerProofOfWork(LoginRequest& request) {
    std::uint64_t length = 0;
    if (!readLength16(length, request) || !readWork(0, length, request))
        return LoginOutcome::Failed;
    const int kind = m_work.readUnsignedByte();
    if (m_work.hasOverrun() || kind != ProofOfWorkKindCounter) return refuse(request);
    const std::unique_ptr<Buffer> answer = m_proofOfWork.respond(m_work);
    // The answer's size travels in two bytes, so a larger one cannot be sent.
    if (answer == nullptr || answer->position() > 0xFFFF) return refuse(request);

    const std::uint64_t answerBytes = answer->position();
    // One marker byte and two size bytes come first: an 8-byte answer sends 11.
    const std::uint64_t total = answerBytes + 3;
    if (m_work.capacity() < total) m_work.resize(total, Buffer::NewBlock | Buffer::Unzeroed);
    m_work.clearDataLength();
    m_work.clearOverrun();
    m_work.setPosition(0);
    m_work.writeByte(ProofOfWorkAnswer);
    m_work.writeShort(static_cast<int>(answerBytes));
    m_work.appendBytes(answer->data(), answerBytes);
    if (!m_channel.send(m_work.data(), m_work.position(), request.error))
        return LoginOutcome::Failed;
    // The real verdict is still to come, so the caller has to read another response.
    return LoginStep::ReadResponse;
}

bool LoginResponseReader::readWork(std::uint64_t offset, std::uint64_t n, LoginRequest& request) {
    const std::uint64_t end = offset + n;
    // Grows only when too small; old contents may go, as the range is filled anew.
    if (m_work.capacity() < end) m_work.resize(end, Buffer::NewBlock | Buffer::Unzeroed);
    m_work.endBitAccess();
    m_work.clearOverrun();
    m_work.setDataLength(end);
    m_work.setPosition(offset);
    return m_channel.read(m_work.data() + offset, n, request.error);
}

bool LoginResponseReader::readLength16(std::uint64_t& length, LoginRequest& request) {
    std::uint8_t bytes[2] = {0, 0};
    if (!m_channel.read(bytes, 2, request.error)) return false;
    // High byte first: 0x01, 0x2C gives 300.
    length = static_cast<std::uint64_t>(bytes[0] << 8 | bytes[1]);
    return true;
}

// The channel worked but the content did not fit, so any socket error is cleared and the login's
// own code stands alone.
int LoginResponseReader::refuse(LoginRequest& request) {
    request.error.ownCode = LoginError::Failed;
    request.error.socketError = 0;
    return LoginOutcome::Failed;
}

}  // namespace mrth::tarnwick
