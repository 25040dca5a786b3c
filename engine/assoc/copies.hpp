// Copies made together keep their ties among themselves: a dimension copied with the object it
// follows follows the copy of that object, and an associative hatch copied with its boundary
// objects is bound to their copies. A dimension's tie to an object that was not copied stays
// only while the copy's point still lies on it (a copy made in place); other ties to objects not
// copied are left as they are, except a viewport's clip: an object clips one viewport, so a
// viewport copied without its boundary is not clipped here (the copy step gives it a copy of its
// own).
#pragma once

#include <expected>
#include <memory>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "doc/handle_counter.hpp"
#include "geom/vec.hpp"
#include "engine/doc_fwd.hpp"

namespace brivok_doc::entity {
struct Entity;
}

namespace brivok_engine::assoc {

// One copy: the source's handle and the copy's.
using CopyPair = std::pair<Handle, Handle>;

// Points the associations of the copies (dimension points and their intersection partners, hatch
// loop sources, viewport clips) that name a source of `copies` at that source's copy. A source copied more than
// once in the list counts with its first copy. Copies no space holds are skipped; the drawing is
// changed only where a tie moves. Answers how many copies changed.
std::size_t repoint_copies(brivok_doc::Drawing& drawing, std::span<const CopyPair> copies);

// Entities not placed in a space (a block's contents, a file's objects being made from them)
// take fresh handles from the counter, their ties to one another moving along and their ties to
// anything else going; nothing is read again. Answers each old handle with its new one. Fails, with some handles taken, when the
// counter has none left.
std::expected<std::vector<CopyPair>, brivok_doc::DocError> fresh_handles(
    std::span<brivok_doc::entity::Entity> entities, brivok_doc::HandleCounter& counter);

// A command swapped the ends of these objects (a mirror of an arc, which runs counter-clockwise;
// a line rewritten from its other end): the dimension points tied to an end of one are tied to
// the other end, where the point they were on went.
void swap_ends(brivok_doc::Drawing& drawing, const std::unordered_set<Handle>& turned);

// A command turned or mirrored these arcs by the matrix's linear part: the dimension points tied
// at an angle on one are tied at the angle where the point they were on went, or they would
// leave the arc.
void turn_angles(brivok_doc::Drawing& drawing, const std::unordered_set<Handle>& turned, brivok_geom::Vec2 x_axis,
                 brivok_geom::Vec2 y_axis);

// An object was replaced by pieces of it, already in the drawing (TRIM, BREAK, JOIN, EXPLODE;
// `was` the object as it was): each dimension point tied to one of its points follows
// the piece holding that point, as the same sort of point where the piece has one there (a line's
// end, an arc's centre) and else as whatever point of the piece lies there (a polyline's vertex);
// a start or an end that went follows the first piece's start or the last piece's end; a point
// at an angle on a circle or arc follows the arc piece of that circle holding the angle (else the
// first one). A tie that finds no piece is left, and goes as before; so does every tie to a block
// reference. A hatch loop bounded by the object is bounded by all of its pieces.
struct Replaced {
    std::shared_ptr<const brivok_doc::entity::Entity> was;
    std::vector<Handle> pieces;
};
void follow_pieces(brivok_doc::Drawing& drawing, std::span<const Replaced> replaced);

// A piece made to join two objects where they met (a fillet's arc, a chamfer's line): a hatch
// loop bounded by both is bounded by the piece too, which closes the gap between them.
void bridge_ties(brivok_doc::Drawing& drawing, Handle a, Handle b, Handle bridge);

// The dimensions tied to any of the objects, as they stand: what an edit that reties them (a join
// inside PEDIT) puts back when it is undone.
std::vector<std::shared_ptr<const brivok_doc::entity::Entity>> tied_to(const brivok_doc::Drawing& drawing,
                                                                        std::span<const Handle> objects);

// Ties among the entities only: a dimension's association naming an object the list does not
// hold goes, and so do all the sources of a hatch loop when one of them is not held; a hatch
// left with no source is not associative (the entities are written to a file of their own, or
// made into a block).
void keep_ties_among(std::span<brivok_doc::entity::Entity> entities);

}  // namespace brivok_engine::assoc
