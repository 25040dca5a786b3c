// STRETCH: its JSON face (one crossing window) and its typed face (boxes, picks and words).
#include "engine/cmd/modify/stretch.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/viewport_view.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/kit/dim_style.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/transform.hpp"
#include "engine/doc_state.hpp"
#include "engine/select/select.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify {

namespace {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;
using brivok_geom::Bounds2;
using brivok_geom::Mat3;
using brivok_geom::Vec3;
using Kind = Input::Kind;
using Type = ent::EntityKind::Type;

bool caught(std::span<const Bounds2> windows, Vec2 p) {
    return std::ranges::any_of(windows, [p](const Bounds2& w) {
        return w.min.x <= p.x && p.x <= w.max.x && w.min.y <= p.y && p.y <= w.max.y;
    });
}

// Moves the point's x and y when a window catches it.
void stretch_point(Vec3& p, std::span<const Bounds2> windows, Vec2 d) {
    if (!caught(windows, p.xy())) return;
    p.x += d.x;
    p.y += d.y;
}

Bounds2 box(Vec2 a, Vec2 b) {
    return Bounds2::of(Vec2{std::min(a.x, b.x), std::min(a.y, b.y)}, Vec2{std::max(a.x, b.x), std::max(a.y, b.y)});
}

std::expected<void, EngineError> in_reach(Vec2 d) {
    if (internal::within_reach(d)) return {};
    return std::unexpected(kit::message(msg::kDisplacementTooLarge));
}

using internal::kPointEnter;

// A dimension whose text alone the windows moved, as stored before the stretch.
struct StretchedText {
    Handle handle;
    ent::Entity before;
};

// Whether the stretch moved the dimension's text and none of its other points.
bool text_moved_alone(const ent::Dimension& was, const ent::Dimension& now) {
    return !(was.textMid == now.textMid) && was.defpt == now.defpt && was.p13 == now.p13 && was.p14 == now.p14 &&
           was.p15 == now.p15 && was.p16 == now.p16;
}

bool text_moved_alone(const ent::EntityKind& before, const ent::EntityKind& after) {
    const auto* was = before.get_if<Type::Dimension>();
    const auto* now = after.get_if<Type::Dimension>();
    return was != nullptr && now != nullptr && text_moved_alone(*was, *now);
}

// The dimension line follows a text the windows moved alone, as it follows one moved by its grip.
std::expected<void, EngineError> follow_stretched_texts(brivok_doc::Drawing& drawing,
                                                        std::span<const StretchedText> texts) {
    for (const StretchedText& t : texts) {
        const auto now = drawing.entity(t.handle);
        const auto* dim = now ? now->kind.get_if<Type::Dimension>() : nullptr;
        if (dim == nullptr) continue;
        ent::Dimension followed = *dim;
        kit::follow_moved_text(drawing, t.before, followed);
        if (followed == *dim) continue;
        auto changed = drawing.modify_entity(t.handle, [&](ent::Entity& e) { e.kind = ent::EntityKind(std::move(followed)); });
        if (!changed) return std::unexpected(EngineError::from(changed.error()));
    }
    return {};
}

// A viewport's sides go with the corners the windows catch, as its corner grips take them: a side
// moves across when a corner of it is caught and none of the side facing it, so one corner caught
// drags that corner and the two of a side move that side alone; the view keeps its scale. False
// when the windows catch all four corners or none, for the rule that moves a viewport whole.
bool stretch_viewport_box(ent::Viewport& vp, std::span<const Bounds2> windows, Vec2 d) {
    const Vec2 half = Vec2(std::fabs(vp.width), std::fabs(vp.height)) * 0.5;
    Vec2 lo = vp.center.xy() - half;
    Vec2 hi = vp.center.xy() + half;
    const bool ll = caught(windows, lo);
    const bool lr = caught(windows, {hi.x, lo.y});
    const bool ur = caught(windows, hi);
    const bool ul = caught(windows, {lo.x, hi.y});
    const int count = int{ll} + int{lr} + int{ur} + int{ul};
    if (count == 0 || count == 4) return false;
    const bool left = ll || ul;
    const bool right = lr || ur;
    const bool bottom = ll || lr;
    const bool top = ul || ur;
    if (left != right) (left ? lo : hi).x += d.x;
    if (bottom != top) (bottom ? lo : hi).y += d.y;
    // A box the move would flatten stays as it was.
    ent::Viewport resized = vp;
    if (ent::reframe_viewport(resized, lo, hi)) vp = std::move(resized);
    return true;
}

}  // namespace

