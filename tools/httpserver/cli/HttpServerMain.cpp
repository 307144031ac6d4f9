// httpserver: serves scripted answers on 127.0.0.1 (a port the system picks)
// until standard input ends or reads "quit"; prints each request it gets.
//   --route PATH STATUS CONTENT-TYPE BODY   BODY "@file" reads a file; "-" = no content type
//   --redirect PATH LOCATION                a 302 to LOCATION
//   --world-list PATH COUNT HOST            a world list of COUNT sample worlds on HOST
//   --endless PATH                          a 200 whose chunked body never ends
//   --tls HOST CA-FILE                      HTTPS for HOST, signed by a CA made now
//                                           whose certificate goes to CA-FILE

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/Thread.h"
#include "httpserver/HttpTestServer.h"
#include "httpserver/TestCertificateAuthority.h"
#include "httpserver/worldlist/WorldListBody.h"

namespace {

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--tls HOST CA-FILE] [--route PATH STATUS CONTENT-TYPE BODY|@FILE]..."
                 " [--redirect PATH LOCATION]... [--world-list PATH COUNT HOST]... [--endless PATH]...\n",
                 program);
    return 2;
}

bool ReadFile(const std::string& path, std::string& contents) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    contents = bytes.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using mrth::test::HttpRoute;
    mrth::test::HttpTestServer::Options options;
    std::vector<std::pair<std::string, HttpRoute>> routes;
    std::string tlsHost;
    std::string caFile;
    for (int i = 1; i < argc; ++i) {
        const int left = argc - i - 1;
        if (std::strcmp(argv[i], "--route") == 0 && left >= 4) {
            HttpRoute route;
            route.status = std::atoi(argv[i + 2]);
            if (std::strcmp(argv[i + 3], "-") != 0) route.contentType = argv[i + 3];
            const std::string body = argv[i + 4];
            if (!body.empty() && body[0] == '@') {
                if (!ReadFile(body.substr(1), route.body)) {
                    std::fprintf(stderr, "httpserver: cannot read %s\n", body.c_str() + 1);
                    return 1;
                }
            } else {
                route.body = body;
            }
            routes.emplace_back(argv[i + 1], std::move(route));
            i += 4;
        } else if (std::strcmp(argv[i], "--redirect") == 0 && left >= 2) {
            routes.emplace_back(argv[i + 1], HttpRoute::Redirect(argv[i + 2]));
            i += 2;
        } else if (std::strcmp(argv[i], "--world-list") == 0 && left >= 3) {
            const int count = std::atoi(argv[i + 2]);
            if (count < 0 || count > 0xFFFF) return Usage(argv[0]);
            const std::vector<std::uint8_t> body =
                mrth::test::EncodeWorldList(mrth::test::SampleWorldList(count, argv[i + 3]));
            routes.emplace_back(argv[i + 1], HttpRoute::Text(std::string(body.begin(), body.end()),
                                                             "application/octet-stream"));
            i += 3;
        } else if (std::strcmp(argv[i], "--endless") == 0 && left >= 1) {
            HttpRoute route = HttpRoute::Text(std::string(4096, 'x'), "application/octet-stream");
            route.chunked = true;
            route.repeatedBodyBytes = std::uint64_t{1} << 50;  // a pebibyte: endless in practice
            routes.emplace_back(argv[i + 1], std::move(route));
            i += 1;
        } else if (std::strcmp(argv[i], "--tls") == 0 && left >= 2) {
            tlsHost = argv[i + 1];
            caFile = argv[i + 2];
            i += 2;
        } else {
            return Usage(argv[0]);
        }
    }
    std::string error;
    if (!tlsHost.empty()) {
        const auto authority =
            mrth::test::TestCertificateAuthority::Create("httpserver test CA", error);
        mrth::test::TlsIdentity identity;
        if (!authority || !authority->WriteCertificate(caFile, error) ||
            !authority->Issue({tlsHost}, identity, error)) {
            std::fprintf(stderr, "httpserver: %s\n", error.c_str());
            return 1;
        }
        options.tls = identity;
    }
    const auto server = mrth::test::HttpTestServer::Start(std::move(options), error);
    if (!server) {
        std::fprintf(stderr, "httpserver: %s\n", error.c_str());
        return 1;
    }
    for (auto& [path, route] : routes) server->SetRoute(path, std::move(route));
    std::printf("httpserver: serving %s\n",
                server->UrlFor(tlsHost.empty() ? "127.0.0.1" : tlsHost, "/").c_str());
    std::fflush(stdout);

    // Standard input is read on a thread of its own so that requests are
    // printed as they arrive.
    std::atomic<bool> quit{false};
    mrth::Thread input;
    if (!input.Start("HttpServerInput", [&quit] {
            std::string line;
            while (std::getline(std::cin, line) && line != "quit") {
            }
            quit.store(true);
        })) {
        std::fputs("httpserver: cannot start the input thread\n", stderr);
        return 1;
    }
    std::size_t printed = 0;
    for (bool last = false; !last;) {
        last = quit.load();
        const auto requests = server->WaitForRequests(printed + 1, std::chrono::milliseconds(200));
        for (; printed < requests.size(); ++printed) {
            std::printf("%s %s (%zu body bytes)\n", requests[printed].method.c_str(),
                        requests[printed].target.c_str(), requests[printed].body.size());
        }
        std::fflush(stdout);
    }
    static_cast<void>(input.Join());
    server->Stop();
    return 0;
}
