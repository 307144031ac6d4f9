// The fake game server as a program:
//   gameserver [--reply CODE]... [--samples] [--neighbours] [--quiet] [--print-packets]
// listens on 127.0.0.1 (a port the system picks), prints its address and the
// test public key the client's settings need, and answers every login with
// the replies given (default: 2, logged in); with --samples it then sends
// one of each logged-in packet its encoders make (camera, audio, ping,
// inventories, variables, stats, chat, social lists that name the player
// who logged in ...), then drops, stacks and takes ground items, changes
// locations and fires a projectile around the client; with --neighbours
// it puts the sample guard and a coin beside the player of the sample
// region.
// Ends on end of input; with --print-packets it first prints every client
// packet it received, read into its fields ("client packet 9: value=-7").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "gameserver/ClientPacketFields.h"
#include "gameserver/FakeGameServer.h"
#include "gameserver/InterfacePacketEncoder.h"
#include "gameserver/RegionPacketEncoder.h"
#include "gameserver/ServerPacketEncoder.h"
#include "gameserver/SocialListRecords.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "zoneupdates/SampleNeighbours.h"
#include "zoneupdates/ZoneSamples.h"

int main(int argc, char** argv) {
    using mrth::test::FakeGameServer;
    FakeGameServer::Options options;
    options.echo = true;
    mrth::test::FakeConnectionScript script;
    script.replies.clear();
    bool printPackets = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reply") == 0 && i + 1 < argc) {
            mrth::test::FakeReply reply;
            reply.code = std::atoi(argv[++i]);
            reply.fields.localPlayerIndex = 1;
            reply.fields.accountId = 1001;
            reply.lines = {"Refused by the", "test server.", ""};
            reply.waitSteps = 2;
            script.replies.push_back(reply);
        } else if (std::strcmp(argv[i], "--samples") == 0) {
            script.packets = mrth::test::serverpacket::sampleSet();
            options.localPlayerUpdate = mrth::test::EncodeSampleAppearanceUpdate;
            for (auto& packet : mrth::tarnwick::test::zoneSampleSet())
                script.packets.push_back(std::move(packet));
            // Chat texts in the plain code the client is given in tests.
            const std::vector<std::uint8_t> lengths =
                mrth::test::serverpacket::plainHuffmanLengths();
            mrth::tarnwick::Buffer file(lengths.size());
            file.appendBytes(lengths.data(), lengths.size());
            file.setPosition(0);
            mrth::tarnwick::HuffmanCodec codec(file);
            for (auto& packet : mrth::test::serverpacket::interfaceSampleSet(codec))
                script.packets.push_back(std::move(packet));
            options.afterLogin = [](const mrth::test::DecodedLoginBlock& block) {
                return mrth::test::SampleSocialLists(block.loginName,
                                                     mrth::test::SampleSocialNames::FriendWorld);
            };
        } else if (std::strcmp(argv[i], "--neighbours") == 0) {
            for (auto& packet : mrth::tarnwick::test::sampleNeighbours())
                options.afterRegionLoaded.push_back(std::move(packet));
        } else if (std::strcmp(argv[i], "--quiet") == 0) {
            options.echo = false;
        } else if (std::strcmp(argv[i], "--print-packets") == 0) {
            printPackets = true;
        } else {
            std::fprintf(stderr,
                         "usage: gameserver [--reply CODE]... [--samples] [--neighbours] "
                         "[--quiet] [--print-packets]\n");
            return 2;
        }
    }
    if (script.replies.empty()) {
        // Logged in as player 1 (0 names no player).
        mrth::test::FakeReply reply;
        reply.fields.localPlayerIndex = 1;
        script.replies.push_back(reply);
    }
    options.scripts = {script};
    std::string error;
    const auto server = FakeGameServer::Start(options, error);
    if (!server) {
        std::fprintf(stderr, "gameserver: %s\n", error.c_str());
        return 1;
    }
    std::printf("gameserver listening on %s\nloginKeyExponent %s\nloginKeyModulus %s\n",
                server->hostAndPort().c_str(), FakeGameServer::PublicExponentHex().c_str(),
                FakeGameServer::PublicModulusHex().c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    if (printPackets) {
        for (const mrth::test::ClientPacketRecord& record : server->clientPackets()) {
            const mrth::test::DecodedClientPacket packet =
                mrth::test::DecodeClientPacket(record.type, record.body);
            std::string text = "client packet " + std::to_string(record.type) + ":";
            for (const mrth::test::ClientPacketField& field : packet.fields) {
                text += " " + field.name + "=";
                text += field.text.empty() ? std::to_string(field.number) : field.text;
            }
            if (!packet.error.empty()) text += " (" + packet.error + ")";
            std::printf("%s\n", text.c_str());
        }
        std::fflush(stdout);
    }
    server->stop();
    return 0;
}
