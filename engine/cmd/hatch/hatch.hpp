// The hatch commands' shared operations: the settings of one run, the loops found around pick
// points or taken from closed objects, and the hatches made from them (hatch.cpp, loops.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/entity/hatch.hpp"
#include "engine/cmd/kit/hatch_patterns.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/command.hpp"
#include "geom/bounds.hpp"
#include "geom/polyline.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::hatch {

using brivok_doc::entity::HatchLoop;
using brivok_geom::PolyVertex;
using brivok_geom::Vec2;

// Where a new hatch's pattern origin is taken; the codes are those of HPORIGINMODE.
enum class OriginMode : std::uint8_t { Current = 0, BottomLeft = 1, BottomRight = 2, TopRight = 3, TopLeft = 4, Center = 5 };

// Trimmed, ASCII case ignored, blanks, underscores and hyphens removed: "current" /
// "usecurrent", "bottomleft", "bottomright", "topright", "topleft", "center" / "centre".
std::optional<OriginMode> parse_origin_mode(std::string_view text);
// The corner or middle of the box of the loops' finite vertex points; `given` for Current or
// when there is no finite point.
Vec2 origin_for(OriginMode mode, std::span<const HatchLoop> loops, Vec2 given);
// The keywords of the typed origin questions, "Bottom left" ... "Use current".
std::vector<std::string> origin_keywords();
// The mode one of those keywords names; none for "Use current" and any other text.
std::optional<OriginMode> origin_keyword(std::string_view keyword);

// The options of one HATCH or GRADIENT run: the call's values over the drawing's HP* variables
// over the defaults. Built anew for each run.
struct HatchSettings {
    std::string pattern{kit::hatch_patterns::kDefaultPattern};
    double scale = 1.0;
    double angle = 0.0;  // radians
    bool associative = true;
    bool separate = false;
    Vec2 origin;
    OriginMode origin_mode = OriginMode::Current;
    std::uint8_t style = 0;  // 0 normal, 1 outer, 2 ignore
    std::optional<brivok_doc::entity::Gradient> gradient;
    bool metric = false;  // built-in patterns in the metric sizes (a metric drawing)

    // The drawing's HP* variables over the defaults, as a run without parameters takes them.
    static HatchSettings current(const Session& session, bool gradient);
    // The call's values over `current`; a value of the wrong type is refused. Read against
    // `settings_schema(gradient)`.
    static std::expected<HatchSettings, EngineError> from(const Session& session, const kit::Params& p,
                                                          bool gradient);
    // The hatch of one group of loops.
    brivok_doc::entity::Hatch hatch(std::vector<HatchLoop> loops) const;
};

// The height of the first object that bounds the loops (0 when none is found): where a hatch or
// a boundary made on them lies.
double height_of(const Session& session, std::span<const HatchLoop> loops);

// The groups of the loops of closed objects: one per loop, each outer, when separate; else one.
std::vector<std::vector<HatchLoop>> object_groups(std::vector<HatchLoop> loops, bool separate);
// Adds one hatch per group (all groups joined into one unless separate), each moved to the back
// of the current space; the new handles in creation order.
std::expected<std::vector<Handle>, EngineError> add_hatches(Session& session, const HatchSettings& settings,
                                                            std::vector<std::vector<HatchLoop>> groups);
// The parameters HATCH (gradient false) and GRADIENT read.
std::span<const kit::Param> settings_schema(bool gradient);
// The typed HATCH and GRADIENT (hatch_machine.cpp).
MachineResult hatch_machine(Session& session);
MachineResult gradient_machine(Session& session);

// ---- Boundaries and regions (boundary.cpp) ----

// One closed polyline per loop around the point, added to the current space; their handles in
// loop order.
std::expected<std::vector<Handle>, EngineError> boundary_at(Session& session, Vec2 point);

// ---- Boundary loops (loops.cpp) ----

