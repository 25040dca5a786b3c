// GRIP.STRETCH and GRIP.MOVE's stretch form: dragging one grip (with the selected entities that
// share its position) or several hot grips at once; and the multi-grip stretch the hot-grip
// editor draws and writes with.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/grip/grip.hpp"
#include "engine/cmd/grip/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/kit/dim_style.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/grips/grips.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::gripcmds {

namespace ent = brivok_doc::entity;
using Edits = std::vector<std::pair<Handle, ent::EntityKind>>;

namespace {

// Two grips coincide within this, relative to their distance from the origin.
double coincidence(Vec2 g) { return (g.len() + 1.0) * 1e-9; }

bool locked(const brivok_doc::Drawing& drawing, const ent::Entity& e) { return drawing.on_locked_layer(e); }

// An entity met in a multi-grip stretch, with its grips computed once.
struct Met {
    brivok_doc::store::EntityPtr entity;
    std::vector<Vec2> grips;
};

// The grip points of the allowed entities sorted by x, so that each hot grip finds the grips at
// its position by a binary search instead of a walk over every allowed entity: a preview of
// 1000 hot grips over 1000 entities stays cheap on every cursor move.
struct GripPoint {
    double x = 0.0;
    double y = 0.0;
    std::size_t pos = 0;  // in the allowed list
    std::size_t grip = 0;
};

// The grip moves of one entity: a grip number keeps the first target asked for it.
struct Entry {
    Handle handle;
    std::vector<std::pair<std::size_t, Vec2>> moves;
};

class Moves {
public:
    void add(Handle h, std::size_t grip, Vec2 to) {
        auto [at, fresh] = where_.try_emplace(h, entries_.size());
        if (fresh) entries_.push_back(Entry{h, {}});
        auto& moves = entries_[at->second].moves;
        if (std::none_of(moves.begin(), moves.end(), [&](const auto& m) { return m.first == grip; })) {
            moves.emplace_back(grip, to);
        }
    }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    std::unordered_map<Handle, std::size_t> where_;
};

// Whether the grip edit `before` to `after` moved the whole object by `d` (a line by its middle, a
// circle by its centre): every grip went along. What is kept of its place then follows it; an
// object reshaped keeps that as read.
bool moved_whole(const ent::EntityKind& before, const ent::EntityKind& after, Vec2 d) {
    const auto was = before.grips();
    const auto now = after.grips();
    if (was.empty() || was.size() != now.size()) return false;
    for (std::size_t i = 0; i < was.size(); ++i) {
        const Vec2 to = was[i] + d;
        if (to.dist(now[i]) > coincidence(to) + coincidence(d)) return false;
    }
    return true;
}

// Writes the edits: each object takes its new shape, or a copy of it does (with what is kept of
// the object); what is kept of the place of each moved whole by `d` follows it.
std::expected<std::vector<Handle>, EngineError> write_edits(brivok_doc::Drawing& dr, Edits& edits, Vec2 d, bool copy) {
    std::vector<Handle> out;
    std::vector<Handle> whole;
    std::vector<std::pair<Handle, Handle>> copies, whole_copies;
    for (auto& [h, kind] : edits) {
        const auto source = dr.entity(h);
        if (!source) continue;
        // Grips dropped where they lay leave the object as it was read: a file's text point is
        // not settled again for a dimension that did not change.
        const bool same = source->kind == kind;
        if (same && !copy) {
            out.push_back(h);
            continue;
        }
        // A dimension whose text keeps its home is drawn with the text where its new points put
        // it: the stored text point, and with it the text grip, goes there too.
        if (auto* dim = kind.get_if<ent::EntityKind::Type::Dimension>(); dim && !same) {
            kit::settle_dim_text(dr, *source, *dim);
        }
        const bool all = moved_whole(source->kind, kind, d);
        if (!copy) {
            auto changed = dr.modify_entity(h, [&](ent::Entity& e) { e.kind = std::move(kind); });
            if (!changed) return std::unexpected(EngineError::from(changed.error()));
            out.push_back(h);
            if (all) whole.push_back(h);
            continue;
        }
        const auto space = dr.space_of(h);
        if (!space || dr.space(*space) == nullptr) continue;
        // A fresh handle from the drawing's counter, which never repeats one in use.
        auto made = dr.add_as_is(*space, source->common, std::move(kind));
        if (!made) return std::unexpected(EngineError::from(made.error()));
        out.push_back(*made);
        (all ? whole_copies : copies).emplace_back(h, *made);
    }
    const auto shift = brivok_geom::Mat3::translation(d);
    dr.transform_kept(whole, shift);
    dr.carry_kept(copies);
    dr.carry_kept(whole_copies, shift);
    return out;
}

// The dimension line follows a text moved by its grip, as when the text is moved by hand.
void follow_text(const brivok_doc::Drawing& drawing, const ent::Entity& stored, ent::EntityKind& kind) {
    auto* dim = kind.get_if<ent::EntityKind::Type::Dimension>();
    const auto* before = stored.kind.get_if<ent::EntityKind::Type::Dimension>();
    if (dim == nullptr || before == nullptr || before->textMid == dim->textMid) return;
    kit::follow_moved_text(drawing, stored, *dim);
}

// The parameters of GRIP.STRETCH and GRIP.MOVE, in their rows' order. A grip number below 0 is
// refused as a missing one, as it always was.
constexpr kit::Param kGripStretchParams[] = {
    kit::object_handle("handle").bare_refusal(),
    kit::handles(),
    kit::integer("index").described("grip number").must_be("a whole number, 0 or more"),
    kit::point("to"),
    kit::value("grips"),
    kit::point("delta"),
    // The row names `base` only in words, `(+ base?)`.
    kit::point("base").unlisted(),
    kit::boolean("copy"),
};
// The check reads only the row's first form (the stretch): the move form's keys are unlisted.
constexpr kit::Param kGripMoveParams[] = {
    kit::object_handle("handle").bare_refusal(),
    kit::handles(),
    // Left out by the move form about a base point.
    kit::integer("index").described("grip number").must_be("a whole number, 0 or more").unlisted(),
    // Required in both forms, but read by the stretch GRIP.STRETCH shares, where `delta` may
    // stand in for it.
    kit::point("to").unlisted(),
    kit::object_handle("baseHandle").unlisted(),  // the move form's
    kit::text("mode").unlisted(),                 // the move form's
    kit::boolean("copy").unlisted(),              // the move form's
    // The move form takes a base point as the transforms do; the row leaves it out.
    kit::point("base").unlisted(),
};

// The entities that follow the dragged grips: the `handles` when given, else the selection.
std::expected<std::vector<Handle>, EngineError> followers(const Session& session, const kit::Params& p) {
    if (!p.has("handles")) return session.selection();
    return p.handles();
}

std::expected<kit::Answer, EngineError> several(Session& session, const kit::Params& p) {
    auto list = p.opt_value("grips");
    if (!list) return std::unexpected(list.error());
    auto hot = hot_grips(*list);
    if (!hot) return std::unexpected(p.bad(hot.error()));

    Vec2 d;
    auto delta = p.opt_point("delta");
    if (!delta) return std::unexpected(delta.error());
    if (*delta) {
        d = **delta;
    } else {
        Vec2 base;
        auto b = p.opt_point("base");
        if (!b) return std::unexpected(b.error());
        if (*b) {
            base = **b;
        } else {
            auto e = curves::entity(session, hot->front().handle);
            if (!e) return std::unexpected(e.error());
            const auto grips = e->kind.grips();
            if (hot->front().index >= grips.size()) return std::unexpected(p.bad(msg::kNoSuchGrip));
            base = grips[hot->front().index];
        }
        auto to = p.opt_point("to");
        if (!to) return std::unexpected(to.error());
        if (!*to) return std::unexpected(p.missing("to"));
        d = **to - base;
    }
    auto allowed = followers(session, p);
    if (!allowed) return std::unexpected(allowed.error());
    auto copy = p.opt_boolean("copy");
    if (!copy) return std::unexpected(copy.error());
    auto written = stretch_grips(session, *hot, *allowed, d, copy->value_or(false));
    if (!written) return std::unexpected(written.error());
    if (written->empty()) return std::unexpected(p.bad(msg::kNothingStretched));
    return kit::Answer::added(*written);
}

}  // namespace

