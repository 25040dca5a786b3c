// Editing hatches that are already drawn: their pattern, scale, angle, island style and origin,
// their link to the objects that bound them, closed polylines along their loops, and splitting a
// hatch whose loops enclose several separate areas into one hatch per area.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <vector>

#include "doc/entity/hatch.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/cmd/kit/value_forms.hpp"
#include "engine/command.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::hatch::edit {

using brivok_doc::entity::HatchLoop;
using brivok_geom::Vec2;

// Caps of one call: target hatches, `boundary` handles, and loop searches when linking (each
// search may measure a whole space).
inline constexpr std::size_t kMaxTargets = 10'000;
inline constexpr std::size_t kMaxBoundary = 10'000;
inline constexpr std::size_t kSearchBudget = 2000;
// A hatch with more loops than this is not split (its nesting costs loops² × outline size).
inline constexpr std::size_t kMaxSeparateLoops = 2000;

// The handles, in order, whose entity (model space, then the layouts) is a hatch; the first
// `limit` of them.
std::vector<Handle> hatches(const brivok_doc::Drawing& drawing, std::span<const Handle> handles,
                            std::size_t limit = kMaxTargets);

// The loop as a closed outline, its arcs cut with a chord tolerance relative to the loop's size.
std::vector<Vec2> outline(const HatchLoop& loop);
// The loops grouped into areas: each piece is one loop at even nesting depth (outer set), then
// the loops at odd depth inside it (outer cleared), in the order the pieces start. Every loop
// goes to exactly one piece.
std::vector<std::vector<HatchLoop>> areas(std::span<const HatchLoop> loops);
// Splits the hatch into one hatch per area: it keeps the first, the others are added behind
// everything in its space; their handles, none when there is nothing to split.
std::expected<std::vector<Handle>, EngineError> separate(Session& session, Handle hatch);

// One HATCHEDIT call as given, each value checked by `hatchedit_apply` before anything changes.
struct EditAsk {
    std::optional<std::string> style{};       // "normal", "outer", "ignore" (or n/o/i, 0/1/2)
    std::optional<Vec2> origin{};
    std::optional<std::string> origin_mode{};  // a word `parse_origin_mode` reads
    std::optional<kit::SwitchOrText> recreate{};
    std::optional<std::string> pattern{};
    std::optional<std::vector<Handle>> boundary{};
    std::optional<bool> associate{};
    std::optional<double> scale{};  // a value of 0 or less keeps the hatch's own
    std::optional<double> angle{};  // degrees
    std::optional<bool> associative{};
    bool separate = false;
};

// What one edit did: the hatches edited, the objects made (recreated boundaries, split pieces)
// and the messages echoed.
struct EditDone {
    std::size_t changed = 0;
    std::vector<Handle> made;
    std::vector<std::string> messages;
};

// The hatches of `wanted` to edit (those on locked layers passed over); refused when none.
std::expected<std::vector<Handle>, EngineError> edit_targets(const Session& session, std::span<const Handle> wanted);
// HATCHEDIT on the hatches of `wanted`: every check first, then each edited in turn.
std::expected<EditDone, EngineError> hatchedit_apply(Session& session, std::span<const Handle> wanted,
                                                     const EditAsk& ask);
// The typed HATCHEDIT (machine.cpp).
MachineResult hatchedit_machine(Session& session);

}  // namespace brivok_engine::cmd::hatch::edit
