/*
 * Answers HTTP/1.1 on a loopback port, over TLS when an identity is given, with one request per
 * connection. The listener passes each accepted socket to Serve, which reads and records the
 * request, finds its route and sends it with the chunking, trickling or stalling the route asks
 * for. Routes, handlers, groups and recorded requests are guarded by m_mutex, so a test can change
 * or read them while connections are served. A request is recorded before its answer starts, so a
 * client that has received an answer is already in the list.
 */
#include "httpserver/HttpTestServer.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/StringUtils.h"
#include "httpserver/HttpTestStream.h"

namespace mrth::test {
namespace {

// The head limit is tested before each read, so a head may pass it by up to one read chunk. The
// body limit is applied to the announced length, before the rest of the body is read.
constexpr std::size_t MaxHeadBytes = 64 * 1024;
constexpr std::size_t MaxBodyBytes = 16 * 1024 * 1024;
constexpr std::size_t ReadChunkBytes = 16 * 1024;
// Largest piece of a repeated body made at once.
constexpr std::size_t RepeatedPieceBytes = 64 * 1024;

const char* ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// A text of only spaces and tabs gives an empty view. Past that check a non-blank character
// exists, so the second search can't fail.
std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Two digits per byte is the most a value can need. to_chars writes no terminator, so the returned
// end pointer gives the length; 26 becomes 1a.
std::string Hex(std::size_t value) {
    char digits[2 * sizeof value + 1];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    return std::string(digits, end);
}

// Returns a context the caller must free, or null with error set.
ssl_ctx_st* MakeTlsContext(const TlsIdentity& identity, std::string& error) {
    SSL_CTX* const context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) {
        error = "SSL_CTX_new failed";
        return nullptr;
    }
    BIO* const certificateBio = BIO_new_mem_buf(identity.certificatePem.data(),
                                                static_cast<int>(identity.certificatePem.size()));
    BIO* const keyBio = BIO_new_mem_buf(identity.privateKeyPem.data(),
                                        static_cast<int>(identity.privateKeyPem.size()));
    X509* const certificate = certificateBio != nullptr
                                  ? PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr)
                                  : nullptr;
    EVP_PKEY* const key =
        keyBio != nullptr ? PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr) : nullptr;
    // Evaluation stops at the first failure, so the context is never given a null certificate or
    // key. The last step checks that the key belongs to the certificate.
    const bool loaded = certificate != nullptr && key != nullptr &&
                        SSL_CTX_use_certificate(context, certificate) == 1 &&
                        SSL_CTX_use_PrivateKey(context, key) == 1 &&
                        SSL_CTX_check_private_key(context) == 1;
    // The context holds its own references to the certificate and key by now. These calls accept
    // null, so one cleanup serves success and each kind of failure.
    X509_free(certificate);
    EVP_PKEY_free(key);
    BIO_free(certificateBio);
    BIO_free(keyBio);
    // A failed load leaves entries in this thread's OpenSSL error queue, where a later TLS call
    // could take them for its own.
    ERR_clear_error();
    if (!loaded) {
        SSL_CTX_free(context);
        error = "the TLS identity does not load";
        return nullptr;
    }
    return context;
}

}  // namespace

std::unique_ptr<HttpTestServer> HttpTestServer::Start(Options options, std::string& error) {
    ssl_ctx_st* tls = nullptr;
    if (options.tls) {
        tls = MakeTlsContext(*options.tls, error);
        if (tls == nullptr) return nullptr;
    }
    // From here the server owns the TLS context, so its destructor frees it even when the listener
    // fails to start.
    std::unique_ptr<HttpTestServer> server(new HttpTestServer(std::move(options), tls));
    // Port 0 lets the system choose a free port, which the URLs then report. The callback keeps a
    // plain pointer to the server, so the listener must be stopped before the server goes away;
    // the destructor does that first.
    server->m_listener = LoopbackListener::Start(
        0, "HttpTestAccept", "HttpTestConn",
        [raw = server.get()](int fd, std::uint32_t, int wakeFd) { raw->Serve(fd, wakeFd); }, error);
    if (!server->m_listener) return nullptr;
    return server;
}

HttpTestServer::HttpTestServer(Options options, ssl_ctx_st* tls)
    : m_options(std::move(options)), m_tls(tls) {}

HttpTestServer::~HttpTestServer() {
    // Connections use m_tls through their streams, so they are stopped before the context is
    // freed. The free accepts null for a plain HTTP server.
    Stop();
    SSL_CTX_free(m_tls);
}

void HttpTestServer::Stop() {
    // The listener is null when Start failed and the half-built server is being destroyed.
    if (m_listener) m_listener->Stop();
}

std::string HttpTestServer::Url(const std::string& path) const {
    return UrlFor("127.0.0.1", path);
}

std::string HttpTestServer::UrlFor(const std::string& host, const std::string& path) const {
    return std::string(m_tls != nullptr ? "https://" : "http://") + host + ":" +
           std::to_string(Port()) + path;
}

