// The drawing comparison: lists the objects of one space in two drawings with a geometry and a
// property signature each, pairs them (same handle and content, same content under another
// handle, same handle and kind with other content) and gathers the boxes of the differences into
// at most 32 x 32 regions, top row first. It reads both drawings and changes neither.
//
// Signatures are 64-bit SipHash-1-3 values with zero keys, compared only with one another inside
// one comparison; they are never shown or stored.
//
// Geometry: the kind's JSON form without the handle and the common properties; numbers rounded to
// 1e-6 (down to 64 levels); a dimension without its generated block, its stored measurement and,
// unless the user placed its text, its text position. A block reference adds the content
// signature of its block: the block's lower-cased name and, for references nested 15 levels or
// less, the geometry and properties of every entity of the block. Properties: layer and linetype
// (ASCII case ignored), colour and lineweight (exactly), linetype scale (to 1e-6).
//
// Work is bounded: at most 200,000 objects per drawing and 1,000,000 block entities signed per
// drawing. A block's content signature is kept and reused only when it is complete: one cut short
// by the entity budget is never kept, and one cut by the depth limit is kept only for the depth at
// which it was made, so a later reference nearer the top still sees the whole block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "doc/drawing_fwd.hpp"
#include "doc/entity_fwd.hpp"
#include "doc/handle.hpp"
#include "engine/json_fwd.hpp"
#include "geom/bounds.hpp"

namespace brivok_engine::cmd::file::compare {

using brivok_doc::Handle;
using brivok_geom::Bounds2;

inline constexpr std::size_t kMaxObjects = 200'000;        // objects listed per drawing
inline constexpr std::uint64_t kMaxNested = 1'000'000;     // block entities signed per drawing
inline constexpr std::uint64_t kMaxBlockDepth = 15;        // deepest reference whose block is read
inline constexpr std::size_t kMaxRoundDepth = 64;          // JSON levels below the top that are rounded
inline constexpr int kGrid = 32;                           // columns and rows over the change area
inline constexpr double kMinExtent = 1e-9;                 // smallest grid extent per axis

// One listed object: the entity (its handle and kind are read through it) and its signatures.
struct Obj {
    std::shared_ptr<const brivok_doc::entity::Entity> entity;
    std::uint64_t geom = 0;
    std::uint64_t props = 0;
};

// What cut a comparison short: an object list stopped at `kMaxObjects`, or the block-entity
// budget of a drawing ran out, so that some block contents were not (or not wholly) compared.
struct Cut {
    bool objects = false;
    bool blocks = false;

    bool any() const { return objects || blocks; }
};

// The signature builder of one drawing: its block cache and budget serve one object list.
class Signer {
public:
    explicit Signer(const brivok_doc::Drawing& drawing);
    ~Signer();
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    // The geometry signature of a kind at a nesting depth (0 for the objects of a space).
    std::uint64_t geometry(const brivok_doc::entity::EntityKind& kind, std::uint64_t depth);
    // Block entities signed so far.
    std::uint64_t nested() const;
    // Whether some block content was cut short by the budget.
    bool budget_spent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The property signature of an entity.
std::uint64_t properties(const brivok_doc::entity::Entity& e);

// Rounds the floating-point numbers of a JSON value in place to 1e-6 (half away from zero, -0 as
// +0, a non-finite result as null), down to `kMaxRoundDepth` levels below the top (depth 0).
void round(Json& value, std::size_t depth);

// The text whose equality the geometry signature of a kind outside blocks stands for: its JSON
// form with the dimension members left out and the numbers rounded, as compact text. The
// signature itself is hashed from a streamed form of the same value; this slower twin exists so
// that tests can hold the two to the same answers.
std::string geometry_text(const brivok_doc::entity::EntityKind& kind);

// The objects of one space of a drawing in store order: model space, or the first layout whose
// name is equal byte for byte (none: an empty list). Sets `cut.objects` when more than
// `kMaxObjects` are there and `cut.blocks` when the block budget ran out; never clears either.
std::vector<Obj> objects(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space, Cut& cut);

// A pair found on both sides with the same handle and kind but different signatures.
struct Changed {
    Handle here;
    Handle there;
    bool geometry = false;
    bool properties = false;

    friend bool operator==(const Changed&, const Changed&) = default;
};

struct Outcome {
    std::vector<Handle> added;     // only in this drawing, in its list order
    std::vector<Handle> removed;   // only in the other drawing, in its list order
    std::vector<Changed> changed;  // in this drawing's list order
    std::uint64_t common = 0;      // objects found the same
};

// Pairs this drawing's list `a` with the other drawing's list `b`: same handle and signatures,
// then equal signatures under other handles (first to first in list order), then same handle and
// kind. An object whose handle is on both sides with another kind is both added and removed.
Outcome diff(std::span<const Obj> a, std::span<const Obj> b);

// The boxes of the differences: the added objects in this drawing, the removed ones in the other,
// then each changed pair in this drawing and in the other; objects are found by handle in model
// space, then in each layout in order. Only non-empty boxes with finite corners are kept.
std::vector<Bounds2> change_boxes(const brivok_doc::Drawing& here, const brivok_doc::Drawing& there,
                                  const Outcome& outcome);

// The boxes gathered by the cell of a 32 x 32 grid over their union that holds their centres:
// one tight box per occupied cell, top row first, each row from left to right.
std::vector<Bounds2> regions(std::span<const Bounds2> boxes);

}  // namespace brivok_engine::cmd::file::compare
