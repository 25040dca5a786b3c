/*
 * Orders loose pieces into an end-to-end chain, narrows a selection to one space, reads a
 * displacement from parameters and puts an earlier drawing back. Chain growth sees only indices
 * and plane end points, not the drawing: a grid proposes nearby pieces and an exact distance test
 * decides. Nothing is remembered between calls; the grid lives for a single chain. Errors from the
 * parameters or the session are handed to the caller unchanged.
 */
#include "engine/cmd/modify/internal.hpp"

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/command.hpp"
#include "engine/doc_state.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify::internal {

namespace {

// Piece ends by grid cell, so that the pieces near a chain end are found without a scan of all.
// Points whose cell number would not fit (far out, or not finite) are kept apart and always
// looked at.
class EndGrid {
public:
    // A cell size of 0 still works: the divisions then give infinity or NaN, every piece lands in
    // `far_`, and each visit scans them all.
    explicit EndGrid(double cell) : cell_(cell) {}

    void add(Vec2 p, std::uint32_t piece) {
        if (auto key = key_of(p.x, p.y)) {
            cells_[*key].push_back(piece);
        } else {
            far_.push_back(piece);
        }
    }

    // Calls f with every piece having an end in a cell that a point within one cell of p can lie
    // in (pieces may come more than once).
    template <class F>
    void visit(Vec2 p, F&& f) const {
        for (std::uint32_t piece : far_) f(piece);
        // With cell 0.5 and p = (1.2, 0.3) the corners fall in cells (1, -1) and (3, 1), so nine
        // cells are searched. These are candidates only; the caller must still measure the
        // distance.
        auto lo = key_of(p.x - cell_, p.y - cell_);
        auto hi = key_of(p.x + cell_, p.y + cell_);
        if (!lo || !hi) return;
        for (std::int64_t x = lo->x; x <= hi->x; ++x) {
            for (std::int64_t y = lo->y; y <= hi->y; ++y) {
                auto it = cells_.find(Key{x, y});
                if (it == cells_.end()) continue;
                for (std::uint32_t piece : it->second) f(piece);
            }
        }
    }

private:
    struct Key {
        std::int64_t x = 0;
        std::int64_t y = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept {
            // A bare exclusive-or would give 0 for every cell with x equal to y; multiplying one
            // side spreads them.
            return std::hash<std::int64_t>{}(k.x) ^ (std::hash<std::int64_t>{}(k.y) * 0x9E3779B97F4A7C15ULL);
        }
    };

    // Rounds down rather than towards zero, otherwise the cells on both sides of 0 would merge
    // into one. The limit keeps the conversion to 64 bits defined, and the negated comparisons
    // also reject NaN.
    std::optional<Key> key_of(double x, double y) const {
        const double cx = std::floor(x / cell_);
        const double cy = std::floor(y / cell_);
        constexpr double kLimit = 1e18;
        if (!(std::fabs(cx) < kLimit) || !(std::fabs(cy) < kLimit)) return std::nullopt;
        return Key{static_cast<std::int64_t>(cx), static_cast<std::int64_t>(cy)};
    }

    double cell_;
    std::unordered_map<Key, std::vector<std::uint32_t>, KeyHash> cells_;
    std::vector<std::uint32_t> far_;
};

}  // namespace

std::vector<Handle> in_first_space(const brivok_doc::Drawing& drawing, std::span<const Handle> handles) {
    using Type = brivok_doc::entity::EntityKind::Type;
    std::vector<Handle> out;
    std::optional<brivok_doc::Space> first;
    for (Handle h : handles) {
        const auto e = drawing.entity(h);
        // A handle with no entity is treated as a point, that is, not as a curve, and so stays in
        // the result.
        const Type t = e ? e->kind.type() : Type::Point;
        const bool curve = t == Type::Line || t == Type::Arc || t == Type::Ellipse || t == Type::LwPolyline ||
                           t == Type::Spline;
        if (curve) {
            auto space = drawing.space_of(h);
            if (!first) {
                first = std::move(space);
            } else if (space != first) {
                continue;
            }
        }
        out.push_back(h);
    }
    return out;
}

