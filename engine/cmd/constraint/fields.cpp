// The constraint parameters of several forms, read from the JSON value as given: CONSTRAINTINFER's
// value (a boolean, a number or a text), the lists of type names of AUTOCONSTRAIN and
// CONSTRAINTSETTINGS, and DELCONSTRAINT's constraint numbers.
#include <limits>

#include "doc/json.hpp"
#include "engine/cmd/constraint/fields.hpp"
#include "engine/cmd/constraint/refs.hpp"

namespace brivok_engine::cmd::constraints {

// Numbers are compared as doubles, so 1 and 1.0 both mean true, while 2 or 0.5 gives none instead
// of counting as true.
std::optional<bool> infer_value(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) {
        const double n = v.get<double>();
        if (n == 0.0) return false;
        if (n == 1.0) return true;
        return std::nullopt;
    }
    if (v.is_string()) return infer_text(v.get_ref<const std::string&>());
    return std::nullopt;
}

// A name that is not known is kept as written, so the caller still sees it; known_type_names()
// drops it. An empty array gives an empty list, not none.
std::optional<std::vector<std::string>> type_names(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& t : value) {
        if (!t.is_string()) continue;
        const auto& s = t.get_ref<const std::string&>();
        auto kind = kind_from_name(s);
        out.push_back(kind ? std::string(kind->name()) : s);
    }
    return out;
}

std::optional<std::vector<std::string>> known_type_names(const Json& value, std::size_t max) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const Json& t : value) {
        // Tested against the names kept, so entries passed over do not use up the limit. A
        // repeated name counts again.
        if (out.size() == max) break;
        if (!t.is_string()) continue;
        if (auto kind = kind_from_name(t.get_ref<const std::string&>())) out.emplace_back(kind->name());
    }
    return out;
}

std::optional<std::vector<std::uint32_t>> constraint_ids(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::uint32_t> ids;
    for (const Json& v : value) {
        // The type is tested before the value is read, so -1 and 3.0 are refused without a
        // conversion. 4294967295 is the largest number accepted. One bad entry refuses the whole
        // list, while an empty array gives an empty list.
        if (!v.is_number_unsigned() || v.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
        ids.push_back(static_cast<std::uint32_t>(v.get<std::uint64_t>()));
    }
    return ids;
}

}  // namespace brivok_engine::cmd::constraints