// The points as straight vertices (no bulges, no widths).
std::vector<PolyVertex> straight(std::span<const Vec2> points);
// Chord tolerance for a closed curve of the given size (width plus height): relative to it, never
// below 1e-9 (a degenerate curve must not be cut into the maximum number of chords for nothing).
double relative_tolerance(double size);
// The chord tolerance of a loop's own outline: relative to the box of its vertices, so that no
// arc of a crafted file costs more than the per-arc chord cap.
double loop_tolerance(std::span<const PolyVertex> vertices);
// The chord tolerance a pick point cuts the linework of a space at, from the space's extents:
// their width plus height over 20000 (1e-9 over 20000 for an empty box).
double pick_tolerance(const brivok_geom::Bounds2& extents);
// "normal"/"n"/"0", "outer"/"o"/"1", "ignore"/"i"/"2", trimmed, ASCII case ignored.
std::optional<std::uint8_t> island_style(std::string_view text);
// HPGAPTOL as a number clamped to 0..5000; 0 when absent or unreadable.
double gap_tolerance(const brivok_doc::Drawing& drawing);
// The distinct handles of the pieces, ascending; indices past the owner list are skipped.
std::vector<Handle> handles_of(std::span<const Handle> owners, std::span<const std::size_t> pieces);
// The loop an object closes by itself: a circle, a full ellipse, a closed (or end-meeting)
// lightweight polyline, a closed spline; none for every other kind.
std::optional<std::vector<PolyVertex>> closed_loop(const brivok_doc::entity::EntityKind& kind);
// The chord tolerance `closed_loop` cuts the object at: 0 where its loop is exact (circles and
// polylines keep their arcs) or there is none.
double closed_loop_chord(const brivok_doc::entity::EntityKind& kind);
// The pieces of linework the object contributes at the tolerance; construction lines and rays
// as finite segments of the size of `box`.
std::vector<std::vector<Vec2>> object_polys(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e,
                                            double tolerance, const brivok_geom::Bounds2& box);
// Adds the base point of a construction line or ray (other objects add nothing): the box their
// pieces are cut to must hold it, as extents leave such lines out, or lines drawn apart from the
// rest bound nothing. Finding an area and refilling it take the same box so.
void add_line_base(brivok_geom::Bounds2& box, const brivok_doc::entity::Entity& e);
// A circle or an ellipse that pieces of an object follow, for `add_contacts`: its points are
// centre + major cos t + minor sin t. `whole` when the pieces are that curve alone (a circle, an
// arc, an ellipse), not when it is one arc of a polyline.
struct Round {
    Vec2 centre;
    Vec2 major;
    Vec2 minor;
    bool whole = true;
};
// The curves the object's pieces follow: a circle, an arc, an ellipse, a polyline's arcs.
std::vector<Round> rounds_of(const brivok_doc::entity::EntityKind& kind);
// rounds_of the object; for a block reference, the curves it draws, placed.
std::vector<Round> object_rounds(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e);
// Where a curve only touches other linework (a circle tangent to a side or to another circle,
// an ellipse in its box), its chords pass inside the curve and miss the contact, so the areas on
// both sides would run into one: the contact point is added to the curve's pieces. `rounds`
// holds, per piece, the curves it follows; contacts are found to within `tolerance`, the chord
// tolerance.
void add_contacts(std::vector<std::vector<Vec2>>& pieces, std::span<const std::vector<Round>> rounds,
                  double tolerance);
// The outer loop around the point in the current space, then its islands.
std::expected<std::vector<HatchLoop>, EngineError> loops_at(const Session& session, Vec2 point);

// The most internal points one run of HATCH, GRADIENT or BOUNDARY takes: each costs a face walk
// over the whole linework, so a run stays within seconds on a large drawing.
inline constexpr std::size_t kMaxInternalPoints = 10'000;

// loops_at for many points of one drawing: the linework of the current space is gathered and its
// graph built once, the closed objects outlined once, so that each point costs its own face walk.
// Valid while that drawing is the one asked about (see `drawing`). It also remembers the regions
// already taken, so that a second point in one of them is known and not hatched twice (two equal
// loops in one hatch cancel out and show nothing).
class LoopFinder {
public:
    static std::expected<LoopFinder, EngineError> make(const Session& session);
    LoopFinder(LoopFinder&&) noexcept;
    LoopFinder& operator=(LoopFinder&&) noexcept;
    ~LoopFinder();

    // What loops_at gives for the point.
    std::expected<std::vector<HatchLoop>, EngineError> at(Vec2 point) const;
    // Whether the point lies in a region remembered: inside its outer loop, outside its islands.
    bool seen(Vec2 point) const;
    // Remembers the region of the loops `at` gave.
    void remember(std::span<const HatchLoop> loops);
    // The drawing the finder was made from.
    const std::shared_ptr<const brivok_doc::Drawing>& drawing() const;

private:
    struct State;
    explicit LoopFinder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
// One loop per closed object, the first outer; "No closed boundary objects selected." when none.
std::expected<std::vector<HatchLoop>, EngineError> loops_from_handles(const Session& session,
                                                                      std::span<const Handle> handles);
// Whether two loops bound one area: an object drawn again over another, or the same object.
bool same_area(const HatchLoop& a, const HatchLoop& b);
// Whether the point lies inside the polygon by the crossing rule (closed implicitly).
bool inside(std::span<const Vec2> polygon, Vec2 p);
// The absolute shoelace area; 0 below three points.
double area(std::span<const Vec2> polygon);

}  // namespace brivok_engine::cmd::hatch
