// The rules every block command shares: block names, the self-reference test, non-zero scale
// answers and the list of named blocks.
#include <cmath>
#include <set>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/block/block.hpp"
#include "engine/cmd/block/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/names.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::blocks {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;

// Text that does not parse and text that parses to zero give the same message, so a caller cannot
// tell "abc" from "0.0". A negative value passes: "-0.5" gives -0.5.
std::expected<double, EngineError> nonzero(std::string_view text) {
    auto v = units::parse_distance(text);
    if (!v || *v == 0.0) return std::unexpected(kit::message(msg::kNonZero));
    return *v;
}

// The limit itself is allowed: 1e12 passes and 1e308, though finite, does not. The point form
// below needs both coordinates to pass.
bool within_reach(double v) { return std::isfinite(v) && std::abs(v) <= 1e12; }
bool within_reach(Vec2 p) { return within_reach(p.x) && within_reach(p.y); }

std::vector<std::string> block_names(const brivok_doc::Drawing& drawing) {
    std::vector<std::string> out;
    // Names come out in the order of the map's keys, but spelled as each block stores its own
    // name.
    for (const auto& [key, block] : drawing.blocks) {
        if (!block->anonymous) out.push_back(block->name);
    }
    return out;
}

std::optional<std::string> redefine_refusal(const brivok_doc::Drawing& drawing, std::string_view name) {
    // The message quotes the stored name, so asking for "plan" is refused as "PLAN". A name the
    // drawing lacks gives no refusal.
    if (auto block = drawing.block(name); block && block->xrefPath) return msg::xref_not_redefined(block->name);
    return std::nullopt;
}

std::optional<std::string> attributes_refusal(const brivok_doc::tables::Block& block) {
    // The name test also refuses a block that has no path of its own but whose name marks it as
    // belonging to an xref.
    if (block.xrefPath || brivok_doc::tables::xref_dependent(block.name)) return msg::xref_attributes_fixed(block.name);
    return std::nullopt;
}

// Case is ignored but the whole word must match: "DELETE" is accepted, "retian" gives nullopt.
std::optional<Keep> parse_keep(std::string_view text) {
    if (ascii::iequals(text, "convert")) return Keep::Convert;
    if (ascii::iequals(text, "retain")) return Keep::Retain;
    if (ascii::iequals(text, "delete")) return Keep::Delete;
    return std::nullopt;
}

}  // namespace brivok_engine::cmd::blocks