// Pieces that never connect are absent from the result. For piece 0 from (0,0) to (1,0), piece 1
// from (2,0) to (1,0) and piece 2 from (0,1) to (0,0), the chain is 2, 0, 1 with piece 1 reversed.
std::vector<Link> grow_chain(std::span<const Ends> pieces, double tol) {
    if (pieces.empty()) return {};
    EndGrid grid(tol);
    // Starts at 1 because piece 0 is the seed. Both ends are entered under the same index, so a
    // visit can report a piece twice.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        grid.add(pieces[i].start, static_cast<std::uint32_t>(i));
        grid.add(pieces[i].end, static_cast<std::uint32_t>(i));
    }
    auto near = [tol](Vec2 a, Vec2 b) { return a.dist(b) <= tol; };
    std::vector<char> taken(pieces.size(), 0);
    taken[0] = 1;
    std::deque<Link> chain{Link{0, false}};
    Vec2 s = pieces[0].start;
    Vec2 e = pieces[0].end;
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    while (true) {
        std::size_t best = kNone;
        auto consider = [&](std::uint32_t i) {
            // Keeping the lowest index makes the choice independent of the order in which the grid
            // reports pieces, and makes repeats harmless. Taken pieces stay in the grid and are
            // filtered out here.
            if (taken[i] != 0 || i >= best) return;
            const Ends& p = pieces[i];
            if (near(p.start, e) || near(p.end, e) || near(p.start, s) || near(p.end, s)) best = i;
        };
        // Both ends are searched before choosing, since the lowest index may lie at either one.
        grid.visit(e, consider);
        grid.visit(s, consider);
        if (best == kNone) break;
        taken[best] = 1;
        const Ends& p = pieces[best];
        if (near(p.start, e)) {
            chain.push_back(Link{best, false});
            e = p.end;
        } else if (near(p.end, e)) {
            chain.push_back(Link{best, true});
            e = p.start;
        } else if (near(p.end, s)) {
            chain.push_front(Link{best, false});
            s = p.start;
        } else {
            chain.push_front(Link{best, true});
            s = p.end;
        }
    }
    return {chain.begin(), chain.end()};
}

// The limit itself is accepted; NaN is not.
bool within_reach(double v) { return std::fabs(v) <= kMaxReach; }
bool within_reach(Vec2 d) { return within_reach(d.x) && within_reach(d.y); }

// When "delta" is present, "from" and "to" are not read at all, and a delta of (0, 0) counts as
// given. Otherwise from (2, 1) to (5, 5) gives (3, 4). `to_required` only selects which reader
// reports a missing "to".
std::expected<Vec2, EngineError> displacement(const kit::Params& p, bool to_required) {
    auto delta = p.opt_point("delta");
    if (!delta) return std::unexpected(delta.error());
    if (*delta) return **delta;
    auto from = p.opt_point("from");
    if (!from) return std::unexpected(from.error());
    if (!*from) return std::unexpected(p.missing("from"));
    if (to_required) {
        auto to = p.point("to");
        if (!to) return std::unexpected(to.error());
        return *to - **from;
    }
    auto to = p.opt_point("to");
    if (!to) return std::unexpected(to.error());
    if (!*to) return std::unexpected(p.missing("to"));
    return **to - **from;
}

std::expected<void, EngineError> take_back_to(Session& session, std::shared_ptr<const brivok_doc::Drawing> before) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    // Copied before the swap, because replacing `current` may release the drawing that holds it.
    brivok_doc::header::Header header = (*state)->current->header;
    (*state)->current = std::move(before);
    // With equal headers `current` stays the very drawing passed in; a writable one is requested
    // only when the settings differ.
    if (!(header == (*state)->current->header)) brivok_doc::cow::make_mut((*state)->current)->header = std::move(header);
    return {};
}

Prompt ask(std::string text, Accept accept, std::optional<Vec2> base) {
    Prompt p(std::move(text), accept);
    p.base = base;
    return p;
}

}  // namespace brivok_engine::cmd::modify::internal
