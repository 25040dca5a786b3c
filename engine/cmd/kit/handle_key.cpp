/*
 * Reads object handles kept under a named key, either one or a list, and leaves the reading of
 * each JSON value to curves::handle_value. The result has two layers: the outer one holds a
 * refusal, the inner one is empty when nothing was given.
 */
#include "engine/cmd/kit/handle_key.hpp"

#include "doc/json.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/params.hpp"

namespace brivok_engine::cmd::kit {

std::expected<std::optional<Handle>, EngineError> opt_handle_at(const Params& p, std::string_view key,
                                                                std::string_view refusal) {
    // Read as the schema declares the key, optional or required.
    bool required = false;
    // Only a Value entry that is not optional makes the key required; a key the schema lacks is
    // read as optional.
    for (const Param& e : p.schema()) required = required || (e.key == key && e.shape == Shape::Value && !e.optional);
    auto v = required ? p.required_value(key) : p.opt_value(key);
    if (!v) return std::unexpected(std::move(v.error()));
    if (*v == nullptr) return std::optional<Handle>();
    auto h = curves::handle_value(**v);
    if (!h) return std::unexpected(p.bad(refusal));
    return h;
}

// An empty array gives a present but empty vector, so a caller can tell [] from a missing key. One
// bad element refuses the whole list.
std::expected<std::optional<std::vector<Handle>>, EngineError> opt_handle_list_at(const Params& p,
                                                                                  std::string_view key) {
    auto v = p.opt_value(key);
    if (!v) return std::unexpected(std::move(v.error()));
    if (*v == nullptr) return std::optional<std::vector<Handle>>();
    const Json& list = **v;
    const auto shown = [](const Json& j) { return brivok_doc::json::dump(j); };
    if (!list.is_array()) {
        return std::unexpected(EngineError::message(brivok_engine::msg::handles_not_array(key, shown(list))));
    }
    std::vector<Handle> out;
    out.reserve(list.size());
    for (const Json& e : list) {
        auto h = curves::handle_value(e);
        if (!h) return std::unexpected(EngineError::message(brivok_engine::msg::not_a_handle(key, shown(e))));
        out.push_back(*h);
    }
    return std::optional<std::vector<Handle>>(unique_handles(std::move(out)));
}

}  // namespace brivok_engine::cmd::kit
