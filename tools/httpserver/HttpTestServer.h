#pragma once
// A local HTTP/1.1 server for tests. It listens on 127.0.0.1 on a port the
// system picks, answers each path as scripted (HttpRoute) and records every
// request it reads. Each connection gets its own thread and one answer, then
// the connection closes. With a TLS identity it speaks HTTPS only.
//
// Stop (or the destructor) wakes every connection, also those stalled or
// silent, and joins all threads.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "httpserver/HttpRoute.h"
#include "httpserver/RecordedHttpRequest.h"
#include "httpserver/TlsIdentity.h"
#include "testsupport/LoopbackListener.h"

struct ssl_ctx_st;

namespace mrth::test {

class HttpTestStream;

class HttpTestServer {
public:
    struct Options {
        std::optional<TlsIdentity> tls;  // HTTPS with this identity
        // What paths without a route get.
        HttpRoute fallback = HttpRoute::Status(404, "no route");
    };

    // Binds 127.0.0.1:0 and starts serving; null, with the reason in error,
    // on failure.
    static std::unique_ptr<HttpTestServer> Start(Options options, std::string& error);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    std::uint16_t Port() const { return m_listener->Port(); }
    // "http://127.0.0.1:<port>" + path (https when serving TLS).
    std::string Url(const std::string& path) const;
    // The same under another host name (for a name resolved to 127.0.0.1).
    std::string UrlFor(const std::string& host, const std::string& path) const;

    // Scripts the answer for a path (the target without its query).
    void SetRoute(const std::string& path, HttpRoute route);
    // The answer for a path made from each request as it arrives (on the
    // connection's thread); a handler takes precedence over a route.
    using Handler = std::function<HttpRoute(const RecordedHttpRequest&)>;
    void SetHandler(const std::string& path, Handler handler);
    // The cache worker's group download: "/group" without a route of its
    // own answers the group named by the query's a and g with its bytes as
    // "application/octet-stream", or as the fallback when the catalogue
    // lacks it.
    // Archive 255, group 255 is the master index.
    void SetGroup(std::int32_t archive, std::int32_t group, std::vector<std::uint8_t> bytes);
    // A query value of a target ("" when absent).
    static std::string QueryValue(const std::string& target, const std::string& name);

    std::vector<RecordedHttpRequest> Requests() const;
    // The requests so far, after waiting (at most timeout) for count of them.
    std::vector<RecordedHttpRequest> WaitForRequests(std::size_t count,
                                                     std::chrono::milliseconds timeout) const;
    // Connections accepted so far (a failed TLS handshake counts, unlike
    // in Requests).
    std::size_t ConnectionCount() const;

    // Ends every connection and joins the threads. Later calls do nothing.
    void Stop();

private:
    HttpTestServer(Options options, ssl_ctx_st* tls);
    void Serve(int fd, int wakeFd);
    bool ReadRequest(HttpTestStream& stream, RecordedHttpRequest& request);
    void Answer(HttpTestStream& stream, const RecordedHttpRequest& request);
    // The route of a request: its path's, a catalogue group, or the fallback.
    HttpRoute RouteFor(const RecordedHttpRequest& request) const;

    const Options m_options;
    ssl_ctx_st* const m_tls;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_requestArrived;
    std::map<std::string, HttpRoute> m_routes;
    std::map<std::string, Handler> m_handlers;
    std::map<std::pair<std::int64_t, std::int64_t>, std::string> m_groups;
    std::vector<RecordedHttpRequest> m_requests;

    std::unique_ptr<LoopbackListener> m_listener;
};

}  // namespace mrth::test
