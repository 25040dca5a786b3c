// What every command that places a dimension shares: the new dimension record with the current
// style and the DIM* variables that differ from it, its addition (bound to the geometry under its
// points when DIMASSOC allows it, and remembered as the session's last dimension), the text and
// text-angle sub-prompts of the placement machines, and the look-ups of what the user pointed at.
//
// Nothing here records undo, runs the after-command hooks or checks coordinates: the session
// does that for every command of the dimension rows.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/dim_style.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "engine/json_fwd.hpp"
#include "geom/curve.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {
struct DimKind;
struct Dimension;
}  // namespace brivok_doc::entity
namespace brivok_doc::tables {
struct DimStyle;
}

namespace brivok_engine::cmd::annotate {

using brivok_geom::Vec2;

// The row fields the dimension commands share.
inline constexpr kit::Defaults kRowDefaults{.enabled = &has_doc, .undo = true};

// The name of the current dimension style: DIMSTYLE when it holds text, else "Standard".
std::string style(const Session& session);
// Whether new dimensions are bound to geometry: false without a document; true unless DIMASSOC
// reads as the integer 0 (a missing or unreadable value counts as on).
bool assoc_enabled(const Session& session);

// A new dimension (nothing added): the kind and definition points as given (z 0), the text, the
// current style and the DIM* overrides of the active drawing; the text at its automatic place.
brivok_doc::entity::EntityKind dim(const Session& session, const brivok_doc::entity::DimKind& kind, Vec2 defpt,
                                   Vec2 p13, Vec2 p14, Vec2 p15, Vec2 p16, std::string text);
// Adds a dimension to the space where commands act, or beside `source`, the object it measures,
// when that lies in another space. One without associations is bound first (to the objects of
// that space) when `assoc_enabled`; one that comes with associations keeps them. Its text point
// is settled first (`kit::settle_dim_text`). On success the
// new handle becomes the last dimension.
std::expected<Handle, EngineError> add_dim(Session& session, brivok_doc::entity::EntityKind kind,
                                           std::optional<Handle> source = std::nullopt);

// `add_dim` with the answer of the typed commands: {"handle": hex}.
std::expected<kit::Answer, EngineError> added_dim(Session& session, brivok_doc::entity::EntityKind kind,
                                                  std::optional<Handle> source = std::nullopt);

// The last step of a placement machine: `add_dim`, then the machine is done.
StepResult finish(Session& session, brivok_doc::entity::EntityKind kind);

// The dimension the last placement added, if any (for continued and baseline dimensions): kept
// with the active drawing, so undo and redo take it back and forth with the dimensions.
std::optional<Handle> last_dim(const Session& session);
void set_last_dim(Session& session, std::optional<Handle> handle);

// The handles, in order and with repeats, that name a dimension of the active drawing (model
// space or a layout); empty without a document. The dimension edits take them so: with
// `editable`, dimensions on locked layers are passed over (kit/locks.hpp).
std::vector<Handle> dims_of(const Session& session, const std::vector<Handle>& handles, bool editable = true);
// The style a dimension is drawn with (engine/cmd/kit/dim_style.hpp).
using kit::effective_style;
// The dimension the next continued (or baseline) dimension follows from, with its handle: the
// last dimension when it is a linear or aligned dimension of the active drawing in the space
// where commands act.
std::optional<brivok_doc::entity::Dimension> chain_base(const Session& session);
// The next dimension of a chain from the base and the picked second extension line origin
// (nothing added).
brivok_doc::entity::Dimension chained(const Session& session, const brivok_doc::entity::Dimension& base, Vec2 p,
                                      bool baseline);

// The entity of the space where commands act nearest the point within the pick aperture.
std::optional<Handle> pick_at(const Session& session, Vec2 p);
// A circle's or an arc's centre and radius as stored.
std::optional<std::pair<Vec2, double>> circle_of(const Session& session, Handle handle);
// The measured piece of a line, an arc (counter-clockwise, angles in [0, 2π)) or the segment of
// a lightweight polyline nearest the point (the earlier one on a tie).
std::optional<brivok_geom::Segment> segment_at(const Session& session, Handle handle, Vec2 p);
// The two points a linear dimension of one object measures: a circle's horizontal diameter, a
// polyline's segment nearest the point it was picked at, else the ends of the object's first line
// or arc piece.
std::optional<std::pair<Vec2, Vec2>> object_extent(const Session& session, Handle handle,
                                                   std::optional<Vec2> picked = std::nullopt);

// The angle between two lines for a location (nothing added): the vertex where their lines meet
// and on each line the end on the location's side (its far end when the line stops short of the
// vertex), bound to both lines when DIMASSOC allows it. None without a document, for handles that
// name no lines, or for parallel lines.
std::optional<brivok_doc::entity::EntityKind> angular_from_lines(const Session& session, Handle first,
                                                                 Handle second, Vec2 at);

// The text and text-angle sub-prompts the placement machines offer through "Mtext", "Text" and
// "Angle". While it asks, the machine shows its prompt and hands it every input first.
class DimText {
public:
    // "Text" and "Mtext" ask for the text, "Angle" for the angle; other keywords change nothing.
    void keyword(std::string_view k);
    bool asking() const { return stage_ != Stage::Idle; }
    // The sub-prompt while asking.
    std::optional<Prompt> prompt() const;
    // Takes the input while asking (typed text sets the text or the angle; anything else goes
    // back to idle); false when idle.
    bool answer(Session& session, const Input& in);
    // Writes the text and angle into a dimension; other kinds pass unchanged.
    void apply(brivok_doc::entity::EntityKind& kind) const;

private:
    enum class Stage : std::uint8_t { Idle, Text, Angle };
    std::string text_;
    double angle_ = 0.0;
    Stage stage_ = Stage::Idle;
};

}  // namespace brivok_engine::cmd::annotate