void stretch_entity(ent::EntityKind& kind, std::span<const Bounds2> windows, Vec2 d) {
    switch (kind.type()) {
        case Type::Line: {
            auto* l = kind.get_if<Type::Line>();
            stretch_point(l->a, windows, d);
            stretch_point(l->b, windows, d);
            return;
        }
        case Type::Arc: stretch_point(kind.get_if<Type::Arc>()->center, windows, d); return;
        case Type::LwPolyline:
            for (auto& v : kind.get_if<Type::LwPolyline>()->vertices) {
                if (caught(windows, v.p)) v.p += d;
            }
            return;
        case Type::Solid:
        case Type::Trace:
            for (Vec3& c : kind.as<ent::Solid>()->corners) stretch_point(c, windows, d);
            return;
        case Type::Dimension: {
            auto* dim = kind.get_if<Type::Dimension>();
            // Radial, angular and arc-length dimensions are defined by their points 15 and 16 as
            // well (a diameter's far point, an angle's vertex); linear, aligned and ordinate ones
            // keep them unused.
            using Tag = ent::DimKind::Tag;
            const Tag tag = dim->kind.tag;
            const bool all_points = tag != Tag::Linear && tag != Tag::Aligned && tag != Tag::Ordinate;
            Vec3* const own[] = {&dim->p13, &dim->p14, &dim->defpt, &dim->textMid, &dim->p15, &dim->p16};
            const std::span<Vec3* const> points(own, all_points ? 6 : 4);
            // One the window holds whole goes as a move takes it.
            if (std::ranges::all_of(points, [&](const Vec3* p) { return caught(windows, p->xy()); })) {
                kind.transform(Mat3::translation(d));
                return;
            }
            const ent::Dimension was = *dim;
            for (Vec3* p : points) stretch_point(*p, windows, d);
            // A text moved without the dimension's points was placed by hand: drawn at home,
            // it would not have moved at all.
            if (text_moved_alone(was, *dim)) dim->userTextPos = true;
            // Drawn again from its points, when one of them moved.
            if (!(*dim == was)) dim->block.reset();
            return;
        }
        case Type::Viewport: {
            auto* vp = kind.get_if<Type::Viewport>();
            // A viewport clipped by an object takes its outline from that object.
            if (!vp->clip && stretch_viewport_box(*vp, windows, d)) return;
            [[fallthrough]];
        }
        default: {
            const auto grips = kind.grips();
            if (!grips.empty() && caught(windows, grips.front())) kind.transform(Mat3::translation(d));
            return;
        }
    }
}

namespace {

// Stretches the objects by the windows, for both faces: what the windows move whole takes what
// is kept of its place along, as a move does; a dimension text moved alone is followed as a hand
// moves it; a dimension whose points moved apart is drawn with its text at its new home.
std::expected<void, EngineError> stretch_objects(internal::DrawingAccess& access, std::span<const Handle> handles,
                                                 std::span<const Bounds2> windows, Vec2 d) {
    const Mat3 shift = Mat3::translation(d);
    std::vector<Handle> whole;
    std::vector<Handle> reshaped;
    std::vector<StretchedText> texts;
    for (Handle h : handles) {
        bool moved_whole = false;
        auto changed = access.write().modify_entity(h, [&](ent::Entity& e) {
            ent::EntityKind shifted = e.kind;
            shifted.transform(shift);
            // Only a dimension whose text point the windows catch can have its text moved alone.
            std::optional<ent::Entity> was;
            if (const auto* dim = e.kind.get_if<Type::Dimension>(); dim != nullptr && caught(windows, dim->textMid.xy())) {
                was = e;
            }
            stretch_entity(e.kind, windows, d);
            moved_whole = e.kind == shifted;
            if (was && text_moved_alone(was->kind, e.kind)) texts.push_back({h, std::move(*was)});
        });
        if (!changed) return std::unexpected(EngineError::from(changed.error()));
        (moved_whole ? whole : reshaped).push_back(h);
    }
    access.write().transform_kept(whole, shift);
    if (auto followed = follow_stretched_texts(access.write(), texts); !followed) {
        return std::unexpected(followed.error());
    }
    kit::settle_dim_texts(access.write(), reshaped);
    return {};
}

constexpr kit::Param kStretchParams[] = {
    kit::points("window").required(),
    // The row shows `delta` alone; callers of the older form give `from` and `to` instead.
    kit::point("delta").unlisted(),
    kit::point("from").unlisted(),
    kit::point("to").unlisted(),
};

// {window: [[x,y],[x,y]], delta | from, to} -> {"stretched": n}: the entities of the current
// space that the crossing window catches, those on locked layers left out.
std::expected<kit::Answer, EngineError> run_stretch(Session& session, const kit::Params& p) {
    auto corners = p.points("window");
    if (!corners) return std::unexpected(p.bad(msg::kWindowRequired));
    if (corners->size() < 2) return std::unexpected(p.bad(msg::kWindowCorners));
    auto d = internal::displacement(p, false);
    if (!d) return std::unexpected(d.error());
    if (!internal::within_reach(*d)) return std::unexpected(p.bad(msg::kDisplacementOutOfReach));
    auto access = internal::DrawingAccess::of(session);
    if (!access) return std::unexpected(access.error());
    const Bounds2 window = box((*corners)[0], (*corners)[1]);
    std::vector<Handle> found = select::select_window(access->read(), session.space(), window, true);
    internal::LockTest locks;
    std::erase_if(found, [&](Handle h) {
        const auto e = access->read().entity(h);
        return e && locks.locked(access->read(), e->common.layer);
    });
    if (auto r = stretch_objects(*access, found, std::span<const Bounds2>(&window, 1), *d); !r) {
        return std::unexpected(r.error());
    }
    kit::Answer a = kit::Answer::object();
    a.set("stretched", found.size());
    return a;
}

}  // namespace

