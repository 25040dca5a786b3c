// The thin layer over the system's sockets that the remote back end needs: name resolution of
// "HOST:PORT", a TCP client connection with a connect time-out, a receive time-out, a deadline
// for reads and writes, and whole writes that report how much went out before a failure. Errors
// are the system's own texts.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "mcp/line_io.hpp"

namespace brivok_mcp::tcp {

// A connected TCP stream; closed when destroyed.
class Stream final : public Reader {
public:
    // Resolves "HOST:PORT" (a host name, an IPv4 address, or an IPv6 address in brackets) and
    // tries each address in the resolver's order, each for at most `timeout`. Fails with the
    // resolver's text, "cannot resolve {address}" when it gives no address, or the last
    // attempt's error. The stream has TCP_NODELAY set.
    static std::expected<Stream, std::string> connect(std::string_view address, std::chrono::milliseconds timeout);

    Stream(Stream&& other) noexcept;
    Stream& operator=(Stream&& other) noexcept;
    ~Stream() override;

    // A read that waits longer than this fails with the time-out's text.
    void set_receive_timeout(std::chrono::milliseconds timeout);
    // Reads and writes fail with the time-out's text once this point has passed, however
    // steadily bytes trickle in or out; none: no deadline.
    void set_deadline(std::optional<std::chrono::steady_clock::time_point> deadline) { deadline_ = deadline; }

    // Blocks for at least one byte; 0 when the peer closed the connection.
    std::expected<std::size_t, std::string> read(std::span<char> buffer) override;
    // Whether bytes, the peer's end of the connection or an error wait to be read now.
    bool readable() const;

    struct WriteError {
        std::string text;
        std::size_t written = 0;  // bytes that went out before the failure
    };
    // All of the bytes (partial writes continued, interrupted ones retried).
    std::expected<void, WriteError> write_all(std::string_view bytes);

private:
    explicit Stream(int fd) : fd_(fd) {}
    // Waits until the socket is ready for `events`: 0, or the errno of a failure (ETIMEDOUT for
    // the receive time-out and the deadline).
    int wait(short events, bool receiving);

    int fd_ = -1;
    std::chrono::milliseconds receive_timeout_{-1};  // negative: none
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

}  // namespace brivok_mcp::tcp
