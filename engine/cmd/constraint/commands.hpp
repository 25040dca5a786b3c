// The run functions and machine factories of the constraint commands, and the after-command
// hook with the module's registration.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "doc/constraint.hpp"
#include "doc/drawing_fwd.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/command.hpp"
#include "engine/hooks.hpp"

namespace brivok_engine::cmd::constraints {

using brivok_doc::constraint::ConstraintKind;

// The row fields the constraint commands share.
inline constexpr kit::Defaults kRowDefaults{.enabled = &has_doc, .undo = true};

// The dimension types of the dimensional constraint commands.
enum class DcType : std::uint8_t { Linear, Aligned, Horizontal, Vertical, Angular, Radius, Diameter };

// The type a name gives: trimmed, leading lower-case "dc" prefixes removed, ASCII case ignored;
// "distance", "angle" and "radial" are accepted too.
std::optional<DcType> dc_from_name(std::string_view text);
// The constraint kind of a type on these references; linear picks the larger of the horizontal
// and the vertical extent.
ConstraintKind dc_kind(const brivok_doc::Drawing& drawing, DcType type,
                       std::span<const brivok_doc::constraint::GeomRef> refs);

// The machine of DIMCONSTRAINT (no type: it asks) and of the fixed-type commands.
MachineResult dc_machine(Session& session, std::optional<DcType> type);

// The displays the bar commands switch (constraint bars, dynamic dimensions).
enum class Display : std::uint8_t { Bars, Dims };

// Whether the drawing infers constraints while drawing (the CONSTRAINTINFER setting).
bool infers(const brivok_doc::Drawing& drawing);

// Keeps the active drawing's constraints satisfied after a command (see hook.cpp); fails, refusing
// the command, when the edit leaves them no solution.
std::expected<void, EngineError> after_command(Session& session, const hooks::DrawingPtr& before, bool ran);
// Infers constraints for the objects a command placed (the first step of the hook).
void infer_after(Session& session, const hooks::DrawingPtr& before);

}  // namespace brivok_engine::cmd::constraints
