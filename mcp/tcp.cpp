#include "mcp/tcp.hpp"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "mcp/error.hpp"

namespace brivok_mcp::tcp {

namespace {

std::string system_text(int error) { return std::strerror(error); }

struct HostPort {
    std::string host;
    std::string port;
};

// "host:port" or "[v6]:port"; the port must be a decimal number up to 65535.
std::expected<HostPort, std::string> split(std::string_view address) {
    const auto colon = address.rfind(':');
    if (colon == std::string_view::npos) return std::unexpected(std::string(msg::kInvalidAddress));
    std::string_view host = address.substr(0, colon);
    const std::string_view port = address.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        return std::unexpected(std::string(msg::kInvalidAddress));  // a bare IPv6 address is ambiguous
    }
    if (host.empty() || port.empty() || port.size() > 5) return std::unexpected(std::string(msg::kInvalidAddress));
    unsigned value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return std::unexpected(std::string(msg::kInvalidAddress));
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return std::unexpected(std::string(msg::kInvalidAddress));
    return HostPort{std::string(host), std::string(port)};
}

// One attempt: 0 and the connected socket, or the errno of the failure.
int connect_one(const addrinfo& ai, std::chrono::milliseconds timeout, int& out) {
    int fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai.ai_protocol);
    if (fd < 0) return errno;
    int err = 0;
    if (::connect(fd, ai.ai_addr, ai.ai_addrlen) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            const auto deadline = std::chrono::steady_clock::now() + timeout;
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    err = ETIMEDOUT;
                    break;
                }
                const int n = ::poll(&p, 1, static_cast<int>(left.count()));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    err = errno;
                    break;
                }
                if (n == 0) {
                    err = ETIMEDOUT;
                    break;
                }
                socklen_t len = sizeof err;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
                break;
            }
        }
    }
    // The socket stays non-blocking: reads and writes wait in `Stream::wait`, where the receive
    // time-out and the deadline bound them.
    if (err != 0) {
        ::close(fd);
        return err;
    }
    out = fd;
    return 0;
}

}  // namespace

std::expected<Stream, std::string> Stream::connect(std::string_view address, std::chrono::milliseconds timeout) {
    auto hp = split(address);
    if (!hp) return std::unexpected(std::move(hp.error()));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    if (int rc = ::getaddrinfo(hp->host.c_str(), hp->port.c_str(), &hints, &list); rc != 0) {
        return std::unexpected(std::string(rc == EAI_SYSTEM ? system_text(errno) : ::gai_strerror(rc)));
    }
    std::string last;
    bool tried = false;
    int fd = -1;
    for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
        tried = true;
        if (int err = connect_one(*ai, timeout, fd); err != 0) {
            last = system_text(err);
            continue;
        }
        break;
    }
    ::freeaddrinfo(list);
    if (fd < 0) return std::unexpected(tried ? last : msg::cannot_resolve(address));
    // Requests are single small lines answered at once: no coalescing delay.
    const int one = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return Stream(fd);
}

Stream::Stream(Stream&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), receive_timeout_(other.receive_timeout_), deadline_(other.deadline_) {}

Stream& Stream::operator=(Stream&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        receive_timeout_ = other.receive_timeout_;
        deadline_ = other.deadline_;
    }
    return *this;
}

Stream::~Stream() {
    if (fd_ >= 0) ::close(fd_);
}

void Stream::set_receive_timeout(std::chrono::milliseconds timeout) { receive_timeout_ = timeout; }

int Stream::wait(short events, bool receiving) {
    using std::chrono::milliseconds;
    pollfd p{fd_, events, 0};
    for (;;) {
        // The socket is non-blocking: every wait goes through here, bounded by the receive
        // time-out (reads only) and by the deadline.
        long long wait_ms = receiving && receive_timeout_.count() >= 0 ? receive_timeout_.count() : -1;
        bool by_deadline = false;
        if (deadline_) {
            const auto left = std::chrono::ceil<milliseconds>(*deadline_ - std::chrono::steady_clock::now()).count();
            if (left <= 0) return ETIMEDOUT;
            if (wait_ms < 0 || left < wait_ms) {
                wait_ms = left;
                by_deadline = true;
            }
        }
        const int n = ::poll(&p, 1, wait_ms < 0 ? -1 : static_cast<int>(std::min<long long>(wait_ms, 1 << 30)));
        if (n > 0) return 0;
        if (n == 0) {
            if (by_deadline) continue;  // checked again at the top
            return ETIMEDOUT;
        }
        if (errno != EINTR) return errno;
    }
}

std::expected<std::size_t, std::string> Stream::read(std::span<char> buffer) {
    for (;;) {
        if (int err = wait(POLLIN, true); err != 0) return std::unexpected(system_text(err));
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return std::unexpected(system_text(errno));
    }
}

bool Stream::readable() const {
    pollfd p{fd_, POLLIN, 0};
    int n;
    do {
        n = ::poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

std::expected<void, Stream::WriteError> Stream::write_all(std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        if (int err = wait(POLLOUT, false); err != 0) return std::unexpected(WriteError{system_text(err), written});
        // MSG_NOSIGNAL: a peer that went away is an error here, not a signal for the process.
        const ssize_t n = ::send(fd_, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return std::unexpected(WriteError{system_text(errno), written});
        }
        written += static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace brivok_mcp::tcp