Edits stretched(const Session& session, std::span<const HotGrip> hot, std::span<const Handle> allowed, Vec2 d) {
    auto doc = session.doc();
    if (!doc) return {};
    const brivok_doc::Drawing& drawing = **doc;
    hot = hot.first(std::min(hot.size(), kMaxGrips));
    allowed = allowed.first(std::min(allowed.size(), kMaxGrips));

    std::unordered_map<Handle, Met> met;
    const auto meet = [&](Handle h) -> const Met& {
        auto [at, fresh] = met.try_emplace(h);
        if (fresh) {
            at->second.entity = drawing.entity(h);
            if (at->second.entity) at->second.grips = at->second.entity->kind.grips();
        }
        return at->second;
    };
    std::vector<GripPoint> points;
    for (std::size_t pos = 0; pos < allowed.size(); ++pos) {
        const Met& m = meet(allowed[pos]);
        for (std::size_t j = 0; j < m.grips.size(); ++j) points.push_back({m.grips[j].x, m.grips[j].y, pos, j});
    }
    std::sort(points.begin(), points.end(), [](const GripPoint& a, const GripPoint& b) { return a.x < b.x; });

    Moves moves;
    std::vector<GripPoint> hits;
    for (const HotGrip& g : hot) {
        const Met& m = meet(g.handle);
        if (!m.entity || g.index >= m.grips.size()) continue;
        const Vec2 at = m.grips[g.index];
        const Vec2 to = at + d;
        moves.add(g.handle, g.index, to);
        const double tol = coincidence(at);
        if (!std::isfinite(tol)) continue;
        // Every allowed entity other than the grip's own follows through its first grip there.
        hits.clear();
        const auto from = std::lower_bound(points.begin(), points.end(), at.x - tol,
                                           [](const GripPoint& p, double x) { return p.x < x; });
        for (auto it = from; it != points.end() && it->x <= at.x + tol; ++it) {
            if (allowed[it->pos] != g.handle && at.dist({it->x, it->y}) <= tol) hits.push_back(*it);
        }
        std::sort(hits.begin(), hits.end(), [](const GripPoint& a, const GripPoint& b) {
            return a.pos != b.pos ? a.pos < b.pos : a.grip < b.grip;
        });
        for (std::size_t k = 0; k < hits.size(); ++k) {
            if (k > 0 && hits[k].pos == hits[k - 1].pos) continue;
            moves.add(allowed[hits[k].pos], hits[k].grip, to);
        }
    }

    Edits out;
    for (const Entry& entry : moves.entries()) {
        const Met& m = meet(entry.handle);
        if (!m.entity || locked(drawing, *m.entity)) continue;
        const ent::EntityKind& original = m.entity->kind;
        ent::EntityKind kind = original;
        bool any = false;
        if (const auto* band = original.get_if<ent::EntityKind::Type::MLine>()) {
            // Its vertices move together, so that a gap is placed once against all of them: one
            // vertex after another would measure it from an end about to move.
            ent::MLine r = *band;
            std::vector<std::pair<std::size_t, Vec2>> at;
            for (const auto& [grip, to] : entry.moves) {
                if (grip < r.vertices.size() && std::isfinite(to.x) && std::isfinite(to.y)) at.emplace_back(grip, to);
            }
            if (at.empty()) continue;
            ent::mline::move_vertices(r, at);
            out.emplace_back(entry.handle, ent::EntityKind(std::move(r)));
            continue;
        }
        for (const auto& [grip, to] : entry.moves) {
            // The grip numbered as it was picked: an earlier move may have closed up or opened a
            // polyline segment, and with it taken away or added a midpoint grip before this one.
            const auto now = grips::same_grip(original, kind, grip);
            if (!now) continue;
            if (auto next = grips::stretch_grip(kind, *now, to)) {
                kind = std::move(*next);
                any = true;
            }
        }
        if (any) out.emplace_back(entry.handle, std::move(kind));
    }
    return out;
}

