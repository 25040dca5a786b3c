// Block counting: which part of a drawing a count covers, the tally of block references with
// nested references multiplied out, and the like-objects search. COUNT, COUNTLIST and
// COUNTTABLE share it.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc {
struct Drawing;
struct Space;
namespace entity {
struct Entity;
}
}  // namespace brivok_doc

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::inquiry::count {

// Model space or one layout (by its own name), every space, or exactly the given objects.
struct Scope {
    struct All {};
    std::variant<std::optional<std::string>, All, std::vector<Handle>> what;  // none: model space

    // "handles"/"handle" first, then "space" (current, model, all or a layout name, ASCII case
    // ignored); without either, every space when `default_all`, else the current space.
    static std::expected<Scope, EngineError> parse(const Session& session, const kit::Params& p, std::string_view id,
                                                   bool default_all);
    // The same from values already read: the objects, else the space's trimmed text.
    static std::expected<Scope, EngineError> of(const Session& session, const std::optional<std::vector<Handle>>& handles,
                                                const std::optional<std::string>& space, std::string_view id,
                                                bool default_all);
    // "model space", "layout {}", "all spaces" or "the selection".
    std::string label() const;
};

struct Scoped {
    std::string space;  // "Model" or the layout's name
    const brivok_doc::entity::Entity* entity = nullptr;
};
std::vector<Scoped> objects(const Scope& scope, const brivok_doc::Drawing& drawing);

using Counts = std::map<std::string, std::uint64_t>;

struct Tally {
    std::vector<Handle> handles;  // top-level references that are or hold the requested block
    Counts blocks;                // every counted reference, top-level and nested
    Counts nested;                // the nested part of `blocks`
    std::map<std::string, Counts> spaces;
    // Set when the visit budget or the depth limit cut the expansion, or a block holds itself.
    bool truncated = false;
};

inline constexpr std::size_t kMaxHandles = 100'000;
inline constexpr std::uint64_t kVisitBudget = 5'000'000;
inline constexpr int kMaxDepth = 15;

Tally tally(const brivok_doc::Drawing& drawing, const Scope& scope, bool nested, std::optional<std::string_view> name);

// A stable text for the kind moved so that its first grip point is at the origin, numbers
// rounded to six decimals (its JSON form, count/values.cpp); none for a kind without grip points.
std::optional<std::string> shape_key(const brivok_doc::entity::Entity& entity);

// ---- the values of several forms (count/values.cpp, which alone reads them as JSON) ----
// "space": a text, trimmed; none when absent. Anything else is refused with "`space` must be
// current, model, all or a layout name, got {value}".
std::expected<std::optional<std::string>, EngineError> space_value(const kit::Params& p);
// "object": a hexadecimal text or a whole number of 0 or more; none when absent. Anything else is
// refused with "`object`: {value} is not an object handle".
std::expected<std::optional<Handle>, EngineError> object_value(const kit::Params& p);

}  // namespace brivok_engine::cmd::inquiry::count
