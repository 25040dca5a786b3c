#include "mcp/error.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"
#include "engine/error.hpp"

namespace brivok_mcp::msg {

namespace quote = brivok_base::quote;

namespace {

// An address as the user gave it, shown on the terminal: its controls escaped, as long as a
// host name with its port may be.
std::string address_text(std::string_view address) { return quote::text(address, 300); }

}  // namespace

std::string parse_error(std::string_view description) { return fmt::format("parse error: {}", description); }

std::string line_too_long(std::size_t cap) { return fmt::format("line longer than {} bytes", cap); }

std::string batch_too_large(std::size_t n, std::size_t cap) {
    return fmt::format("batch of {} messages is too large (at most {})", n, cap);
}

std::string reply_too_large(std::size_t size, std::size_t cap) {
    return fmt::format("the reply would be {} bytes, more than the {} a reply may hold; ask for less", size, cap);
}

std::string method_not_found(std::string_view name) { return fmt::format("method `{}` not found", quote::text(name)); }

std::string unknown_resource(std::string_view uri) { return fmt::format("unknown resource `{}`", quote::text(uri)); }

std::string unknown_tool(std::string_view name) { return fmt::format("unknown tool `{}`", quote::text(name)); }

std::string arguments_not_object(std::string_view tool) {
    return fmt::format("`arguments` of `{}` must be an object", quote::text(tool));
}

std::string needs(std::string_view tool, std::string_view member) {
    return fmt::format("`{}` needs `{}`", quote::text(tool), member);
}

std::string must_match(std::string_view member, std::string_view tool, std::string_view schema) {
    return fmt::format("`{}` of `{}` must match {}", member, quote::text(tool), schema);
}

std::string file_error(std::string_view path, std::string_view reason) { return brivok_engine::msg::path_error(path, reason); }

std::string unknown_method(std::string_view name) { return fmt::format("unknown method `{}`", quote::text(name)); }

std::string connected_to(std::string_view address) { return fmt::format("connected to Brivok at {}", address_text(address)); }

std::string cannot_resolve(std::string_view address) { return fmt::format("cannot resolve {}", address_text(address)); }

std::string reply_too_long(std::size_t cap) { return fmt::format("reply longer than {} bytes", cap); }

std::string call_timed_out(std::chrono::milliseconds timeout) {
    return fmt::format("no reply within {} seconds", static_cast<double>(timeout.count()) / 1000.0);
}

std::string reply_out_of_step(std::uint64_t got, std::uint64_t sent) {
    return fmt::format("reply for request {} arrived for request {}", got, sent);
}

std::string brivok_at(std::string_view address, std::string_view error) {
    return fmt::format("Brivok at {}: {}", address_text(address), error);
}

std::string reply_lost(std::string_view address, std::string_view error, std::string_view method) {
    return fmt::format(
        "Brivok at {}: {}; the reply was lost, so `{}` may or may not have been applied. Inspect the drawing first",
        address_text(address), error, method);
}

std::string bad_reply(std::string_view description) { return fmt::format("bad reply: {}", description); }

std::string may_have_run(std::string_view message, std::string_view method) {
    return fmt::format("{}: `{}` may or may not have been applied. Inspect the drawing first", message, method);
}

std::string not_run(std::string_view message, std::string_view method) {
    return fmt::format("{}: Brivok did not start `{}` and won't; it is safe to send again", message, method);
}

std::string unknown_argument(std::string_view arg, std::string_view usage) {
    return fmt::format("mcp: unknown argument {}\n{}", quote::text(arg), usage);
}

std::string connect_needs_value() {
    return "--connect needs HOST:PORT (the app's --control port, e.g. 127.0.0.1:7979)";
}

std::string bad_timeout(std::string_view variable, std::string_view value) {
    return fmt::format("{} must be a number of seconds above 0, not `{}`", variable, quote::text(value));
}

std::string cannot_connect(std::string_view address, std::string_view error) {
    return fmt::format("brivok-cli: cannot connect to {}: {}", address_text(address), error);
}

}  // namespace brivok_mcp::msg