StepResult StretchM::begin(Session& session) {
    session.set_selection({});
    session.echo(std::string(msg::kStretchSelect));
    return Step::Continue;
}

void StretchM::add(Session& session, const std::vector<Handle>& handles, bool whole) {
    if (removing_) {
        std::unordered_set<Handle> out;
        for (Handle h : handles) {
            if (in_selected_.erase(h) != 0) out.insert(h);
            in_movers_.erase(h);
        }
        std::erase_if(selected_, [&](Handle h) { return out.contains(h); });
        std::erase_if(movers_, [&](Handle h) { return out.contains(h); });
    } else {
        for (Handle h : handles) {
            if (in_selected_.insert(h).second) selected_.push_back(h);
            if (whole && in_movers_.insert(h).second) movers_.push_back(h);
        }
    }
    if (handles.empty()) {
        session.echo(std::string(kit::msg::kNoneFound));
    } else {
        session.echo(kit::msg::found(handles.size(), selected_.size()));
    }
    session.mirror_selection(selected_);
}

StepResult StretchM::word(Session& session, const std::string& typed) {
    const std::string w = ascii::lower(ascii::trim(typed));
    if (w == "w" || w == "window") {
        mode_ = Mode::Window;
    } else if (w == "c" || w == "crossing") {
        mode_ = Mode::Crossing;
    } else if (w == "a" || w == "add") {
        removing_ = false;
    } else if (w == "r" || w == "remove") {
        removing_ = true;
    } else if (w == "all" || w == "l" || w == "last" || w == "p" || w == "previous") {
        auto state = session.state();
        if (!state) return std::unexpected(state.error());
        const brivok_doc::Drawing& drawing = *(*state)->current;
        std::vector<Handle> list;
        if (w == "p" || w == "previous") {
            list = select::still_visible(drawing, session.space(), (*state)->previous_selection);
        } else if (w != "all") {
            // As at every selection prompt.
            if (auto last = select::last_visible(drawing, session.space())) list.push_back(*last);
        } else if (const auto* store = drawing.space(session.space())) {
            for (const auto& e : *store) {
                if (drawing.is_visible(*e)) list.push_back(e->handle);
            }
        }
        add(session, list, true);
    } else if (w == "f" || w == "fence" || w == "cp" || w == "wp") {
        session.echo(std::string(msg::kStretchNoPolygon));
    } else {
        session.echo(std::string(kit::msg::kInvalidSelection));
    }
    return Step::Continue;
}

StepResult StretchM::gather(Session& session, const Input& in) {
    if (in.is(Kind::Point) || in.is(Kind::Pick)) {
        const Vec2 p = in.where();
        if (corner_) {
            auto d = session.doc();
            if (!d) return std::unexpected(d.error());
            const Vec2 a = *corner_;
            const bool crossing = mode_ == Mode::Crossing || (mode_ == Mode::Automatic && a.x > p.x);
            const Bounds2 rect = box(a, p);
            mode_ = Mode::Automatic;
            corner_.reset();
            auto found = select::select_window(**d, session.space(), rect, crossing);
            if (!removing_) windows_.push_back(rect);
            add(session, found, false);
            return Step::Continue;
        }
        if (mode_ == Mode::Automatic) {
            auto d = session.doc();
            if (!d) return std::unexpected(d.error());
            if (auto h = curves::pick_at(session, p)) {
                add(session, {*h}, true);
                return Step::Continue;
            }
        }
        corner_ = p;
        return Step::Continue;
    }
    if (in.is(Kind::Handles)) {
        add(session, in.handle_list(), true);
        return Step::Continue;
    }
    if (in.is(Kind::Text) || in.is(Kind::Keyword)) return word(session, in.str());
    if (in.is(Kind::Enter)) {
        if (corner_ || mode_ != Mode::Automatic) {
            corner_.reset();
            mode_ = Mode::Automatic;
            return Step::Continue;
        }
        if (selected_.empty()) return Step::Done;
        session.remember_selection(selected_);
        stage_ = Stage::Base;
    }
    return Step::Continue;
}

