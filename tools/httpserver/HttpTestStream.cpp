/*
 * Carries one connection's bytes through recv and send or, given a TLS context, through an OpenSSL
 * session on the same socket. On a TLS stream Accept has to succeed before Read and WriteAll do
 * anything, while a plain one counts as accepted from construction. The waits poll the socket
 * together with the wake descriptor, so a stop ends them just as data from the peer does.
 */
#include "httpserver/HttpTestStream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace mrth::test {

HttpTestStream::HttpTestStream(int fd, ssl_ctx_st* tls, int wakeFd) : m_fd(fd), m_wakeFd(wakeFd) {
    if (tls != nullptr) {
        m_ssl = SSL_new(tls);
        if (m_ssl != nullptr) SSL_set_fd(m_ssl, fd);
    }
    m_accepted = tls == nullptr;
}

HttpTestStream::~HttpTestStream() {
    // SSL_set_fd attaches the socket without taking it over, so fd stays open for its owner.
    if (m_ssl != nullptr) SSL_free(m_ssl);
    // Errors of a failed handshake stay with this thread otherwise.
    ERR_clear_error();
}

bool HttpTestStream::Accept() {
    if (m_accepted) return true;
    // Without a session here SSL_new has failed, and the stream stays unusable instead of falling
    // back to plain text.
    if (m_ssl == nullptr) return false;
    m_accepted = SSL_accept(m_ssl) == 1;
    return m_accepted;
}

std::size_t HttpTestStream::Read(char* out, std::size_t size) {
    if (!m_accepted || size == 0) return 0;
    if (m_ssl != nullptr) {
        std::size_t read = 0;
        return SSL_read_ex(m_ssl, out, size, &read) == 1 ? read : 0;
    }
    for (;;) {
        const ssize_t read = recv(m_fd, out, size, 0);
        if (read >= 0) return static_cast<std::size_t>(read);
        if (errno != EINTR) return 0;
    }
}

bool HttpTestStream::WriteAll(std::string_view bytes) {
    if (!m_accepted) return false;
    while (!bytes.empty()) {
        std::size_t written = 0;
        if (m_ssl != nullptr) {
            if (SSL_write_ex(m_ssl, bytes.data(), bytes.size(), &written) != 1) return false;
        } else {
            // MSG_NOSIGNAL makes writing to a closed peer return an error, where SIGPIPE would end
            // the process.
            const ssize_t sent = send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            written = static_cast<std::size_t>(sent);
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool HttpTestStream::Quiet(int timeoutMilliseconds) {
    pollfd watched[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    for (;;) {
        const int ready = poll(watched, 2, timeoutMilliseconds);
        if (ready == 0) return true;
        if (ready < 0 && errno == EINTR) continue;
        return false;
    }
}

bool HttpTestStream::WaitQuiet(std::chrono::milliseconds duration) {
    return Quiet(static_cast<int>(duration.count()));
}

void HttpTestStream::HoldUntilClosed() {
    static_cast<void>(Quiet(-1));
}

void HttpTestStream::Close() {
    if (m_ssl != nullptr && m_accepted) SSL_shutdown(m_ssl);
}

}  // namespace mrth::test
