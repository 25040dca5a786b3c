// Remote: the back end that forwards every method call to a running desktop application's
// control port, one compact JSON request per line, answered by one JSON line:
//
//   -> {"id":7,"method":"cmdline.state","params":{}}
//   <- {"ok":true,"result":{...}}   or   {"ok":false,"error":"...","state":"not-run"|"may-have-run"}
//
// Replies are matched to requests by order on the connection. The connection is opened by
// `connect`, dropped on any read or write failure, and reopened by the next call, also when the
// peer closed it or sent more than was asked while it was idle. A call is sent a second time
// only when it never went out, or when its reply was lost and the method only reads; a method
// that may change the drawing is never sent twice, and the error says that it may or may not
// have been applied. A whole call, both attempts included, ends at its deadline:
// a peer that answers a byte at a time cannot hold it longer.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "mcp/backend.hpp"

namespace brivok_mcp {

struct RemoteOptions {
    std::chrono::milliseconds connect_timeout{800};    // per resolved address
    std::chrono::milliseconds receive_timeout{90000};  // per read without data
    // The longest one call may take, both attempts included: longer than one read's time-out,
    // so a reply that is merely slow to start still arrives.
    std::chrono::milliseconds call_timeout{120000};
    // The longest reply line: room for the base64 PNG of the largest render.
    std::size_t max_reply = std::size_t{256} << 20;
};

class Remote final : public Backend {
public:
    // Connects at once; fails with the connection's error text.
    static std::expected<Remote, std::string> connect(std::string address, RemoteOptions options = {});

    ~Remote() override;
    Remote(Remote&&) noexcept;
    Remote& operator=(Remote&&) noexcept;

    // (Re)opens the connection: the resolver's text, "cannot resolve {}", or the last attempt's
    // error on failure.
    std::expected<void, std::string> reconnect();

    struct RoundtripError {
        std::string text;
        bool sent = false;  // the request may have reached the peer
    };
    // One request line out (the line feed is added), one reply line back (with its line feed),
    // within the deadline when one is given.
    std::expected<std::string, RoundtripError> roundtrip(
        std::string_view request, std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

    std::expected<Json, std::string> call(std::string_view method, Json params) override;
    bool has_ui() const override { return true; }
    std::string describe() const override;

    const std::string& address() const { return address_; }
    bool connected() const;
    // The id the next call will use (starts at 1, never reset).
    std::uint64_t next_id() const { return next_id_; }

private:
    struct Connection;
    Remote(std::string address, RemoteOptions options);
    void drop();

    std::string address_;
    RemoteOptions options_;
    std::unique_ptr<Connection> conn_;
    std::uint64_t next_id_ = 1;
    std::uint64_t sending_id_ = 0;  // the id of the request in flight, to check the reply's
};

}  // namespace brivok_mcp
