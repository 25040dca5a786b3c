// The shared dimension placement: the new record, its addition and association, the last
// dimension, the object look-ups and the text sub-prompts.

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/prim.hpp"
#include "engine/assoc/index.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/msg.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/object_edit.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::annotate {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

}  // namespace

std::string style(const Session& session) {
    if (auto d = session.doc()) {
        if (const auto* v = (*d)->header.get("DIMSTYLE")) {
            if (const std::string* s = v->if_text()) return *s;
        }
    }
    return "Standard";
}

bool assoc_enabled(const Session& session) {
    auto d = session.doc();
    if (!d) return false;
    const auto* v = (*d)->header.get("DIMASSOC");
    if (v == nullptr) return true;
    const auto n = v->as_i64();
    return !n || *n != 0;
}

ent::EntityKind dim(const Session& session, const ent::DimKind& kind, Vec2 defpt, Vec2 p13, Vec2 p14, Vec2 p15,
                    Vec2 p16, std::string text) {
    ent::Dimension d;
    d.kind = kind;
    d.defpt = defpt.to3();
    d.p13 = p13.to3();
    d.p14 = p14.to3();
    d.p15 = p15.to3();
    d.p16 = p16.to3();
    d.text = std::move(text);
    d.style = style(session);
    if (auto doc = session.doc()) d.overrides = (*doc)->dim_overrides();
    return ent::EntityKind(std::move(d));
}

std::expected<Handle, EngineError> add_dim(Session& session, ent::EntityKind kind, std::optional<Handle> source) {
    if (auto* d = kind.get_if<Type::Dimension>(); d != nullptr) {
        if (auto doc = session.doc()) {
            const auto in = source ? (*doc)->space_of(*source) : std::nullopt;
            const auto space = in.value_or(session.space());
            kit::settle_dim_text(**doc, *d, kit::placing_scale(**doc, *d, space));
            if (d->assoc.empty() && assoc_enabled(session)) d->assoc = assoc::reassociate(**doc, space, *d);
        }
    }
    auto h = session.add_entity(std::move(kind));
    if (!h) return std::unexpected(h.error());
    if (source) {
        const Handle made[] = {*h};
        if (auto moved = kit::beside_source(session, *source, made); !moved) return std::unexpected(moved.error());
    }
    set_last_dim(session, *h);
    return *h;
}

std::expected<kit::Answer, EngineError> added_dim(Session& session, ent::EntityKind kind,
                                                  std::optional<Handle> source) {
    auto h = add_dim(session, std::move(kind), source);
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}

StepResult finish(Session& session, ent::EntityKind kind) {
    auto h = add_dim(session, std::move(kind));
    if (!h) return std::unexpected(h.error());
    return Step::Done;
}

// Held by the drawing, so that undo, redo and a refused command restore it with the entities: a
// handle an undone dimension had is given out again, and it must not become the last dimension.
std::optional<Handle> last_dim(const Session& session) {
    auto d = session.doc();
    return d ? (*d)->last_dimension : std::nullopt;
}

void set_last_dim(Session& session, std::optional<Handle> handle) {
    if (last_dim(session) == handle) return;
    if (auto d = session.doc_mut()) (*d)->last_dimension = handle;
}

std::optional<Handle> pick_at(const Session& session, Vec2 p) { return curves::pick_at(session, p); }

std::optional<std::pair<Vec2, double>> circle_of(const Session& session, Handle handle) {
    auto d = session.doc();
    if (!d) return std::nullopt;
    const auto e = (*d)->entity(handle);
    if (!e) return std::nullopt;
    const auto c = curves::circle_of(e->kind);
    if (!c) return std::nullopt;
    return std::pair{c->center, c->radius};
}

std::optional<brivok_geom::Segment> segment_at(const Session& session, Handle handle, Vec2 p) {
    auto d = session.doc();
    if (!d) return std::nullopt;
    const auto e = (*d)->entity(handle);
    if (!e) return std::nullopt;
    if (const auto* l = e->kind.get_if<Type::Line>()) return brivok_geom::Segment::line(l->a.xy(), l->b.xy());
    if (const auto* a = e->kind.get_if<Type::Arc>()) return brivok_geom::Segment::arc(assoc::arc_geom(*a), true);
    if (const auto* pl = e->kind.get_if<Type::LwPolyline>()) {
        std::optional<brivok_geom::Segment> best;
        double best_d = 0.0;
        for (const auto& s : pl->polyline().segments()) {
            const double dist = s.closest(p).dist(p);
            if (!best || dist < best_d) {
                best = s;
                best_d = dist;
            }
        }
        return best;
    }
    return std::nullopt;
}

std::optional<std::pair<Vec2, Vec2>> object_extent(const Session& session, Handle handle, std::optional<Vec2> picked) {
    auto d = session.doc();
    if (!d) return std::nullopt;
    const auto e = (*d)->entity(handle);
    if (!e) return std::nullopt;
    if (const auto* c = e->kind.get_if<Type::Circle>()) {
        const Vec2 m = c->center.xy();
        return std::pair{Vec2(m.x - c->radius, m.y), Vec2(m.x + c->radius, m.y)};
    }
    // The segment picked, not the polyline's first.
    if (picked && e->kind.type() == Type::LwPolyline) {
        if (auto seg = segment_at(session, handle, *picked)) return std::pair{seg->start(), seg->end()};
    }
    for (const auto& prim : e->kind.prims()) {
        if (const auto* s = prim.as<ent::Prim::Seg>()) return std::pair{s->seg.start(), s->seg.end()};
    }
    return std::nullopt;
}

// ---- DimText ----

void DimText::keyword(std::string_view k) {
    if (k == "Text" || k == "Mtext") stage_ = Stage::Text;
    if (k == "Angle") stage_ = Stage::Angle;
}

std::optional<Prompt> DimText::prompt() const {
    switch (stage_) {
        case Stage::Text: return Prompt(std::string(msg::kEnterText), Accept{.text = true, .enter = true}).whole_line();
        case Stage::Angle: return Prompt(std::string(msg::kTextAngle), Accept{.number = true, .enter = true});
        case Stage::Idle: break;
    }
    return std::nullopt;
}

bool DimText::answer(Session& session, const Input& in) {
    switch (stage_) {
        case Stage::Idle: return false;
        case Stage::Text:
            if (in.is(Input::Kind::Text)) text_ = in.str();
            stage_ = Stage::Idle;
            return true;
        case Stage::Angle:
            if (in.is(Input::Kind::Text)) {
                auto a = session.angle_settings().direction(in.str());
                if (!a) {
                    session.echo(std::string(kit::msg::kValidAngle));
                    return true;
                }
                angle_ = *a;
            }
            stage_ = Stage::Idle;
            return true;
    }
    return false;
}

void DimText::apply(ent::EntityKind& kind) const {
    if (auto* d = kind.get_if<Type::Dimension>()) {
        d->text = text_;
        d->textRotation = angle_;
    }
}

}  // namespace brivok_engine::cmd::annotate
