// Extents: the axis-aligned box an entity occupies in its drawing, measured from the drawing
// alone. Texts are measured with fixed character widths (0.9 x height each, no font), dimensions
// from their definition points and style sizes (no graphics built), block references through
// their block definitions. Drawing::extents unites these boxes over the visible entities of a
// space.
//
// Every measure works in the xy plane, never fails and returns a box, possibly empty (minimum
// +inf, maximum -inf). Nothing is kept between calls except in a BlockCache or Measurer that the
// caller owns.
//
// Block nesting is bounded twice over: references more than 15 levels deep measure nothing, and
// a block met again while it is being measured (a block that holds itself, directly or through
// others, or through a dimension's block) contributes nothing there. Each block's box is measured
// once per cache and reused, for block references and dimension blocks alike, so the work of one
// measure is linear in the entities of the blocks it reaches, whatever a file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "doc/drawing_fwd.hpp"
#include "doc/entity_fwd.hpp"
#include "geom/bounds.hpp"

namespace brivok_doc::entity {
struct Text;
struct MText;
}  // namespace brivok_doc::entity

namespace brivok_doc::extents {

// References nested deeper than this measure nothing.
inline constexpr std::uint64_t kMaxDepth = 15;

// The untransformed boxes of blocks measured so far, by the name as spelled in the block record
// (byte for byte), and the blocks being measured right now. Valid for one unchanged drawing.
class BlockCache {
public:
    const brivok_geom::Bounds2* find(std::string_view block) const;
    void put(std::string_view block, const brivok_geom::Bounds2& box);
    // Marks a block as being measured; false (nothing marked) when it already is.
    bool enter(std::string_view block);
    void leave();
    std::size_t size() const { return boxes_.size(); }
    // Some block was met again while being measured, or a reference lay too deep: boxes then
    // depend on the order blocks were first measured in.
    void note_cut() { cut_ = true; }
    bool cut() const { return cut_; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, brivok_geom::Bounds2, Hash, std::equal_to<>> boxes_;
    std::vector<std::string_view> active_;  // names owned by the blocks of the drawing
    bool cut_ = false;
};

// The entity's box. At depth 0 (an entity of a space) the annotation rule applies first: hidden
// at the current annotation scale gives the empty box, drawn at a factor measures the scaled
// copy. Then bounds_in with a new cache.
brivok_geom::Bounds2 entity_bounds(const Drawing& drawing, const entity::Entity& e, std::uint64_t depth);
// The entity's box at depth 0 as a Measurer gives it, reading and filling the caller's cache;
// `attmode` is the drawing's ATTMODE, read once by the caller rather than per entity.
brivok_geom::Bounds2 entity_bounds_in(const Drawing& drawing, const entity::Entity& e, BlockCache& cache,
                                      std::int64_t attmode);

// Whether the entity's box at depth 0 (what entity_bounds gives) surely lies strictly inside
// `held`, told cheaply from its points: only for the kinds whose exact measure is costly
// (splines, polylines without widths, hatches), false for the others and whenever unsure.
bool surely_inside(const entity::Entity& e, const brivok_geom::Bounds2& held);

// The box of a kind's record at a nesting depth, without the annotation rule, reading and
// filling the caller's cache. Array editing measures items so at depth 1.
brivok_geom::Bounds2 bounds_in(const Drawing& drawing, const entity::EntityKind& kind, std::uint64_t depth,
                               BlockCache& cache);

// A box in a frame of its own: `local` in the axes through `origin` turned by `rotation`
// (radians). A turned text's box in the drawing's axes covers much that the text does not.
struct FramedBox {
    brivok_geom::Vec2 origin;
    double rotation = 0.0;
    brivok_geom::Bounds2 local;

    // The box in the drawing's axes; corners that come out non-finite are skipped.
    brivok_geom::Bounds2 placed() const;
    // The point in the frame's axes.
    brivok_geom::Vec2 to_local(brivok_geom::Vec2 p) const;
    // The four corners in drawing coordinates, the first repeated at the end; empty for an empty box.
    std::vector<brivok_geom::Vec2> outline() const;
};

// The box of a single-line text, multiline text or attribute definition (by its tag) in the
// text's own frame, as the entity is drawn at the top level (the annotation rule included): its
// placed() is what entity_bounds gives. None for other kinds, a blank or hidden text.
std::optional<FramedBox> text_frame(const Drawing& drawing, const entity::Entity& e);

// A single-line text of `chars` characters laid out by the record: max(|width factor|, 0.01) x
// 0.9 x height per character (at least one), placed by its alignment and rotation.
brivok_geom::Bounds2 text_box(const entity::Text& t, std::size_t chars);
// The boxes of the texts a block reference shows at the top level, each in its own frame: its
// attributes and its block's texts and constant attributes, as ATTMODE and their layers show
// them. None for other kinds.
std::vector<FramedBox> shown_text_frames(const Drawing& drawing, const entity::Entity& e);
// A multiline text: lines split at "\P" and, with a reference width, wrapped at blanks as the
// stroke font's 0.9 x height per shown character fills it; 0.8 x height per character of the
// longest line (or the reference width when set, columns included), 1.66 x height times the
// line spacing factor per line, placed by its attachment.
brivok_geom::Bounds2 mtext_box(const entity::MText& t);
// The text shows nothing: empty or only Unicode white space once each "\~" counts as a space.
bool blank(std::string_view text);

// Measures many entities of one drawing in one pass with one block cache, so that every block is
// measured once for the whole pass rather than once per reference (the spatial index, the
// display list and Drawing::extents measure so). Gives what entity_bounds gives at depth 0, save
// for blocks nested beyond the depth limit or holding themselves, whose boxes may be cut at
// another level. The drawing must not change while the measurer is in use.
class Measurer {
public:
    explicit Measurer(const Drawing& drawing);
    ~Measurer();
    Measurer(const Measurer&) = delete;
    Measurer& operator=(const Measurer&) = delete;

    brivok_geom::Bounds2 entity_bounds(const entity::Entity& e);
    // What entity_bounds gives for a copy of the entity without the block a dimension names (a
    // writer that writes another block for it measures that block instead), made without the copy.
    brivok_geom::Bounds2 entity_bounds_without_block(const entity::Entity& e);
    // Whether any measure so far was cut short (see BlockCache::cut).
    bool cut() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The box of the visible entities of a store, each measured as a Measurer measures it (what
// Drawing::extents gives for its space), and, when `counts` is given (one slot per entity kind),
// the number of entities of each kind, visible or not. A large store is measured on several
// threads. When `but_dimensions` is given it receives the box of the same entities less the
// dimensions, where no measure was cut short (each box then the same whichever measurer takes
// it), else none: a writer that measures the dimensions its own way unites the two.
brivok_geom::Bounds2 store_extents(const Drawing& drawing, const store::EntityStore& store,
                                   std::span<std::uint64_t> counts = {},
                                   std::optional<brivok_geom::Bounds2>* but_dimensions = nullptr);

// What `store_extents` gives for a store, with its box less the dimensions and, where they were
// taken, its counts by kind: measured where it can be done beside other work and handed to
// whoever would measure or count the store next.
struct StoreMeasure {
    brivok_geom::Bounds2 box;
    std::optional<brivok_geom::Bounds2> but_dimensions;
    std::vector<std::uint64_t> counts;  // one slot per entity kind, or none when not counted
};

// Whether a reference or dimension of the store reaches blocks nested past kMaxDepth levels,
// which then measure nothing (what a caller that shows the extents says).
bool nests_past_limit(const Drawing& drawing, const store::EntityStore& store);

}  // namespace brivok_doc::extents