void HttpTestServer::SetRoute(const std::string& path, HttpRoute route) {
    std::lock_guard lock(m_mutex);
    // Replaces the path's earlier route for later requests; an answer already under way works from
    // its own copy.
    m_routes[path] = std::move(route);
}

void HttpTestServer::SetHandler(const std::string& path, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handlers[path] = std::move(handler);
}

std::vector<RecordedHttpRequest> HttpTestServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<RecordedHttpRequest> HttpTestServer::WaitForRequests(
    std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    // Returns at once when enough requests are already recorded. On a timeout the caller gets what
    // has arrived, possibly fewer than count, and must check the size.
    m_requestArrived.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
    return m_requests;
}

std::size_t HttpTestServer::ConnectionCount() const {
    return m_listener->ConnectionCount();
}

void HttpTestServer::Serve(int fd, int wakeFd) {
    // A TLS write to a closed peer raises SIGPIPE; keep it off this thread.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    HttpTestStream stream(fd, m_tls, wakeFd);
    RecordedHttpRequest request;
    // A failed handshake or an unusable request gets no HTTP error answer; the function just
    // returns.
    if (stream.Accept() && ReadRequest(stream, request)) {
        Answer(stream, request);
        stream.Close();
    }
}

void HttpTestServer::SetGroup(std::int32_t archive, std::int32_t group,
                              std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    // Kept as a string so it can serve directly as a route body; zero bytes survive because the
    // length is carried along.
    m_groups[{archive, group}] = std::string(bytes.begin(), bytes.end());
}

// The first pair with the name wins, and values are not percent-decoded. For /group?a=2&g=10 the
// name g gives 10. A missing name and an empty value both give an empty string.
std::string HttpTestServer::QueryValue(const std::string& target, const std::string& name) {
    const std::size_t query = target.find('?');
    if (query == std::string::npos) return {};
    std::string_view rest = std::string_view(target).substr(query + 1);
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('&'), rest.size());
        const std::string_view pair = rest.substr(0, end);
        const std::size_t equals = pair.find('=');
        // Without an equals sign the substr takes the whole pair, so a bare name matches and
        // yields an empty value.
        if (pair.substr(0, equals) == name) {
            return equals == std::string_view::npos ? std::string() : std::string(pair.substr(equals + 1));
        }
        // The extra one skips the ampersand; the last pair has none, and the min keeps the view
        // from being cut past its end.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return {};
}

HttpRoute HttpTestServer::RouteFor(const RecordedHttpRequest& request) const {
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_handlers.find(request.path);
        // The handler is copied so that it can run after the lock is released, even if the test
        // replaces it meanwhile. A handler takes precedence over a route on the same path.
        if (found != m_handlers.end()) handler = found->second;
    }
    // Outside the lock: a handler may take its time or ask the server.
    if (handler) return handler(request);
    std::lock_guard lock(m_mutex);
    const auto found = m_routes.find(request.path);
    if (found != m_routes.end()) return found->second;
    // Reached only when the path has neither handler nor route, so a test can override group
    // answers. A missing or non-numeric value leaves its id at -1.
    if (request.path == "/group") {
        std::int64_t archive = -1;
        std::int64_t group = -1;
        const std::string a = QueryValue(request.target, "a");
        const std::string g = QueryValue(request.target, "g");
        std::from_chars(a.data(), a.data() + a.size(), archive);
        std::from_chars(g.data(), g.data() + g.size(), group);
        const auto entry = m_groups.find({archive, group});
        if (entry == m_groups.end()) return m_options.fallback;
        return HttpRoute::Text(entry->second, "application/octet-stream");
    }
    return m_options.fallback;
}

