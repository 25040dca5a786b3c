#include "mcp/remote.hpp"

#include <utility>

#include "base/utf8.hpp"
#include "doc/json.hpp"
#include "mcp/error.hpp"
#include "mcp/line_io.hpp"
#include "mcp/tcp.hpp"

namespace brivok_mcp {

namespace {

// The methods that only read: sent once more when their reply was lost.
constexpr std::string_view kReadOnly[] = {
    "ui.render", "ui.inspect", "ui.screenshot", "cmdline.state", "drawing.inspect", "document.inspect", "engine.commands",
};

bool read_only(std::string_view method) {
    for (auto m : kReadOnly) {
        if (m == method) return true;
    }
    return false;
}

// Members in the order the peer expects: id, method, params.
std::string request_line(std::uint64_t id, std::string_view method, const Json& params) {
    std::string line = "{\"id\":" + std::to_string(id) + ",\"method\":";
    brivok_base::json::append_string(line, method);
    line += ",\"params\":";
    line += brivok_doc::json::dump(params);
    line += '}';
    return line;
}

}  // namespace

struct Remote::Connection {
    static constexpr std::size_t kBuffer = 8192;

    Connection(tcp::Stream s, std::size_t cap) : stream(std::move(s)), lines(stream, cap, kBuffer) {}

    tcp::Stream stream;
    LineReader lines;
};

Remote::Remote(std::string address, RemoteOptions options) : address_(std::move(address)), options_(options) {}
Remote::~Remote() = default;
Remote::Remote(Remote&&) noexcept = default;
Remote& Remote::operator=(Remote&&) noexcept = default;

std::expected<Remote, std::string> Remote::connect(std::string address, RemoteOptions options) {
    Remote remote(std::move(address), options);
    if (auto r = remote.reconnect(); !r) return std::unexpected(std::move(r.error()));
    return remote;
}

std::string Remote::describe() const { return msg::connected_to(address_); }

bool Remote::connected() const { return conn_ != nullptr; }

void Remote::drop() { conn_.reset(); }

std::expected<void, std::string> Remote::reconnect() {
    drop();
    auto stream = tcp::Stream::connect(address_, options_.connect_timeout);
    if (!stream) return std::unexpected(std::move(stream.error()));
    stream->set_receive_timeout(options_.receive_timeout);
    conn_ = std::make_unique<Connection>(std::move(*stream), options_.max_reply);
    return {};
}

std::expected<std::string, Remote::RoundtripError> Remote::roundtrip(
    std::string_view request, std::optional<std::chrono::steady_clock::time_point> deadline) {
    // Anything waiting before the request goes out answers no request of ours: the peer closed
    // the idle connection (an application that restarted), or sent a line more than it was
    // asked for, which would land on this call. A fresh connection, before anything is sent.
    if (conn_ && (conn_->lines.buffered() || conn_->stream.readable())) drop();
    if (!conn_) {
        if (auto r = reconnect(); !r) return std::unexpected(RoundtripError{std::move(r.error()), false});
    }
    conn_->stream.set_deadline(deadline);
    // A deadline that passed: the call's own time-out text, whichever read or write it stopped.
    auto failed = [&](std::string text, bool sent) {
        drop();
        if (deadline && std::chrono::steady_clock::now() >= *deadline) text = msg::call_timed_out(options_.call_timeout);
        return std::unexpected(RoundtripError{std::move(text), sent});
    };
    // One buffer, so a request never goes out without its line feed; and any byte out counts as
    // sent, since a peer may take an unterminated last line as a line.
    std::string line(request);
    line.push_back('\n');
    if (auto w = conn_->stream.write_all(line); !w) return failed(std::move(w.error().text), w.error().written > 0);
    auto reply = conn_->lines.next();
    if (!reply) return failed(std::move(reply.error()), true);
    if (!*reply) {
        drop();
        return std::unexpected(RoundtripError{std::string(msg::kConnectionClosed), true});
    }
    if ((*reply)->too_long) {
        drop();
        return std::unexpected(RoundtripError{msg::reply_too_long(options_.max_reply), true});
    }
    std::string text = std::move((*reply)->text);
    if (!brivok_base::utf8::valid(text)) {
        drop();
        return std::unexpected(RoundtripError{std::string(msg::kNotUtf8), true});
    }
    if ((*reply)->ended) text.push_back('\n');
    return text;
}

std::expected<Json, std::string> Remote::call(std::string_view method, Json params) {
    const std::uint64_t id = next_id_++;
    const std::string request = request_line(id, method, params);
    const auto deadline = std::chrono::steady_clock::now() + options_.call_timeout;

    auto reply = roundtrip(request, deadline);
    if (!reply) {
        if (reply.error().sent && !read_only(method)) {
            return std::unexpected(msg::reply_lost(address_, reply.error().text, method));
        }
        // No second attempt once the deadline has passed; the next call connects afresh.
        if (std::chrono::steady_clock::now() >= deadline) return std::unexpected(msg::brivok_at(address_, reply.error().text));
        reply = roundtrip(request, deadline);  // same text, same id, on a new connection
        if (!reply) return std::unexpected(msg::brivok_at(address_, reply.error().text));
    }

    auto parsed = brivok_doc::json::parse(*reply);
    if (!parsed) return std::unexpected(msg::bad_reply(parsed.error()));
    const Json& value = *parsed;

    // Order alone matches replies; a reply that names another request shows the connection out
    // of step, and every later reply would land on the wrong call. Start afresh.
    if (value.is_object()) {
        if (auto it = value.find("id"); it != value.end() && it->is_number_unsigned() &&
                                        it->get<std::uint64_t>() != id) {
            drop();
            const std::string error = msg::reply_out_of_step(it->get<std::uint64_t>(), id);
            if (read_only(method)) return std::unexpected(msg::brivok_at(address_, error));
            return std::unexpected(msg::reply_lost(address_, error, method));
        }
    }

    if (value.is_object()) {
        auto ok = value.find("ok");
        if (ok != value.end() && ok->is_boolean() && ok->get<bool>()) {
            auto result = value.find("result");
            return result == value.end() ? Json(nullptr) : *result;
        }
    }
    std::string message(msg::kError);
    if (value.is_object()) {
        if (auto e = value.find("error"); e != value.end() && e->is_string()) message = e->get<std::string>();
        if (auto st = value.find("state"); st != value.end() && st->is_string()) {
            if (*st == "may-have-run") return std::unexpected(msg::may_have_run(message, method));
            if (*st == "not-run") return std::unexpected(msg::not_run(message, method));
        }
    }
    return std::unexpected(std::move(message));
}

}  // namespace brivok_mcp