std::expected<std::vector<Handle>, EngineError> stretch_grips(Session& session, std::span<const HotGrip> hot,
                                                              std::span<const Handle> allowed, Vec2 d, bool copy) {
    if (!session.has_document()) return std::unexpected(EngineError::no_document());
    Edits edits = stretched(session, hot, allowed, d);
    std::vector<Handle> out;
    if (edits.empty()) return out;
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    return write_edits(**drawing, edits, d, copy);
}

std::expected<kit::Answer, EngineError> stretch(Session& session, const kit::Params& p) {
    auto given = p.opt_object_handle("handle");
    if (!given) return std::unexpected(given.error());
    std::optional<Handle> h = *given;
    if (!h) {
        if (auto t = p.handles(); t && !t->empty()) h = t->front();
    }
    if (!h) return std::unexpected(p.missing("handle"));
    auto index_read = p.opt_integer("index");
    if (!index_read) return std::unexpected(index_read.error());
    if (!*index_read) return std::unexpected(p.missing("index"));
    if (**index_read < 0) return std::unexpected(p.missing("index"));
    const auto index = static_cast<std::size_t>(**index_read);
    auto to_read = p.opt_point("to");
    if (!to_read) return std::unexpected(to_read.error());
    if (!*to_read) return std::unexpected(p.missing("to"));
    const Vec2 to = **to_read;
    if (curves::is_locked(session, *h)) return std::unexpected(kit::message(kit::msg::kLockedLayer));
    auto source = curves::entity(session, *h);
    if (!source) return std::unexpected(source.error());
    auto first = grips::stretch_grip(source->kind, index, to);
    if (!first) return std::unexpected(p.bad(msg::kStretchFailed));
    Edits edits;
    edits.emplace_back(*h, std::move(*first));

    // Selected entities sharing the dragged grip's position follow it. As with several grips,
    // the followers are the `handles` when given, else the selection: `handle` names the
    // dragged entity only.
    const Vec2 g = source->kind.grips()[index];
    const double tol = coincidence(g);
    auto others = followers(session, p);
    if (!others) return std::unexpected(others.error());
    for (Handle m : *others) {
        if (std::any_of(edits.begin(), edits.end(), [&](const auto& e) { return e.first == m; })) continue;
        if (curves::is_locked(session, m)) continue;
        auto other = curves::entity(session, m);
        if (!other) continue;
        const auto grips = other->kind.grips();
        const auto at = std::find_if(grips.begin(), grips.end(), [&](Vec2 q) { return q.dist(g) <= tol; });
        if (at == grips.end()) continue;
        if (auto kind = grips::stretch_grip(other->kind, static_cast<std::size_t>(at - grips.begin()), to)) {
            edits.emplace_back(m, std::move(*kind));
        }
    }

    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    brivok_doc::Drawing& dr = **drawing;
    for (auto& [handle, kind] : edits) {
        if (const auto stored = dr.entity(handle)) follow_text(dr, *stored, kind);
    }
    auto handles = write_edits(dr, edits, to - g, false);
    if (!handles) return std::unexpected(handles.error());
    kit::Answer a = kit::Answer::object();
    a.set("handle", *h).set("handles", std::span<const Handle>(*handles));
    return a;
}

