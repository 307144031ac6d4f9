#pragma once
// One connection's byte stream for the test server, plain or TLS, with waits
// that end early when the server stops or the peer goes away.

#include <chrono>
#include <cstddef>
#include <string_view>

struct ssl_st;
struct ssl_ctx_st;

namespace mrth::test {

class HttpTestStream {
public:
    // tls null: plain. The stream does not own fd; wakeFd becomes readable
    // when the server stops.
    HttpTestStream(int fd, ssl_ctx_st* tls, int wakeFd);
    ~HttpTestStream();
    HttpTestStream(const HttpTestStream&) = delete;
    HttpTestStream& operator=(const HttpTestStream&) = delete;

    // The TLS handshake (true at once for plain streams).
    [[nodiscard]] bool Accept();
    // Up to size bytes; 0 when the peer closed, on error or once stopped.
    std::size_t Read(char* out, std::size_t size);
    [[nodiscard]] bool WriteAll(std::string_view bytes);
    // Waits for duration: true when it passed with the server running and
    // nothing from the peer; false as soon as either changes.
    bool WaitQuiet(std::chrono::milliseconds duration);
    // Waits until the peer closes or sends anything, or the server stops.
    void HoldUntilClosed();
    // A TLS close_notify (nothing for plain streams).
    void Close();
    bool Tls() const { return m_ssl != nullptr; }

private:
    // poll on the socket and the wake pipe; true when the timeout passed.
    bool Quiet(int timeoutMilliseconds);

    const int m_fd;
    const int m_wakeFd;
    ssl_st* m_ssl = nullptr;
    bool m_accepted = false;
};

}  // namespace mrth::test
