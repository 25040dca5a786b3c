// The object-edit commands that act on whole objects: LENGTHEN, REVERSE, FLATTEN, CHSPACE, NCOPY,
// ALIGN, BLEND and TEXTEDIT. Each has a JSON run function and a machine factory (the catalogue's
// object-edit rows name them) and the operations both faces share, declared here for the tests.
//
// Refusals are plain messages (`modify2::other`); a failing command leaves the drawing as it was
// (the session restores it), so the operations may stop half-way.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "geom/mat.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::modify2 {

using brivok_geom::Vec2;

// ---- LENGTHEN ----

struct LengthenMode {
    enum class Kind : std::uint8_t { Delta, DeltaAngle, Percent, Total, TotalAngle, To };
    Kind kind = Kind::Delta;
    double value = 0.0;  // a length, a percentage or an angle in radians (not used by To)
    Vec2 to;             // the point of To
};

// A curve's length, and for an arc its included angle (radians).
struct Measure {
    double length = 0.0;
    std::optional<double> angle;
};

// Lines, arcs, ellipses, valid splines by the kernel's lengths, every other kind with a chain by
// its pieces; none for the rest.
std::optional<Measure> measure_len(const brivok_doc::entity::EntityKind& kind);
// The kind lengthened at the end nearer `pick` (the end when there is no pick or on a tie).
std::expected<brivok_doc::entity::EntityKind, EngineError> lengthen_kind(const brivok_doc::entity::EntityKind& kind,
                                                                        std::optional<Vec2> pick,
                                                                        const LengthenMode& mode);

namespace curve_edits {
std::expected<brivok_doc::entity::EntityKind, EngineError> lengthen_spline(const brivok_geom::Spline& spline,
                                                                          std::optional<Vec2> pick,
                                                                          const LengthenMode& mode);
std::expected<brivok_doc::entity::EntityKind, EngineError> lengthen_ellipse(const brivok_doc::entity::Ellipse& ellipse,
                                                                           std::optional<Vec2> pick,
                                                                           const LengthenMode& mode);
}  // namespace curve_edits

MachineResult lengthen_machine(Session& session);

// ---- REVERSE, FLATTEN and the select-then-act machine they share with CHSPACE ----

// Reverses lines, polylines, 3D polylines and splines in place; locked, missing and other objects
// are passed over uncounted. Gives the number reversed.
std::expected<std::size_t, EngineError> reverse(Session& session, std::span<const Handle> handles);
// Puts the objects into the plane z = 0 with no thickness; locked and missing objects are passed
// over uncounted. Gives the number flattened.
std::expected<std::size_t, EngineError> flatten(Session& session, std::span<const Handle> handles);
// The flattening of one kind (thickness is the caller's); false, with the kind unchanged, for a
// ray or construction line that runs along z and so has no direction in the plane.
bool flatten_kind(brivok_doc::entity::EntityKind& kind);

MachineResult reverse_machine(Session& session);
MachineResult flatten_machine(Session& session);
MachineResult chspace_machine(Session& session);

// ---- CHSPACE ----

struct SpaceChange {
    brivok_doc::Space from;
    std::uint64_t moved = 0;
    brivok_doc::Space to;
};

// Moves the objects of the space where commands act across a viewport, into the layout `to`
// names (model space: the first layout by tab order when absent or "model") or from a layout into
// model space, scaled so they look the same; always empties the selection.
std::expected<SpaceChange, EngineError> chspace(Session& session, std::span<const Handle> handles,
                                                std::optional<std::string> to, std::optional<Handle> viewport);
// The first viewport of the layout (exact name) with a height and view height above 1e-12 and an
// id other than 1 (the layout's own paper viewport); its handle and record.
std::optional<std::pair<Handle, brivok_doc::entity::Viewport>> viewport_of(const brivok_doc::Drawing& drawing,
                                                                          std::string_view layout);

// ---- NCOPY ----

// A nested object: its properties as stored in the block, its kind in world coordinates.
struct Leaf {
    brivok_doc::entity::Common common;
    brivok_doc::entity::EntityKind kind;
    Handle source;  // its handle in its block: copies made together keep their ties by it
    brivok_geom::Mat3 placed = brivok_geom::Mat3::identity();  // from its block to the world
};

// The objects nested in a block reference, in world coordinates, depth first.
std::expected<std::vector<Leaf>, EngineError> leaves_of(Session& session, Handle handle);
// The leaf nearest the point (the first of equal distances); none for an empty list.
std::optional<Leaf> nearest_leaf(const std::vector<Leaf>& leaves, Vec2 p);
// Copies of the leaves moved by `delta`, added to the space where commands act with the leaves'
// own properties.
std::expected<std::vector<Handle>, EngineError> place_copies(Session& session, const std::vector<Leaf>& leaves,
                                                             Vec2 delta);
MachineResult ncopy_machine(Session& session);

// ---- ALIGN ----

// The move of s1 onto d1; with a second pair also turned about d1 so that s2 − s1 points along
// d2 − d1, and with `scale` scaled about d1 by |d2 − d1| / |s2 − s1|.
brivok_geom::Mat3 align_matrix(Vec2 s1, Vec2 d1, std::optional<std::pair<Vec2, Vec2>> second, bool scale);
MachineResult align_machine(Session& session);

// ---- BLEND ----

// A new spline (current properties) from the end of the first curve nearest p1 to the end of the
// second nearest p2, leaving and arriving along the curves' directions: a cubic, or with
// `smooth` a quintic.
std::expected<Handle, EngineError> blend(Session& session, Handle h1, Vec2 p1, Handle h2, Vec2 p2, bool smooth);
MachineResult blend_machine(Session& session);

// ---- TEXTEDIT ----

// The text of a text, attribute definition, multiline text (line feeds for paragraph breaks) or
// dimension ("<>" for no override), as offered for editing; none for other kinds.
std::optional<std::string> text_of(const brivok_doc::entity::EntityKind& kind);
// Stores the edited text into the object's kind.
std::expected<void, EngineError> set_text(Session& session, Handle handle, const std::string& text);
MachineResult textedit_machine(Session& session);

}  // namespace brivok_engine::cmd::modify2