bool HttpTestServer::ReadRequest(HttpTestStream& stream, RecordedHttpRequest& request) {
    std::string received;
    char chunk[ReadChunkBytes];
    std::size_t headEnd = std::string::npos;
    // The search covers all bytes received so far, so a blank line split between two reads is
    // still found.
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
        if (received.size() > MaxHeadBytes) return false;
        const std::size_t read = stream.Read(chunk, sizeof chunk);
        if (read == 0) return false;
        received.append(chunk, read);
    }
    const std::string_view head = std::string_view(received).substr(0, headEnd);
    std::size_t lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    const std::size_t firstSpace = requestLine.find(' ');
    const std::size_t secondSpace = requestLine.rfind(' ');
    // With one space both searches find the same place, and the line is refused. GET /a?x=1
    // HTTP/1.1 gives target /a?x=1 and path /a.
    if (firstSpace == std::string_view::npos || secondSpace == firstSpace) return false;
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    request.version = requestLine.substr(secondSpace + 1);
    request.path = request.target.substr(0, request.target.find('?'));
    request.tls = stream.Tls();
    std::size_t contentLength = 0;
    bool expectContinue = false;
    // lineEnd marks the end of the line before the one to be read, and turns npos after the last
    // header. The head stops short of the blank line, so a request without headers skips the loop.
    while (lineEnd != std::string_view::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        // On the last line lineEnd is npos, so the count is huge and substr clips it to the end of
        // the head.
        const std::string_view line = head.substr(start, lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return false;
        const std::string_view name = Trim(line.substr(0, colon));
        const std::string_view value = Trim(line.substr(colon + 1));
        request.headers.emplace_back(name, value);
        if (EqualsIgnoreCase(name, "Content-Length")) {
            const auto parsed =
                std::from_chars(value.data(), value.data() + value.size(), contentLength);
            // The number must fill the whole value: 12x is refused, as are an empty value and one
            // too large for the type.
            if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() ||
                contentLength > MaxBodyBytes) {
                return false;
            }
        }
        if (EqualsIgnoreCase(name, "Expect") && EqualsIgnoreCase(value, "100-continue")) {
            expectContinue = true;
        }
    }
    // The reads above may have taken body bytes along with the head; they are kept as the start of
    // the body.
    request.body = received.substr(headEnd + 4);
    // A client that sent this header may hold its body back until the interim answer comes. None
    // is needed when the body has already arrived in full.
    if (expectContinue && request.body.size() < contentLength &&
        !stream.WriteAll("HTTP/1.1 100 Continue\r\n\r\n")) {
        return false;
    }
    while (request.body.size() < contentLength) {
        const std::size_t read =
            stream.Read(chunk, std::min(sizeof chunk, contentLength - request.body.size()));
        if (read == 0) return false;
        request.body.append(chunk, read);
    }
    // Bytes beyond the announced length are dropped, since the connection serves no second
    // request.
    if (request.body.size() > contentLength) request.body.resize(contentLength);
    // Recorded only once the body is complete, so waiting tests never see a partial request.
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
    m_requestArrived.notify_all();
    return true;
}

void HttpTestServer::Answer(HttpTestStream& stream, const RecordedHttpRequest& request) {
    const HttpRoute route = RouteFor(request);
    // The request was recorded before this point, so a test can still wait for one that is never
    // answered.
    if (route.silent) {
        stream.HoldUntilClosed();
        return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " +
                       (route.reason.empty() ? ReasonPhrase(route.status) : route.reason) + "\r\n";
    if (!route.contentType.empty()) head += "Content-Type: " + route.contentType + "\r\n";
    for (const auto& [name, value] : route.headers) head += name + ": " + value + "\r\n";
    // An empty body can't be repeated: the offset below would be a remainder by zero. Such a route
    // is sent as a plain empty body.
    const bool repeated = route.repeatedBodyBytes != 0 && !route.body.empty();
    const std::uint64_t total = repeated ? route.repeatedBodyBytes : route.body.size();
    if (route.chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    } else {
        head += "Content-Length: " + std::to_string(total) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    if (!stream.WriteAll(head)) return;

    // Only the sending is cut short by a stall. Content-Length above still announces the total, so
    // the client goes on waiting for the rest.
    const std::uint64_t limit =
        std::min<std::uint64_t>(total, route.stallAfterBytes.value_or(total));
    std::uint64_t piece =
        route.trickleBytes != 0 ? route.trickleBytes : std::max<std::uint64_t>(limit, 1);
    // Bounds the memory used however long the repeated body is; when chunked, it goes out as many
    // chunks instead of one.
    if (repeated) piece = std::min<std::uint64_t>(piece, RepeatedPieceBytes);
    std::uint64_t sent = 0;
    std::string bytes;
    while (sent < limit) {
        // The pause comes before each piece but the first. A false result ends the answer where it
        // stands.
        if (sent != 0 && route.trickleBytes != 0 && !stream.WaitQuiet(route.trickleInterval))
            return;
        const auto count = static_cast<std::size_t>(std::min(piece, limit - sent));
        if (repeated) {
            bytes.clear();
            // Each piece resumes where the last one stopped in the repeated text. With body abc,
            // sent 4 and count 4, it takes bc from offset 1, then ab from offset 0.
            for (std::uint64_t at = sent; bytes.size() < count;) {
                const std::size_t offset = static_cast<std::size_t>(at % route.body.size());
                const std::size_t take = std::min(route.body.size() - offset, count - bytes.size());
                bytes.append(route.body, offset, take);
                at += take;
            }
        } else {
            bytes.assign(route.body, static_cast<std::size_t>(sent), count);
        }
        // The size line is in hexadecimal. A piece holds at least one byte here, which matters
        // because a chunk of size zero would end the body.
        const std::string framed =
            route.chunked ? Hex(bytes.size()) + "\r\n" + bytes + "\r\n" : bytes;
        if (!stream.WriteAll(framed)) return;
        sent += count;
    }
    // A stall point at or past the total has no effect, and the answer ends normally. A stall at 0
    // sends the head alone.
    if (route.stallAfterBytes && *route.stallAfterBytes < total) {
        stream.HoldUntilClosed();
        return;
    }
    // The zero chunk tells the client the body is complete, so it is sent only after all pieces
    // have gone out.
    if (route.chunked) static_cast<void>(stream.WriteAll("0\r\n\r\n"));
}

}  // namespace mrth::test
