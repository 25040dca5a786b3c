// Region commands: union, subtraction and intersection of regions whose boundaries do not
// meet, and their mass properties.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/entity/region.hpp"
#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::inquiry::regions {

using brivok_doc::entity::HatchLoop;
using brivok_doc::entity::region::Region;

enum class Op : std::uint8_t { Union, Subtract, Intersect };

struct Found {
    Handle handle;
    Region region;
    std::optional<std::string> layout;  // none: model space
};

// The regions among the handles, in order (model space first, then the layouts); other handles
// are skipped, a handle given twice is listed twice.
std::vector<Found> regions(const brivok_doc::Drawing& drawing, const std::vector<Handle>& handles);

// The loops of a combined with b, or none when their boundaries cross, touch or come close.
// Fails with "These regions are too complex to combine." or "Too many loops.".
std::expected<std::optional<std::vector<HatchLoop>>, EngineError> combine(const Region& a, const Region& b, Op op);


}  // namespace brivok_engine::cmd::inquiry::regions