namespace {

std::expected<kit::Answer, EngineError> run_grip_stretch(Session& session, const kit::Params& p) {
    if (p.has("grips")) return several(session, p);
    return stretch(session, p);
}

std::expected<kit::Answer, EngineError> run_grip_move(Session& session, const kit::Params& p) {
    auto mode = p.opt_text("mode");
    if (!mode) return std::unexpected(mode.error());
    const bool move_form =
        (*mode && brivok_base::ascii::iequals(**mode, "move")) || (!p.has("index") && p.has("base"));
    if (!move_form) return stretch(session, p);
    auto t = p.handles();
    if (!t) return std::unexpected(t.error());
    auto base = base_point(session, p, *t);
    if (!base) return std::unexpected(base.error());
    auto to = p.opt_point("to");
    if (!to) return std::unexpected(to.error());
    if (!*to) return std::unexpected(p.missing("to"));
    auto copy = p.opt_boolean("copy");
    if (!copy) return std::unexpected(copy.error());
    return apply(session, *t, brivok_geom::Mat3::translation(**to - *base), copy->value_or(false));
}

}  // namespace

const kit::Register stretch_commands{
    kit::Command("grip.move", "Grip Stretch", kRowDefaults)
        .params(
            "{handle?, handles?, index, to} (stretch the grip) | {handles?, index, baseHandle?, to, mode: \"move\", "
            "copy?} (move about the grip)")
        .schema(kGripMoveParams)
        .run(&run_grip_move),
    kit::Command("grip.stretch", "Grip Stretch", kRowDefaults)
        .params(
            "{handle?, handles?, index, to} | {grips: [[handle, index], ...] (several hot grips), delta | to (+ "
            "base?), handles?, copy?}")
        .schema(kGripStretchParams)
        .run(&run_grip_stretch),
};

}  // namespace brivok_engine::cmd::gripcmds
