/*
 * Plays the server's side of scripted game connections. Start gives a ScriptedPeer one callback
 * per connection script; serve then does the handshake, decodes the login block, sends the
 * scripted replies and moves into serveLoggedIn, while a recognised reconnect gets there through
 * serveReconnect. From then on each client packet is recorded and answered in a fixed order, with
 * ticks and world cycles sent by the clock or, in stepped time, on request. Login blocks, client
 * packets, session seeds and trigger steps are shared with callers under m_mutex, and m_changed
 * wakes those who wait. Step requests use their own mutex and counters.
 */
#include "gameserver/FakeGameServer.h"

#include <tommath.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "core/Cp1252.h"
#include "tarnwick/morvith3/net/ClientPacketSizes.h"
#include "gameserver/ClientPacketFields.h"
#include "gameserver/InterfacePacketEncoder.h"
#include "gameserver/RegionPacketEncoder.h"
#include "gameserver/ServerPacketEncoder.h"

#include "testsupport/TestRsaKey.h"

namespace mrth::test {
namespace {

constexpr int PlayerInfoPacket = 36;
// Stepped time: how often a connection waiting for its client looks for a
// step asked meanwhile.
constexpr std::uint32_t StepPollMilliseconds = 1;
constexpr int ReconnectBlockType = 18;
constexpr int LogoutReason = 1;
constexpr int RegionLoadedPacket = 15;
constexpr int ConsoleLinePacket = 41;
// The game messages a client also prints on its console.
constexpr int ConsoleMessageType = 99;
// What a game message (a one-byte length) holds after its type and flag
// bytes and before the text's terminator.
constexpr std::size_t MaxGameMessageTextBytes = 252;

// Converts a decimal number to lowercase hex, so "255" becomes "ff". Any failure gives an empty
// string, including a result that doesn't fit the 1024 characters together with its terminator.
// Once mp_init has succeeded, all paths reach mp_clear, which frees the number.
std::string HexOfDecimal(const char* decimal) {
    mp_int value;
    if (mp_init(&value) != MP_OKAY) return {};
    std::string text;
    if (mp_read_radix(&value, decimal, 10) == MP_OKAY) {
        char digits[1024];
        if (mp_to_radix(&value, digits, sizeof digits, nullptr, 16) == MP_OKAY) text = digits;
    }
    mp_clear(&value);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string FakeGameServer::PublicExponentHex() {
    return HexOfDecimal(TestRsaExponent);
}

std::string FakeGameServer::PublicModulusHex() {
    return HexOfDecimal(TestRsaModulus);
}

// Each script gets a callback that does the same thing; serve picks the script by the session's
// index. The callbacks hold a raw pointer, which stays valid when the unique_ptr is returned
// because the object itself doesn't move. If the peer can't start, the server is destroyed and
// null is returned.
std::unique_ptr<FakeGameServer> FakeGameServer::Start(Options options, std::string& error) {
    std::unique_ptr<FakeGameServer> server(new FakeGameServer(std::move(options)));
    std::vector<PeerScript> scripts;
    for (std::size_t i = 0; i < server->m_options.scripts.size(); ++i) {
        FakeGameServer* const raw = server.get();
        scripts.push_back({[raw](PeerSession& session) { return raw->serve(session); }});
    }
    server->m_peer = ScriptedPeer::Start(std::move(scripts), error);
    if (!server->m_peer) return nullptr;
    return server;
}

// Stops the peer while the members its callbacks use still exist.
FakeGameServer::~FakeGameServer() {
    stop();
}

// The peer is stopped but not released, so failures and packetBodyBytesSent can still ask it
// afterwards.
void FakeGameServer::stop() {
    if (m_peer) m_peer->stop();
}

// Flushes after each line so that the output shows up at once even when stdout is a pipe.
void FakeGameServer::echo(const std::string& line) const {
    if (!m_echo) return;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Runs one connection from the first byte to its end. The steps follow the order of the login
// exchange, and a failed read or send leaves at once with false.
bool FakeGameServer::serve(PeerSession& session) {
    // Session indexes count from 1, and sessions beyond the last script use that one again: with
    // two scripts, session 3 gives min(3, 2) - 1 = 1.
    const std::size_t index = std::min<std::size_t>(session.index(), m_options.scripts.size()) - 1;
    const FakeConnectionScript& script = m_options.scripts[index];
    const std::uint8_t hello = 14;
    if (!session.expect({&hello, 1})) return false;
    if (script.refuseHandshake) {
        const std::uint8_t refusal = 1;
        (void)session.send({&refusal, 1});
        return false;
    }
    if (!session.send(LoginReplyEncoder::handshake(m_options.serverKey))) return false;
    echo("connection " + std::to_string(session.index()) + ": handshake");
    // Turned on only after the handshake, which therefore arrives unchanged. The seed differs for
    // each connection but repeats from run to run: damageSeed 7 on connection 2 gives 7002.
    if (m_options.damageOneByteIn != 0) {
        session.damageSentBytes(m_options.damageOneByteIn,
                                m_options.damageSeed * 1000 + session.index());
        echo("connection " + std::to_string(session.index()) + ": one bit in about " +
             std::to_string(m_options.damageOneByteIn) + " bytes sent from here on is flipped");
    }

    std::array<std::uint8_t, 3> header{};
    if (!session.read(header.data(), header.size())) return false;
    // The length computed from the header counts the header's own three bytes, so they are copied
    // to the front and only the remainder is read. For a block of 100 bytes, 97 are still to come.
    std::vector<std::uint8_t> bytes(LoginBlockBytes(header));
    std::copy(header.begin(), header.end(), bytes.begin());
    if (!session.read(bytes.data() + 3, bytes.size() - 3)) return false;
    DecodedLoginBlock block;
    std::string error;
    if (!DecodeLoginBlock(bytes, TestRsaModulus, TestRsaPrivateExponent, block, error)) {
        session.fail("login block: " + error);
        return false;
    }
    // Has to precede the replies, because replies 2 and 64 are built with the session's server
    // cipher.
    session.seedCiphers(block.seeds, m_options.seedOffset);
    echo("connection " + std::to_string(session.index()) + ": block type " +
         std::to_string(block.type) + ", revision " + std::to_string(block.revision) + ", name \"" +
         block.loginName + "\", secret " + (block.hasSecret ? "(masked)" : "(none)"));
    // Recorded before the credentials are judged, so waitForBlocks also sees logins that are then
    // refused. A caller it wakes can't assume that a reply has gone out yet.
    record(block);
    // With answerReconnects off, a block of this type takes the ordinary path and gets the
    // scripted replies.
    if (m_options.answerReconnects && block.type == ReconnectBlockType)
        return serveReconnect(session, script, block);
    if (!admits(block)) {
        echo("connection " + std::to_string(session.index()) + ": credentials kind " +
             std::to_string(block.credentialKind) + " refused");
        (void)session.send({&InvalidCredentialsReply, 1});
        return true;
    }

    bool loggedIn = false;
    std::optional<std::int32_t> sampleLocalIndex;
    // Sends the replies in order. Silence and Close act before the reply is built, while the two
    // part-way faults need its bytes first.
    for (const FakeReply& reply : script.replies) {
        if (reply.fault == FakeReply::Fault::Silence) {
            session.stall();
            return false;
        }
        if (reply.fault == FakeReply::Fault::Close) {
            session.close();
            return false;
        }
        const std::vector<std::uint8_t> bytes =
            replyBytes(session, reply, m_options.damagedRegionKeys);
        if (reply.fault == FakeReply::Fault::StallPartWay ||
            reply.fault == FakeReply::Fault::ClosePartWay) {
            // Rounds down, so a nine-byte reply is cut after 4 bytes and a one-byte reply after 0.
            const std::size_t half = bytes.size() / 2;
            if (!session.send({bytes.data(), half})) return false;
            echo("connection " + std::to_string(session.index()) + ": reply " +
                 std::to_string(reply.code) + " cut after " + std::to_string(half) + " bytes");
            if (reply.fault == FakeReply::Fault::StallPartWay) {
                session.stall();
            } else {
                session.close();
            }
            return false;
        }
        if (!session.send(bytes)) return false;
        echo("connection " + std::to_string(session.index()) + ": reply " +
             std::to_string(reply.code));
        // Assigned anew each time, so the last reply decides. A script of 21 then 2 goes on to the
        // logged-in part, while 2 then 21 ends after the replies.
        loggedIn = reply.code == 2 || reply.code == 15;
        // Keeps the seeds of an accepted login so that a later reconnect can name this session by
        // them.
        if (reply.code == 2) {
            const std::lock_guard lock(m_mutex);
            m_sessionSeeds.push_back(block.seeds);
        }
        // An empty body means replyBytes put the player into the sample region. With a scripted
        // stream the index stays unset, and neither the local player update nor a world follows.
        if (reply.code == 2 && reply.fields.firstPacketBody.empty()) {
            sampleLocalIndex = reply.fields.localPlayerIndex;
        }
    }
    if (!loggedIn) return true;
    ServerPackets sent;
    // Keeps a copy of each packet it sends, so the world can be told what the client already has.
    // That list is moved away when the world login is made, so this must not be used after that
    // point.
    const auto send = [&](int type, const std::vector<std::uint8_t>& body) {
        sent.emplace_back(type, body);
        return session.sendPacket(type, body);
    };
    // The packets go out in a fixed order: the local player's update, the script's packets, those
    // of afterLogin and last the world's first answer.
    if (m_options.localPlayerUpdate && sampleLocalIndex &&
        !send(PlayerInfoPacket, m_options.localPlayerUpdate(*sampleLocalIndex, block.loginName))) {
        return false;
    }
    for (const auto& [type, body] : script.packets) {
        if (!send(type, body)) return false;
    }
    if (m_options.afterLogin) {
        for (const auto& [type, body] : m_options.afterLogin(block)) {
            if (!send(type, body)) return false;
        }
    }
    // The world is the sample region's: it needs the login's local player.
    std::unique_ptr<WorldSession> world;
    // Each connection opens its own world, owned here until serveLoggedIn returns. The open
    // function may give null, and the connection is then served without a world.
    if (m_options.world.open && sampleLocalIndex) {
        world = m_options.world.open();
        WorldLogin login{*sampleLocalIndex, block, std::move(sent)};
        if (world && !sendWorldAnswer(session, world->loggedIn(login))) return false;
    }
    return serveLoggedIn(session, block, world.get());
}

// Accepts a reconnect only if the previous seeds in its block belong to a session this server
// knows. The player always enters the sample region, whatever body the script holds, and the
// script's packets, the local player update and afterLogin are not sent on this path.
bool FakeGameServer::serveReconnect(PeerSession& session, const FakeConnectionScript& script,
                                    const DecodedLoginBlock& block) {
    const std::string connection = "connection " + std::to_string(session.index());
    {
        const std::lock_guard lock(m_mutex);
        const bool known = std::find(m_sessionSeeds.begin(), m_sessionSeeds.end(),
                                     block.previousSeeds) != m_sessionSeeds.end();
        // The new seeds join the list, so reconnects can be chained: after a login with seeds A
        // and a reconnect to B, a block that names B is accepted too. Older seeds stay in the
        // list.
        if (known) m_sessionSeeds.push_back(block.seeds);
        if (!known) {
            echo(connection + ": a reconnect to no session of this server refused");
            (void)session.send({&InvalidCredentialsReply, 1});
            return true;
        }
    }
    // Only the index of the script's first reply is used, and 1 when there are no replies.
    const std::int32_t localIndex =
        script.replies.empty() ? 1 : script.replies.front().fields.localPlayerIndex;
    if (!session.send(LoginReplyEncoder::reconnected(EncodeSampleLoginStream(localIndex))))
        return false;
    echo(connection + ": reply 15");
    std::unique_ptr<WorldSession> world;
    if (m_options.world.open) {
        world = m_options.world.open();
        // The packet list is empty because nothing but the reply has been sent on this connection
        // yet.
        WorldLogin login{localIndex, block, {}, true};
        if (world && !sendWorldAnswer(session, world->loggedIn(login))) return false;
    }
    return serveLoggedIn(session, block, world.get());
}

// Serves packets until the connection ends, so it returns nothing but false. There are three ways
// to wait for the next packet: stepped time, a deadline set by the tick and cycle clocks, or a
// plain blocking read. All three lead to the same handling below. A null world is allowed.
bool FakeGameServer::serveLoggedIn(PeerSession& session, const DecodedLoginBlock& block,
                                   WorldSession* world) {
    using Clock = std::chrono::steady_clock;
    const std::string connection = "connection " + std::to_string(session.index());
    ClientPacketRecord packet;
    // How far this connection's client is through the trigger steps.
    std::size_t step = 0;
    std::size_t triggerSeen = 0;
    bool regionLoaded = false;
    const auto tickEvery = std::chrono::milliseconds(m_options.tickMilliseconds);
    const auto cycleEvery = std::chrono::milliseconds(m_options.world.cycleMilliseconds);
    const bool ticking = m_options.tickMilliseconds != 0;
    const bool cycling = world != nullptr && m_options.world.cycleMilliseconds != 0;
    auto nextTick = Clock::now() + tickEvery;
    auto nextCycle = Clock::now() + cycleEvery;
    for (;;) {
        if (m_options.steppedTime) {
            // Steps first, then the client: each step's packets go out
            // before whatever the client sends after it.
            for (;;) {
                std::uint64_t ticks = 0;
                std::uint64_t cycles = 0;
                {
                    // step raises both counters under this mutex. Reading them without it could
                    // show a tick whose cycle is not yet visible, and the two would be sent apart.
                    const std::lock_guard lock(m_stepMutex);
                    ticks = m_ticksAsked.load() - m_ticksMade.load();
                    cycles = m_cyclesAsked.load() - m_cyclesMade.load();
                }
                // Each tick takes one pending cycle with it while there are any. With 3 ticks and
                // 1 cycle pending, the cycle follows the first tick. Every step asks for a tick,
                // so the pending cycles never outnumber the ticks and none are left after the
                // loop.
                for (; ticks > 0; --ticks) {
                    if (ticking) {
                        const ServerPacket tick = serverpacket::serverTick();
                        if (!session.sendPacket(tick.first, tick.second)) return false;
                    }
                    if (cycles > 0) {
                        // Without a world nothing is sent, but the cycle still counts as made, or
                        // it would stay pending for good.
                        if (world != nullptr && !sendWorldAnswer(session, world->cycle()))
                            return false;
                        --cycles;
                        m_cyclesMade.fetch_add(1);
                    }
                    // Raised after the sends, so when made equals asked, the packets of all
                    // requested steps have been handed to the session.
                    m_ticksMade.fetch_add(1);
                }
                // Client data that has already arrived is taken at once. m_idle is true only
                // during the short wait below, when the steps seen so far are done and no client
                // data was waiting.
                if (session.waitReadable(0)) break;
                m_idle.store(true);
                const bool came = session.waitReadable(StepPollMilliseconds);
                m_idle.store(false);
                if (came) break;
            }
            if (!session.readClientPacket(packet.type, packet.body)) return false;
        } else if (ticking || cycling) {
            // Waits for the earlier of the clocks that are running; a clock that is off must not
            // take part, as its due time never moves on.
            const auto deadline = !ticking   ? nextCycle
                                  : !cycling ? nextTick
                                             : std::min(nextTick, nextCycle);
            const PeerSession::ReadResult read =
                session.readClientPacket(packet.type, packet.body, deadline);
            if (read == PeerSession::ReadResult::Closed) return false;
            if (read == PeerSession::ReadResult::Deadline) {
                const auto now = Clock::now();
                if (ticking && now >= nextTick) {
                    const ServerPacket tick = serverpacket::serverTick();
                    if (!session.sendPacket(tick.first, tick.second)) return false;
                    // Counts from the time the tick was due, not from now, so lateness doesn't add
                    // up. With a tick every 600 ms, one due at 600 and sent at 605 is followed by
                    // one due at 1200. The cycle clock works the same way.
                    nextTick += tickEvery;
                }
                if (cycling && now >= nextCycle) {
                    if (!sendWorldAnswer(session, world->cycle())) return false;
                    nextCycle += cycleEvery;
                }
                continue;
            }
        } else if (!session.readClientPacket(packet.type, packet.body)) {
            return false;
        }
        // As the client counts what it sent: type, length prefix, body.
        const int size = tarnwick::clientPacketSize(packet.type);
        // Fixed-size packets carry no length prefix. A packet with a two-byte prefix and a
        // 300-byte body counts 1 + 2 + 300 = 303 bytes.
        const std::uint64_t prefix =
            size == tarnwick::VariableByte ? 1 : (size == tarnwick::VariableShort ? 2 : 0);
        m_clientBytesRead.fetch_add(1 + prefix + packet.body.size());
        echo(connection + ": client packet " + std::to_string(packet.type) + " (" +
             std::to_string(packet.body.size()) + " bytes)");
        // Comes before the close check, so the packet that closes the connection is recorded and
        // counted as well.
        recordPacket(packet);
        if (packet.type == m_options.closeOnClientPacket) {
            echo(connection + ": closed after client packet " + std::to_string(packet.type));
            session.close();
            return false;
        }
        // All answers are asked, in order, and each may return several packets or none. They go
        // out before the console, world and trigger packets for the same client packet.
        for (const ClientPacketAnswer& answer : m_options.answers) {
            for (const auto& [type, body] : answer(packet, block)) {
                echo(connection + ": answer packet " + std::to_string(type) + " (" +
                     std::to_string(body.size()) + " bytes)");
                if (!session.sendPacket(type, body)) return false;
            }
        }
        if (packet.type == ConsoleLinePacket && !answerConsoleLine(session, packet)) return false;
        // The world first: what it tells of the region comes before what
        // is sent once it has loaded (the chime, say).
        if (world != nullptr && !sendWorldAnswer(session, world->clientPacket(packet))) {
            return false;
        }
        // Only the first such packet of a connection counts; later region loads don't send these
        // packets again.
        if (!regionLoaded && packet.type == RegionLoadedPacket) {
            regionLoaded = true;
            for (const auto& [type, body] : m_options.afterRegionLoaded) {
                if (!session.sendPacket(type, body)) return false;
            }
        }
        // Copied under the lock and sent after its release, because sendAfterClientPackets may
        // grow the vector meanwhile and a slow send would hold up the threads waiting on the
        // mutex.
        std::vector<std::pair<int, std::vector<std::uint8_t>>> due;
        {
            const std::lock_guard lock(m_mutex);
            if (step >= m_triggerSteps.size()) continue;
            const TriggerStep& current = m_triggerSteps[step];
            // The types must come in order, but other packets may lie between them: for {15, 41},
            // the sequence 15, 3, 41 fires at the 41. One packet advances at most one type. A step
            // with no types fires at the next client packet, whatever it is.
            if (triggerSeen < current.types.size() && packet.type == current.types[triggerSeen])
                ++triggerSeen;
            if (triggerSeen < current.types.size()) continue;
            due = current.packets;
            ++step;
            triggerSeen = 0;
        }
        for (const auto& [type, body] : due) {
            if (!session.sendPacket(type, body)) return false;
        }
    }
}

// Only notes the request; the serving thread sends the packets, and only when steppedTime is set.
// Both counters change under one lock so that a cycle is seen together with its tick.
void FakeGameServer::step(bool worldCycle) {
    const std::lock_guard lock(m_stepMutex);
    if (worldCycle) m_cyclesAsked.fetch_add(1);
    m_ticksAsked.fetch_add(1);
}

std::uint64_t FakeGameServer::packetBodyBytesSent() const {
    return m_peer ? m_peer->packetBodyBytesSent() : 0;
}

// Echoes the notes, then sends the packets in order. An empty answer counts as success; false
// means that a send failed and the connection should end.
bool FakeGameServer::sendWorldAnswer(PeerSession& session, const WorldAnswer& answer) {
    const std::string connection = "connection " + std::to_string(session.index());
    for (const std::string& note : answer.notes) echo(connection + ": world: " + note);
    for (const auto& [type, body] : answer.packets) {
        if (!session.sendPacket(type, body)) return false;
    }
    return true;
}

// Handles a console line: one of the two session commands when they are enabled, otherwise the
// text is sent back as a game message. False ends the connection.
bool FakeGameServer::answerConsoleLine(PeerSession& session, const ClientPacketRecord& packet) {
    const DecodedClientPacket decoded = DecodeClientPacket(packet.type, packet.body);
    // A body that doesn't decode gets no answer, but the connection goes on.
    if (!decoded.error.empty()) return true;
    // The text comes in code page 1252; the message encoder takes UTF-8.
    std::string line;
    (void)Cp1252ToUtf8(decoded.text("text").substr(0, MaxGameMessageTextBytes), line);
    echo("connection " + std::to_string(session.index()) + ": console line \"" + line + "\"");
    if (m_options.sessionCommands && line == LogoutCommand) {
        const ServerPacket logout = serverpacket::logout(LogoutReason);
        // The client closes once it has read it.
        return session.sendPacket(logout.first, logout.second);
    }
    // Closes without a logout packet, so the client sees the connection drop. The logout command
    // instead leaves the connection open for the client to close.
    if (m_options.sessionCommands && line == DropCommand) {
        session.close();
        return false;
    }
    const ServerPacket answer = serverpacket::gameMessage(ConsoleMessageType, std::nullopt, line);
    return session.sendPacket(answer.first, answer.second);
}

// With no accounts configured everyone is let in. Otherwise one account has to match in credential
// kind, secret and name. An account's empty secret or name matches any value, but the block must
// carry a secret even then.
bool FakeGameServer::admits(const DecodedLoginBlock& block) const {
    if (m_options.accounts.empty()) return true;
    for (const FakeAccount& account : m_options.accounts) {
        if (block.credentialKind == account.credentialKind && block.hasSecret &&
            (account.secret.empty() || block.secret == account.secret) &&
            (account.loginName.empty() || block.loginName == account.loginName)) {
            return true;
        }
    }
    return false;
}

// Builds the full bytes of one reply. Codes 2 and 64 take the session's server cipher, so the
// ciphers must be seeded before this is called.
std::vector<std::uint8_t> FakeGameServer::replyBytes(PeerSession& session, const FakeReply& reply,
                                                     bool damagedRegionKeys) {
    switch (reply.code) {
        case 2: {
            // Without a scripted stream the player enters the sample region.
            LoginReplyFields fields = reply.fields;
            // The damagedRegionKeys option affects only this generated stream; a scripted body is
            // sent as it stands.
            if (fields.firstPacketBody.empty()) {
                fields.firstPacketBody =
                    EncodeSampleLoginStream(fields.localPlayerIndex, damagedRegionKeys);
            }
            return LoginReplyEncoder::loggedIn(fields, session.serverCipher());
        }
        case 15:
            return LoginReplyEncoder::reconnected(reply.reconnectBody);
        case 21:
            return LoginReplyEncoder::wait(reply.waitSteps);
        case 29:
            return LoginReplyEncoder::refused(reply.lines);
        case 64: {
            std::optional<std::array<std::string, 4>> strings;
            if (reply.sessionStrings) strings = std::array<std::string, 4>{"a", "b", "c", "d"};
            return LoginReplyEncoder::sessionData(strings, reply.sessionText, reply.userId,
                                                  session.serverCipher());
        }
        // Other codes are a single byte, the code itself.
        default:
            return {static_cast<std::uint8_t>(reply.code)};
    }
}

// Adds a step behind those already there, also while connections are running. A connection that
// had finished all steps picks it up with its next packet; packets it handled before don't count
// towards it.
void FakeGameServer::sendAfterClientPackets(
    std::vector<int> types, std::vector<std::pair<int, std::vector<std::uint8_t>>> packets) {
    const std::lock_guard lock(m_mutex);
    m_triggerSteps.push_back({std::move(types), std::move(packets)});
}

void FakeGameServer::record(DecodedLoginBlock block) {
    const std::lock_guard lock(m_mutex);
    m_blocks.push_back(std::move(block));
    m_changed.notify_all();
}

void FakeGameServer::recordPacket(ClientPacketRecord packet) {
    const std::lock_guard lock(m_mutex);
    m_packets.push_back(std::move(packet));
    m_changed.notify_all();
}

// Counts all blocks since the server was created, so it returns at once if enough have already
// come. False means that the time ran out.
bool FakeGameServer::waitForBlocks(std::size_t count, std::uint32_t timeoutMilliseconds) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                              [&] { return m_blocks.size() >= count; });
}

// Returns a copy, as the serving threads may add to the list once the lock is released.
// clientPackets does the same.
std::vector<DecodedLoginBlock> FakeGameServer::blocks() const {
    const std::lock_guard lock(m_mutex);
    return m_blocks;
}

// Searches all packets recorded so far, on any connection. A second wait for the same type
// therefore succeeds at once and doesn't wait for a new packet.
bool FakeGameServer::waitForClientPacket(int type, std::uint32_t timeoutMilliseconds) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds), [&] {
        return std::any_of(m_packets.begin(), m_packets.end(),
                           [type](const ClientPacketRecord& p) { return p.type == type; });
    });
}

std::vector<ClientPacketRecord> FakeGameServer::clientPackets() const {
    const std::lock_guard lock(m_mutex);
    return m_packets;
}

std::vector<std::string> FakeGameServer::failures() const {
    return m_peer ? m_peer->failures() : std::vector<std::string>{};
}

}  // namespace mrth::test
