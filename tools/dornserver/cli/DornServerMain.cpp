// Serves a builder cache (cachebuilder --out <folder>) over the
// cache-download protocol on 127.0.0.1, logging every handshake and request.
//   dornserver --cache <folder> [--port <n>] [--revision <n>] [--master-only]
//              [--until-stdin-closes] [--silent-connections <n>]
//              [--drip-connections <n> --drip-ms <ms>]
// Faults, for trying the client against a server that hangs: the first n
// connections accept the handshake and then answer nothing, or send their
// responses one byte every ms milliseconds.
// Prints "listening on 127.0.0.1:<port>" once it serves; stops on SIGINT or
// SIGTERM (or when standard input closes, with --until-stdin-closes).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cachebuilder/SampleCache.h"
#include "dornserver/DornTestServer.h"
#include "testsupport/StopRequest.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: dornserver --cache <folder> [--port <n>] [--revision <n>] "
                 "[--master-only] [--until-stdin-closes] [--silent-connections <n>] "
                 "[--drip-connections <n> --drip-ms <ms>]\n");
    return 2;
}

bool ParseNumber(const char* text, std::uint64_t limit, std::uint64_t& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end != text && *end == '\0' && value <= limit;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    mrth::test::DornTestServer::Options options;
    bool masterOnly = false;
    bool untilStdinCloses = false;
    mrth::test::DornServerFaults faults;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::uint64_t number = 0;
        if (arg == "--master-only") {
            masterOnly = true;
        } else if (arg == "--until-stdin-closes") {
            untilStdinCloses = true;
        } else if (i + 1 >= argc) {
            return Usage();
        } else if (arg == "--cache") {
            folder = argv[++i];
        } else if (arg == "--port" && ParseNumber(argv[i + 1], 65535, number)) {
            options.port = static_cast<std::uint16_t>(number);
            ++i;
        } else if (arg == "--revision" && ParseNumber(argv[i + 1], 0xFFFFFFFFu, number)) {
            options.revision = static_cast<std::uint32_t>(number);
            ++i;
        } else if (arg == "--silent-connections" && ParseNumber(argv[i + 1], 0xFFFFFFFFu, number)) {
            faults.silentConnections = static_cast<std::uint32_t>(number);
            ++i;
        } else if (arg == "--drip-connections" && ParseNumber(argv[i + 1], 0xFFFFFFFFu, number)) {
            faults.dripConnections = static_cast<std::uint32_t>(number);
            ++i;
        } else if (arg == "--drip-ms" && ParseNumber(argv[i + 1], 0xFFFFFFFFu, number)) {
            faults.dripMilliseconds = static_cast<std::uint32_t>(number);
            ++i;
        } else {
            return Usage();
        }
    }
    if (folder.empty()) return Usage();

    mrth::test::SampleCache cache;
    std::string error;
    if (!mrth::test::ReadSampleCache(folder, cache, error)) {
        std::fprintf(stderr, "dornserver: %s\n", error.c_str());
        return 1;
    }
    auto server = mrth::test::DornTestServer::Start(options, error);
    if (!server) {
        std::fprintf(stderr, "dornserver: %s\n", error.c_str());
        return 1;
    }
    if (masterOnly) {
        server->AddGroup(255, 255, cache.masterIndex);
    } else {
        server->AddSampleCache(cache);
    }
    server->SetFaults(faults);
    server->SetEcho(true);
    std::printf("listening on %s\n", server->HostAndPort().c_str());
    std::fflush(stdout);
    mrth::test::WaitForStopRequest(untilStdinCloses);
    server->Stop();
    std::printf("served %zu connections, %zu requests\n", server->ConnectionCount(),
                server->Requests().size());
    return 0;
}
