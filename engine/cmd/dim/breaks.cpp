// DIMBREAK: gaps in the dimension and extension lines where other objects cross them, found
// automatically, given by two points, or taken away.
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "base/ascii.hpp"
#include "doc/anno.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/prim.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/dimedit.hpp"
#include "engine/cmd/dim/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/dim_style.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/select/select.hpp"
#include "engine/session.hpp"
#include "geom/bounds.hpp"
#include "geom/intersect.hpp"
#include "render/dim/dimension.hpp"

namespace brivok_engine::cmd::annotate::dimedit {

namespace {

namespace ent = brivok_doc::entity;
namespace isect = brivok_geom::intersect;
using Type = ent::EntityKind::Type;
using brivok_geom::Bounds2;

constexpr std::string_view kDimBreakId = "dimbreak";

enum class BreakMode : std::uint8_t { Auto, Manual, Remove };

// The breaks asked for, as both faces give them: `only` the objects that break (auto; none:
// every crossing object), `first` and `second` the gap's ends (manual), `size` the automatic
// gaps' length.
struct BreakAsk {
    BreakMode mode = BreakMode::Auto;
    std::optional<double> size;
    std::optional<std::vector<Handle>> only;
    Vec2 first;
    Vec2 second;
};

// Defined below; the machine and the run function share it.
std::expected<std::size_t, EngineError> break_dims(Session& session, std::vector<Handle> dims, const BreakAsk& ask);

constexpr std::size_t kMaxCandidates = 20'000;
constexpr std::size_t kMaxCrossings = 1000;
// Piece-against-primitive tests per call. Candidates are filtered by each dimension's box, so a
// drawing needs this many only when one object of a huge number of pieces lies under many
// dimensions; beyond it the call is refused rather than left running for minutes.
constexpr std::uint64_t kMaxTests = 50'000'000;

// The gap when the parameters give none: an eighth of DIMSCALE, 0.125 when DIMSCALE is not a
// usable scale; for an annotative dimension an eighth of the annotation scale it is drawn at, as
// its arrows and text are (an eighth of DIMSCALE was a gap no plot showed).
double default_size(const brivok_doc::Drawing& drawing, Handle h) {
    const auto e = drawing.entity(h);
    const double scale = e && brivok_doc::anno::is_annotative(*e) ? kit::drawn_scale(drawing, *e)
                                                                   : drawing.header.f64("DIMSCALE", 1.0);
    const double s = 0.125 * scale;
    return s > 0.0 && s < 1e12 ? s : 0.125;
}

// The primitives that can cross a line piece: straight and arc pieces, circles, rays and
// construction lines.
bool crossing_kind(const ent::Prim& p) {
    return p.as<ent::Prim::Seg>() != nullptr || p.as<ent::Prim::Circle>() != nullptr ||
           p.as<ent::Prim::Ray>() != nullptr;
}

// A box round the primitive; none for rays and construction lines, which reach everywhere.
std::optional<Bounds2> prim_box(const ent::Prim& p) {
    if (const auto* s = p.as<ent::Prim::Seg>()) {
        if (const auto* l = s->seg.as_line()) return Bounds2::from_points({l->a, l->b});
        const auto& a = s->seg.as_arc()->arc;
        const Vec2 r(a.radius, a.radius);
        return Bounds2::of(a.center - r, a.center + r);
    }
    if (const auto* c = p.as<ent::Prim::Circle>()) {
        const Vec2 r(c->radius, c->radius);
        return Bounds2::of(c->center - r, c->center + r);
    }
    return std::nullopt;
}

bool meets(const Bounds2& a, const Bounds2& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

// Adds a point unless one within 1e-9 is there already; false once the list is full.
bool collect(std::vector<Vec2>& out, Vec2 p) {
    for (const Vec2 q : out) {
        if (q.dist(p) <= 1e-9) return true;
    }
    out.push_back(p);
    return out.size() < kMaxCrossings;
}

// The points where one piece g-h meets one primitive.
template <class F>
bool piece_crossings(Vec2 g, Vec2 h, const ent::Prim& prim, F&& add) {
    const Vec2 b = h - g;
    if (const auto* s = prim.as<ent::Prim::Seg>()) {
        for (const Vec2 p : isect::intersect_segments_ext(brivok_geom::Segment::line(g, h), s->seg, false)) {
            if (!add(p)) return false;
        }
    } else if (const auto* c = prim.as<ent::Prim::Circle>()) {
        for (const auto& hit : isect::line_circle({g, h}, {c->center, c->radius})) {
            if (hit.t >= -1e-9 && hit.t <= 1 + 1e-9 && !add(hit.point)) return false;
        }
    } else if (const auto* r = prim.as<ent::Prim::Ray>()) {
        const double d = b.cross(r->dir);
        if (std::fabs(d) < std::max(b.len() * r->dir.len(), 1e-300) * 1e-14) return true;
        const double s = (r->base - g).cross(r->dir) / d;
        const double t = (r->base - g).cross(b) / d;
        if (s < -1e-9 || s > 1 + 1e-9 || (r->ray && t < -1e-9)) return true;
        return add(g + b * s);
    }
    return true;
}

// The breaking primitives of one space, gathered once per call: the first 20000 qualifying
// entities in store order, each with its range of primitives that can cross a line.
struct Candidates {
    struct Item {
        Handle handle;
        std::size_t first = 0;  // into prims
        std::size_t end = 0;
    };
    std::vector<Item> items;
    std::vector<ent::Prim> prims;
    std::vector<std::optional<Bounds2>> boxes;  // one per primitive
    std::unordered_map<Handle, std::size_t> index_of;
    std::shared_ptr<const spatial::SpatialIndex> index;
};

Candidates gather(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                  const std::optional<std::unordered_set<Handle>>& only) {
    Candidates c;
    const auto* store = drawing.space(space);
    for (const auto& e : *store) {
        if (c.items.size() >= kMaxCandidates) break;
        const Type t = e->kind.type();
        if (only ? !only->contains(e->handle) : (t == Type::Text || t == Type::MText || t == Type::Dimension)) {
            continue;
        }
        Candidates::Item item{e->handle, c.prims.size(), 0};
        for (auto& p : e->kind.prims()) {
            if (!crossing_kind(p)) continue;
            c.boxes.push_back(prim_box(p));
            c.prims.push_back(std::move(p));
        }
        item.end = c.prims.size();
        c.index_of.emplace(e->handle, c.items.size());
        c.items.push_back(item);
    }
    c.index = select::index_for(drawing, space);
    return c;
}

struct Found {
    Handle handle;
    std::vector<Vec2> points;
};

// The crossings of each dimension with the candidates of its own space.
std::expected<std::vector<Found>, EngineError> auto_crossings(const Session& session,
                                                              const brivok_doc::Drawing& drawing,
                                                              const std::vector<Handle>& dims,
                                                              const std::optional<std::vector<Handle>>& objects) {
    std::optional<std::unordered_set<Handle>> only;
    if (objects) only.emplace(objects->begin(), objects->end());
    std::vector<std::pair<brivok_doc::Space, Candidates>> spaces;
    std::vector<Found> out;
    std::vector<ent::Prim> near;
    std::vector<std::size_t> hits;
    std::uint64_t tests = 0;
    for (const Handle h : dims) {
        const auto e = drawing.entity(h);
        const auto* d = e ? e->kind.get_if<Type::Dimension>() : nullptr;
        if (d == nullptr) continue;
        // Each dimension is broken by the objects of its own space, whichever space is current.
        const brivok_doc::Space space = drawing.space_of(h).value_or(session.space());
        if (drawing.space(space) == nullptr) return std::unexpected(bad(kDimBreakId, msg::kNoCurrentSpace));
        auto at = std::find_if(spaces.begin(), spaces.end(), [&](const auto& s) { return s.first == space; });
        if (at == spaces.end()) {
            spaces.emplace_back(space, gather(drawing, space, only));
            at = spaces.end() - 1;
        }
        const Candidates& cands = at->second;

        ent::Entity bare = *e;
        bare.kind.as<ent::Dimension>()->marks.breaks.clear();
        const auto lines = brivok_render::dimension_in(drawing, bare).lines;
        Bounds2 box;
        for (const auto& l : lines) {
            for (const Vec2 p : l) box.add(p);
        }
        // The candidates near the dimension, in store order.
        hits.clear();
        select::candidates(drawing, space, cands.index.get(), box, true, false, [&](const select::Candidate& c) {
            if (c.entity->handle == h) return true;
            if (auto i = cands.index_of.find(c.entity->handle); i != cands.index_of.end()) hits.push_back(i->second);
            return true;
        });
        std::sort(hits.begin(), hits.end());
        near.clear();
        for (const std::size_t i : hits) {
            const auto& item = cands.items[i];
            for (std::size_t k = item.first; k < item.end; ++k) {
                if (!cands.boxes[k] || meets(*cands.boxes[k], box)) near.push_back(cands.prims[k]);
            }
        }
        for (const auto& l : lines) tests += (l.size() - 1) * near.size();
        if (tests > kMaxTests) {
            return std::unexpected(bad(kDimBreakId, msg::crossing_tests(kMaxTests)));
        }
        out.push_back(Found{h, crossings(lines, near)});
    }
    return out;
}

class DimBreakM final : public Interactive {
public:
    std::string name() const override { return "DIMBREAK"; }

    Prompt prompt(const Session&) const override {
        if (phase_) return phase_->prompt();
        const Accept pick{.point = true, .select = true, .enter = true};
        if (dims_.empty()) return Prompt(std::string(msg::kBreakDimension), pick).kw({"Multiple"});
        if (manual_) {
            Prompt p(std::string(points_.empty() ? msg::kFirstBreakPoint : msg::kSecondBreakPoint),
                     Accept{.point = true, .enter = true});
            if (!points_.empty()) p.base = points_.front();
            return p;
        }
        Prompt p(std::string(msg::kObjectToBreak), pick);
        if (!objects_.empty()) return p;
        if (dims_.size() == 1) return std::move(p).kw({"Auto", "Manual", "Remove"}).with_default("Auto");
        return std::move(p).kw({"Auto", "Remove"}).with_default("Auto");
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        if (phase_) {
            auto fed = phase_->feed(session, in);
            if (!fed) return std::unexpected(fed.error());
            switch (fed->outcome) {
                case kit::SelectPhase::Outcome::Selecting: return Step::Continue;
                case kit::SelectPhase::Outcome::Nothing: return Step::Done;
                case kit::SelectPhase::Outcome::Finished: break;
            }
            phase_.reset();
            dims_ = dims_of(session, fed->handles);
            return dims_.empty() ? Step::Done : Step::Continue;
        }
        if (dims_.empty()) {
            if (in.is(Input::Kind::Enter)) return Step::Cancel;
            if (in.is_keyword("Multiple")) {
                phase_.emplace();
                phase_->reset();
                return Step::Continue;
            }
            if (in.is(Input::Kind::Handles) && !in.handle_list().empty()) {
                const auto dims = dims_of(session, in.handle_list());
                if (dims.empty()) {
                    session.echo(std::string(msg::kNotADimension));
                } else {
                    dims_ = {dims.front()};
                }
            }
            return Step::Continue;
        }
        if (manual_) {
            if (in.is(Input::Kind::Enter)) return Step::Cancel;
            if (!in.is(Input::Kind::Point)) return Step::Continue;
            if (points_.empty()) {
                points_.push_back(in.where());
                return Step::Continue;
            }
            return run(session, BreakAsk{.mode = BreakMode::Manual, .size = {}, .only = {}, .first = points_.front(), .second = in.where()});
        }
        if (in.is_keyword("Auto")) return run(session, BreakAsk{});
        if (in.is_keyword("Remove")) return run(session, BreakAsk{.mode = BreakMode::Remove, .size = {}, .only = {}, .first = {}, .second = {}});
        if (in.is_keyword("Manual")) {
            manual_ = true;
            return Step::Continue;
        }
        if (in.is(Input::Kind::Handles)) {
            for (const Handle h : in.handle_list()) {
                if (std::find(dims_.begin(), dims_.end(), h) == dims_.end() &&
                    std::find(objects_.begin(), objects_.end(), h) == objects_.end()) {
                    objects_.push_back(h);
                }
            }
            return Step::Continue;
        }
        if (in.is(Input::Kind::Enter)) {
            BreakAsk ask;
            if (!objects_.empty()) ask.only = objects_;
            return run(session, ask);
        }
        return Step::Continue;
    }

private:
    StepResult run(Session& session, const BreakAsk& ask) {
        auto dims = dims_of(session, dims_);
        std::expected<std::size_t, EngineError> changed = std::unexpected(bad(kDimBreakId, msg::kSelectDimensions));
        if (!dims.empty()) changed = break_dims(session, std::move(dims), ask);
        return echo_changed(session, changed);
    }

    std::vector<Handle> dims_;
    std::vector<Handle> objects_;
    std::vector<Vec2> points_;
    std::optional<kit::SelectPhase> phase_;
    bool manual_ = false;
};

}  // namespace

std::vector<Vec2> crossings(const std::vector<std::vector<Vec2>>& lines, std::span<const ent::Prim> prims) {
    std::vector<Vec2> out;
    auto add = [&](Vec2 p) { return collect(out, p); };
    for (const auto& line : lines) {
        for (std::size_t i = 1; i < line.size(); ++i) {
            for (const auto& prim : prims) {
                if (!piece_crossings(line[i - 1], line[i], prim, add)) return out;
            }
        }
    }
    return out;
}

namespace {

// The breaks a dimension keeps: all of them, or only the manual ones (which the automatic mode
// leaves in place).
std::size_t breaks_of(const brivok_doc::Drawing& drawing, Handle h, bool with_auto) {
    const auto e = drawing.entity(h);
    const auto* d = e ? e->kind.get_if<Type::Dimension>() : nullptr;
    if (d == nullptr) return 0;
    if (with_auto) return d->marks.breaks.size();
    return static_cast<std::size_t>(
        std::count_if(d->marks.breaks.begin(), d->marks.breaks.end(), [](const ent::DimBreak& b) { return !b.automatic; }));
}

std::expected<std::size_t, EngineError> break_dims(Session& session, std::vector<Handle> dims, const BreakAsk& ask) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    switch (ask.mode) {
        case BreakMode::Remove:
            return edit_dims(session, dims, [](ent::Dimension& d) {
                if (d.marks.breaks.empty()) return false;
                d.marks.breaks.clear();
                return true;
            });
        case BreakMode::Manual: {
            if (ask.first.dist(ask.second) <= 1e-12) return std::unexpected(bad(kDimBreakId, msg::kBreakPointsDiffer));
            const ent::DimBreak manual{((ask.first + ask.second) * 0.5).to3(), ask.first.dist(ask.second), false};
            if (breaks_of(**doc, dims.front(), true) + 1 > ent::kMaxSavedBreaks) {
                return std::unexpected(bad(kDimBreakId, msg::breaks_limit(ent::kMaxSavedBreaks)));
            }
            return edit_dims(session, {dims.front()}, [&](ent::Dimension& d) {
                d.marks.breaks.push_back(manual);
                return true;
            });
        }
        case BreakMode::Auto: break;
    }
    // A dimension named twice is broken once: repeats would only repeat the work.
    std::unordered_set<Handle> seen;
    std::erase_if(dims, [&](Handle h) { return !seen.insert(h).second; });
    auto found = auto_crossings(session, **doc, dims, ask.only);
    if (!found) return std::unexpected(found.error());
    // Refused before anything changes: breaks beyond what a file keeps would be lost on saving.
    for (const Found& f : *found) {
        if (breaks_of(**doc, f.handle, false) + f.points.size() > ent::kMaxSavedBreaks) {
            return std::unexpected(bad(kDimBreakId, msg::breaks_limit(ent::kMaxSavedBreaks)));
        }
    }
    std::size_t n = 0;
    for (const Found& f : *found) {
        auto one = edit_dims(session, {f.handle}, [&](ent::Dimension& d) {
            std::erase_if(d.marks.breaks, [](const ent::DimBreak& b) { return b.automatic; });
            const double size = ask.size.value_or(default_size(**doc, f.handle));
            for (const Vec2 p : f.points) d.marks.breaks.push_back(ent::DimBreak{p.to3(), size, true});
            return true;
        });
        if (!one) return std::unexpected(one.error());
        n += *one;
    }
    return n;
}

// `first?/second?` names `second` only after the slash; a mode of the wrong type is refused
// rather than taken for auto, which rewrites the breaks.
constexpr kit::Param kDimbreakParams[] = {
    kit::handles(),
    kit::text("mode"),
    kit::handle_list("objects"),
    kit::point("first"),
    // Named in the row only as `first?/second?`.
    kit::point("second").unlisted(),
    kit::number("size").positive(),
};

std::expected<kit::Answer, EngineError> run_dimbreak(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    auto dims = dims_of(session, *targets);
    if (dims.empty()) return std::unexpected(p.bad(msg::kSelectDimensions));
    auto given_mode = p.opt_text("mode");
    if (!given_mode) return std::unexpected(given_mode.error());
    const std::string mode = brivok_base::ascii::lower(given_mode->value_or("auto"));
    if (!session.has_document()) return std::unexpected(EngineError::no_document());
    auto size = p.opt_number("size");
    if (!size) return std::unexpected(size.error());
    BreakAsk ask;
    ask.size = *size;
    if (mode == "remove") {
        ask.mode = BreakMode::Remove;
    } else if (mode == "manual") {
        ask.mode = BreakMode::Manual;
        auto first = p.opt_point("first");
        if (!first) return std::unexpected(first.error());
        if (!*first) return std::unexpected(p.missing("first"));
        auto second = p.opt_point("second");
        if (!second) return std::unexpected(second.error());
        if (!*second) return std::unexpected(p.missing("second"));
        ask.first = **first;
        ask.second = **second;
    } else if (mode == "auto") {
        auto objects = p.opt_handle_list("objects");
        if (!objects) return std::unexpected(objects.error());
        ask.only = std::move(*objects);
    } else {
        return std::unexpected(p.bad(msg::unknown_break_mode(mode)));
    }
    auto changed = break_dims(session, std::move(dims), ask);
    if (!changed) return std::unexpected(changed.error());
    kit::Answer a = kit::Answer::object();
    a.set("changed", *changed);
    return a;
}

MachineResult dimbreak_machine(Session&) { return std::make_unique<DimBreakM>(); }

}  // namespace

const kit::Register breaks_commands{
    kit::Command("dimbreak", "Dimension Break", kRowDefaults)
        .menu({"Dimension", "Dimension Break"})
        .params(
            "{handles?, mode?: auto|manual|remove (default auto), objects?: [hex] (auto: the objects that break; "
            "default all crossing objects), first?/second?: [x,y] (manual), size?: number (default 0.125 \u00d7 "
            "DIMSCALE)}")
        .schema(kDimbreakParams)
        .machine(&dimbreak_machine)
        .run(&run_dimbreak),
};

}  // namespace brivok_engine::cmd::annotate::dimedit