StepResult StretchM::input(Session& session, const Input& in) {
    const bool point = in.is(Kind::Point) || in.is(Kind::Pick);
    switch (stage_) {
        case Stage::Gathering: return gather(session, in);
        case Stage::Base:
            if (point) {
                base_ = in.where();
                stage_ = Stage::Second;
            } else if (in.is(Kind::Enter) || in.is_keyword("Displacement")) {
                stage_ = Stage::Displacement;
            }
            return Step::Continue;
        case Stage::Displacement:
            if (point) return apply(session, in.where());
            // The default 0,0 moves nothing.
            return in.is(Kind::Enter) ? Step::Done : Step::Continue;
        case Stage::Second:
            if (point) return apply(session, in.where() - *base_);
            if (in.is(Kind::Enter)) return apply(session, *base_);
            return Step::Continue;
    }
    return Step::Continue;
}

StepResult StretchM::apply(Session& session, Vec2 d) {
    if (auto r = in_reach(d); !r) return std::unexpected(r.error());
    std::vector<Handle> moving;
    std::vector<Handle> stretching;
    for (Handle h : selected_) (in_movers_.contains(h) ? moving : stretching).push_back(h);
    if (auto moved = transform_entities(session, moving, Mat3::translation(d), false, stretching); !moved) {
        return std::unexpected(moved.error());
    }
    auto access = internal::DrawingAccess::of(session);
    if (!access) return std::unexpected(access.error());
    internal::LockTest locks;
    std::erase_if(stretching, [&](Handle h) {
        const auto e = access->read().entity(h);
        return e && locks.locked(access->read(), e->common.layer);
    });
    if (auto r = stretch_objects(*access, stretching, windows_, d); !r) return std::unexpected(r.error());
    session.set_selection({});
    return Step::Done;
}

Prompt StretchM::prompt(const Session&) const {
    switch (stage_) {
        case Stage::Gathering: {
            constexpr Accept accept{.point = true, .text = true, .enter = true};
            if (corner_) {
                Prompt p("Specify opposite corner", accept);
                p.base = corner_;
                return p;
            }
            if (mode_ != Mode::Automatic) return Prompt("Specify first corner", accept);
            return Prompt(removing_ ? "Remove objects" : "Select objects", accept);
        }
        case Stage::Base: return Prompt("Specify base point", kPointEnter).kw({"Displacement"}).with_default("Displacement");
        case Stage::Displacement: return Prompt("Specify displacement", kPointEnter).with_default("0,0");
        case Stage::Second: {
            Prompt p("Specify second point or <use first point as displacement>", kPointEnter);
            p.base = base_;
            return p;
        }
    }
    return {};
}

void StretchM::preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    const auto line = [&out](Vec2 a, Vec2 b) { out.push_back(ent::Line{a.to3(), b.to3()}); };
    if (stage_ == Stage::Gathering && corner_) {
        const Vec2 c = *corner_;
        line(c, {cursor.x, c.y});
        line({cursor.x, c.y}, cursor);
        line(cursor, {c.x, cursor.y});
        line({c.x, cursor.y}, c);
        return;
    }
    if (stage_ != Stage::Second || !base_) return;
    auto d = session.doc();
    if (!d) return;
    const Vec2 delta = cursor - *base_;
    const Mat3 move = Mat3::translation(delta);
    const std::size_t n = std::min(selected_.size(), kPreviewLimit);
    for (std::size_t i = 0; i < n; ++i) {
        const auto e = (*d)->entity(selected_[i]);
        if (!e) continue;
        ent::EntityKind k = e->kind;
        if (in_movers_.contains(selected_[i])) {
            k.transform(move);
        } else {
            stretch_entity(k, windows_, delta);
        }
        out.push_back(std::move(k));
    }
    line(*base_, cursor);
}

namespace {

MachineResult stretch_machine(Session&) { return std::make_unique<StretchM>(); }

}  // namespace

const kit::Register stretch_commands{
    kit::Command("stretch", "Stretch", kRowDefaults)
        .menu({"Modify", "Stretch"})
        .aliases({"s"})
        .params("{window: [[x,y],[x,y]], delta: [dx,dy]}")
        .schema(kStretchParams)
        .machine(&stretch_machine)
        .run(&run_stretch),
};

}  // namespace brivok_engine::cmd::modify
