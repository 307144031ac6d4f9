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
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Thread.h"
#include "httpserver/HttpRoute.h"
#include "httpserver/RecordedHttpRequest.h"
#include "httpserver/TlsIdentity.h"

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

    std::uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path (https when serving TLS).
    std::string Url(const std::string& path) const;
    // The same under another host name (for a name resolved to 127.0.0.1).
    std::string UrlFor(const std::string& host, const std::string& path) const;

    // Scripts the answer for a path (the target without its query).
    void SetRoute(const std::string& path, HttpRoute route);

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
    struct Connection {
        Thread thread;
        int fd = -1;        // closed by the connection's thread, under m_mutex
        bool done = false;  // under m_mutex
    };

    HttpTestServer(Options options, int listenFd, std::uint16_t port, int wakeRead, int wakeWrite,
                   ssl_ctx_st* tls);
    void AcceptLoop();
    void Serve(Connection& connection);
    bool ReadRequest(HttpTestStream& stream, RecordedHttpRequest& request);
    void Answer(HttpTestStream& stream, const RecordedHttpRequest& request);
    void ReapFinished();

    const Options m_options;
    const int m_listenFd;
    const std::uint16_t m_port;
    const int m_wakeRead;  // readable once the server stops
    const int m_wakeWrite;
    ssl_ctx_st* const m_tls;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_requestArrived;
    std::map<std::string, HttpRoute> m_routes;
    std::vector<RecordedHttpRequest> m_requests;
    std::list<Connection> m_connections;
    std::size_t m_connectionCount = 0;
    bool m_stopping = false;

    Thread m_acceptThread;
    std::mutex m_stopMutex;
    bool m_stopped = false;
};

}  // namespace mrth::test
