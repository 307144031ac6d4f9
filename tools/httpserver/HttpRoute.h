#pragma once
// What the test server answers on one path.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mrth::test {

struct HttpRoute {
    int status = 200;
    std::string reason;       // empty: the usual phrase of the status
    std::string contentType;  // empty: no Content-Type header
    std::vector<std::pair<std::string, std::string>> headers;  // extra lines, in order
    std::string body;
    // When non-zero, the body is this many bytes of `body` repeated, made
    // piece by piece as it goes out: far more than the server holds.
    std::uint64_t repeatedBodyBytes = 0;

    // Transfer-Encoding: chunked (else Content-Length). Chunks are
    // trickleBytes long when trickling, else the whole body is one chunk.
    bool chunked = false;
    // When non-zero, the body goes out trickleBytes at a time with
    // trickleInterval between the pieces (the first piece at once).
    std::size_t trickleBytes = 0;
    std::chrono::milliseconds trickleInterval{0};
    // Send the head and this many body bytes (of the announced whole), then
    // nothing more; the connection stays open until the client leaves.
    std::optional<std::size_t> stallAfterBytes;
    // Read the request, answer nothing, hold the connection open.
    bool silent = false;

    static HttpRoute Text(std::string body, std::string contentType = "text/plain") {
        HttpRoute route;
        route.body = std::move(body);
        route.contentType = std::move(contentType);
        return route;
    }
    static HttpRoute Status(int status, std::string body = std::string()) {
        HttpRoute route;
        route.status = status;
        route.body = std::move(body);
        return route;
    }
    static HttpRoute Redirect(std::string location, int status = 302) {
        HttpRoute route;
        route.status = status;
        route.headers.emplace_back("Location", std::move(location));
        return route;
    }
    static HttpRoute Silence() {
        HttpRoute route;
        route.silent = true;
        return route;
    }
};

}  // namespace mrth::test
