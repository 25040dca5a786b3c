// The group parameters that take several forms, read from the JSON value as given: a handle
// array under its own key (GROUPEDIT's add and remove, refused in this family's own words), the
// group names of UNGROUP (a text of comma-separated names or an array of names) and the value
// of PICKSTYLE (a number or its decimal text). The commands' files need no JSON header.
#include <algorithm>

#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "doc/json.hpp"
#include "engine/cmd/groups/groups.hpp"
#include "engine/cmd/groups/msg.hpp"
#include "engine/cmd/groups/pick.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"

namespace brivok_engine::cmd::groups {

namespace {

constexpr std::string_view kFieldsGroupEdit = "groupedit";
constexpr std::string_view kFieldsUngroup = "ungroup";
constexpr std::size_t kMaxNames = 100'000;

}  // namespace

std::expected<std::vector<Handle>, EngineError> handles_in(const Json* value, std::string_view key) {
    std::vector<Handle> out;
    if (value == nullptr || value->is_null()) return out;
    if (!value->is_array()) {
        return std::unexpected(bad(kFieldsGroupEdit, msg::not_a_handle_array(key, value->dump())));
    }
    const std::size_t n = std::min(value->size(), kMaxHandles);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Json& v = (*value)[i];
        std::optional<Handle> h;
        if (v.is_string()) {
            h = Handle::parse_hex(v.get_ref<const std::string&>());
        } else if (v.is_number_unsigned()) {
            h = Handle(v.get<std::uint64_t>());
        } else if (v.is_number_integer() && v.get<std::int64_t>() >= 0) {
            h = Handle(static_cast<std::uint64_t>(v.get<std::int64_t>()));
        }
        if (!h) return std::unexpected(bad(kFieldsGroupEdit, msg::not_a_handle(key, v.dump())));
        out.push_back(*h);
    }
    return unique_handles(std::move(out));
}

std::expected<std::vector<Handle>, EngineError> handles_at(const Json& params, std::string_view key) {
    if (!params.is_object()) return std::vector<Handle>();
    const auto it = params.find(key);
    return handles_in(it == params.end() ? nullptr : &*it, key);
}

std::expected<std::vector<std::string>, EngineError> group_names(const Json& value) {
    std::vector<std::string> names;
    if (value.is_array()) {
        const std::size_t n = std::min(value.size(), kMaxNames);
        for (std::size_t i = 0; i < n; ++i) {
            const Json& v = value[i];
            if (!v.is_string()) return std::unexpected(bad(kFieldsUngroup, msg::kNamesHeld));
            names.emplace_back(brivok_base::unicode::trim(v.get_ref<const std::string&>()));
        }
        return names;
    }
    if (!value.is_string()) return std::unexpected(bad(kFieldsUngroup, msg::not_names(value.dump())));
    std::string_view rest = value.get_ref<const std::string&>();
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view piece = brivok_base::unicode::trim(rest.substr(0, comma));
        if (!piece.empty()) names.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return names;
}

}  // namespace brivok_engine::cmd::groups

namespace brivok_engine::cmd::groups::pick {

std::optional<std::uint8_t> style_value(const Json& v) {
    if (v.is_string()) return style_text(v.get_ref<const std::string&>());
    std::uint64_t n = 0;
    if (v.is_number_unsigned()) {
        n = v.get<std::uint64_t>();
    } else if (v.is_number_integer()) {
        if (v.get<std::int64_t>() < 0) return std::nullopt;
        n = static_cast<std::uint64_t>(v.get<std::int64_t>());
    } else {
        return std::nullopt;
    }
    if (n > 3) return std::nullopt;
    return static_cast<std::uint8_t>(n);
}

}  // namespace brivok_engine::cmd::groups::pick
