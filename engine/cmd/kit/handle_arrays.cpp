/*
 * Turns a JSON array into distinct handles, refusing the whole list at the first element that
 * gives none.
 */
#include "engine/cmd/kit/handle_arrays.hpp"

#include <optional>

#include "base/quote.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/params.hpp"

namespace brivok_engine::cmd::kit {

std::expected<std::vector<Handle>, EngineError> listed_handles(const Params& p, std::string_view key) {
    auto given = p.given_value(key);
    if (!given) return std::unexpected(given.error());
    const Json& v = **given;
    if (!v.is_array()) return std::unexpected(p.refuse(key));
    std::vector<Handle> out;
    out.reserve(v.size());
    for (const Json& e : v) {
        std::optional<Handle> h;
        if (e.is_string()) {
            h = Handle::parse_hex(e.get_ref<const std::string&>());
        } else if (e.is_number_unsigned()) {
            // A whole number may be held unsigned or signed, so both are tried; -1 passes neither
            // test and is refused, as 2.5 is.
            h = Handle(e.get<std::uint64_t>());
        } else if (e.is_number_integer() && e.get<std::int64_t>() >= 0) {
            h = Handle(static_cast<std::uint64_t>(e.get<std::int64_t>()));
        }
        if (!h) {
            const std::string shown = brivok_base::quote::text(brivok_doc::json::dump(e));
            return std::unexpected(p.bad(msg::not_a_listed_handle(key, shown)));
        }
        out.push_back(*h);
    }
    // Repeats are dropped by handle, not by spelling: "1F" and 31 name one object and give one
    // entry.
    return cmd::unique_handles(std::move(out));
}

}  // namespace brivok_engine::cmd::kit
