// UNION, SUBTRACT and INTERSECT of regions. Only boundaries that neither cross nor touch are
// handled: every loop of one region then lies wholly inside or outside the other, and the
// result is a choice of whole loops.
#include <algorithm>
#include <cmath>
#include <memory>


#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/inquiry/internal.hpp"
#include "engine/cmd/inquiry/regions/regions.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/handle_arrays.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "geom/curve.hpp"
#include "geom/intersect.hpp"

namespace brivok_engine::cmd::inquiry::regions {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using brivok_geom::Vec2;
using Polygons = std::vector<std::vector<Vec2>>;

constexpr std::string_view kOverlap = "Combining regions whose boundaries overlap is not available yet.";
constexpr std::string_view kTooComplex = "These regions are too complex to combine.";
constexpr std::string_view kEmpty = "The result is empty: the regions were erased.";
constexpr std::string_view kSameSpace = "Regions in different spaces can't be combined.";
constexpr std::uint64_t kMaxPairs = 50'000'000;
constexpr std::size_t kMaxLoops = 10'000;

bool contains(const std::vector<Vec2>& q, Vec2 p) {
    bool in = false;
    for (std::size_t j = 0, k = q.size() - 1; j < q.size(); k = j++) {
        if ((p.y < q[j].y) != (p.y < q[k].y) &&
            p.x < (p.y - q[j].y) * (q[k].x - q[j].x) / (q[k].y - q[j].y) + q[j].x) {
            in = !in;
        }
    }
    return in;
}

// Whether the loop's sample point (the midpoint of its first edge of some length) is inside
// the region; none for a loop without such an edge.
std::optional<bool> inside(const std::vector<Vec2>& loop, const Polygons& region) {
    const std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = loop[i];
        const Vec2 b = loop[(i + 1) % n];
        if (a.dist(b) <= 1e-12) continue;
        const Vec2 p = (a + b) * 0.5;
        std::size_t count = 0;
        for (const auto& poly : region) {
            if (poly.size() >= 3 && contains(poly, p)) ++count;
        }
        return count % 2 == 1;
    }
    return std::nullopt;
}

std::vector<brivok_geom::curve::Line> edges(const Polygons& polys) {
    std::vector<brivok_geom::curve::Line> out;
    for (const auto& p : polys) {
        for (std::size_t i = 0; i < p.size(); ++i) out.push_back({p[i], p[(i + 1) % p.size()]});
    }
    return out;
}

std::expected<bool, EngineError> boundaries_meet(const Polygons& pa, const Polygons& pb, double tol) {
    const auto ea = edges(pa);
    const auto eb = edges(pb);
    if (!eb.empty() && ea.size() > kMaxPairs / eb.size()) return std::unexpected(EngineError::message(std::string(kTooComplex)));
    for (const auto& a : ea) {
        for (const auto& b : eb) {
            if (brivok_geom::intersect::line_line(a, b) || a.dist(b.a) < 10 * tol || b.dist(a.a) < 10 * tol) return true;
        }
    }
    return false;
}

// What a combination leaves: the kept region, none when the result was empty and every region
// was erased.
struct Combined {
    std::optional<Handle> kept;
    std::string_view message() const { return kept ? std::string_view() : kEmpty; }
};

// The handle member as text, or null for an empty result.
struct KeptHandle {
    std::optional<Handle> handle;
};
void serialize(brivok_base::json::Sink& sink, const KeptHandle& k) {
    if (k.handle) {
        sink.string(k.handle->hex());
    } else {
        sink.null();
    }
}

kit::Answer combined_answer(const Combined& c) {
    kit::Answer a = kit::Answer::object();
    a.record("handle", KeptHandle{c.kept}).set("message", c.message());
    return a;
}

// Writes the result: the other regions go, the kept one takes the loops (or goes too).
std::expected<void, EngineError> apply(Session& session, Handle keep, std::vector<HatchLoop> loops,
                                       const std::vector<Handle>& handles) {
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    for (Handle h : handles) {
        if (h != keep) (*d)->remove_entity(h);
    }
    if (loops.empty()) {
        (*d)->remove_entity(keep);
        return {};
    }
    auto r = (*d)->modify_entity(keep, [&loops](ent::Entity& e) { e.kind = Region{std::move(loops)}; });
    if (!r) return std::unexpected(EngineError::from(r.error()));
    return {};
}

std::expected<void, EngineError> same_space(const std::vector<Found>& list) {
    for (const Found& f : list) {
        if (f.layout != list.front().layout) return std::unexpected(EngineError::message(std::string(kSameSpace)));
    }
    return {};
}

// acc op region, with the overlap refusal for boundaries that meet.
std::expected<std::vector<HatchLoop>, EngineError> step(const std::vector<HatchLoop>& acc, const Region& r, Op op) {
    auto got = combine(Region{acc}, r, op);
    if (!got) return std::unexpected(got.error());
    if (!*got) return std::unexpected(EngineError::message(std::string(kOverlap)));
    return std::move(**got);
}

std::expected<Combined, EngineError> fold(Session& session, const std::vector<Handle>& handles, Op op) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(EngineError::no_document());
    // Regions on locked layers are passed over: the result replaces the regions it took.
    const auto list = regions(**doc, kit::unlocked(session, handles));
    if (list.empty()) return std::unexpected(EngineError::message("Select at least one region."));
    if (auto same = same_space(list); !same) return std::unexpected(same.error());
    std::vector<HatchLoop> acc = list.front().region.loops;
    for (std::size_t i = 1; i < list.size(); ++i) {
        auto next = step(acc, list[i].region, op);
        if (!next) return std::unexpected(next.error());
        acc = std::move(*next);
    }
    std::vector<Handle> all;
    for (const Found& f : list) all.push_back(f.handle);
    const bool has_loops = !acc.empty();
    if (auto w = apply(session, list.front().handle, std::move(acc), all); !w) return std::unexpected(w.error());
    return Combined{has_loops ? std::optional<Handle>(list.front().handle) : std::nullopt};
}

// The regions a subtraction keeps: those among `from` off locked layers.
std::vector<Found> from_regions(const Session& session, const std::vector<Handle>& from) {
    auto doc = session.doc();
    return doc ? regions(**doc, kit::unlocked(session, from)) : std::vector<Found>{};
}

std::expected<Combined, EngineError> subtract(Session& session, const std::vector<Handle>& from, const std::vector<Handle>& remove) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(EngineError::no_document());
    const auto f = from_regions(session, from);
    const auto r = regions(**doc, kit::unlocked(session, remove));
    if (f.empty()) return std::unexpected(EngineError::message("Select regions to subtract from."));
    std::vector<Found> both = f;
    both.insert(both.end(), r.begin(), r.end());
    if (auto same = same_space(both); !same) return std::unexpected(same.error());
    std::vector<HatchLoop> acc = f.front().region.loops;
    for (std::size_t i = 1; i < f.size(); ++i) {
        auto next = step(acc, f[i].region, Op::Union);
        if (!next) return std::unexpected(next.error());
        acc = std::move(*next);
    }
    for (const Found& x : r) {
        if (std::ranges::any_of(f, [&x](const Found& y) { return y.handle == x.handle; })) {
            return std::unexpected(EngineError::message("A region can't be subtracted from itself."));
        }
        auto next = step(acc, x.region, Op::Subtract);
        if (!next) return std::unexpected(next.error());
        acc = std::move(*next);
    }
    std::vector<Handle> all;
    for (const Found& x : both) all.push_back(x.handle);
    const bool has_loops = !acc.empty();
    if (auto w = apply(session, f.front().handle, std::move(acc), all); !w) return std::unexpected(w.error());
    return Combined{has_loops ? std::optional<Handle>(f.front().handle) : std::nullopt};
}

class SubtractM final : public Interactive {
public:
    std::string name() const override { return "SUBTRACT"; }
    Prompt prompt(const Session&) const override { return phase_.prompt(); }
    StepResult begin(Session& session) override {
        session.echo("Select regions to subtract from ..");
        phase_.reset();
        return Step::Continue;
    }
    StepResult input(Session& session, const Input& in) override {
        auto fed = phase_.feed(session, in);
        if (!fed) return std::unexpected(fed.error());
        if (fed->outcome == kit::SelectPhase::Outcome::Selecting) return Step::Continue;
        if (fed->outcome == kit::SelectPhase::Outcome::Nothing) return Step::Done;
        if (!from_) {
            from_ = std::move(fed->handles);
            phase_.reset();
            session.set_selection({});
            session.echo("Select regions to subtract ..");
            return Step::Continue;
        }
        const std::vector<Handle> from = *std::exchange(from_, std::nullopt);
        auto r = subtract(session, from, fed->handles);
        if (!r) {
            // The regions to take away can be chosen again; a first selection without a region
            // would only fail again, so the regions to keep are chosen anew (as the refusal asks).
            phase_.reset();
            if (!from_regions(session, from).empty()) from_ = from;
            return std::unexpected(r.error());
        }
        if (const std::string_view message = r->message(); !message.empty()) session.echo(std::string(message));
        session.set_selection({});
        return Step::Done;
    }

private:
    kit::SelectPhase phase_;
    std::optional<std::vector<Handle>> from_;
};

}  // namespace

std::vector<Found> regions(const brivok_doc::Drawing& d, const std::vector<Handle>& handles) {
    std::vector<Found> out;
    for (Handle h : handles) {
        const auto e = d.entity(h);
        if (!e) continue;
        const auto* r = e->kind.get_if<Type::Region>();
        if (r == nullptr) continue;
        const auto space = d.space_of(h);
        std::optional<std::string> layout;
        if (space && !space->is_model()) layout = space->layout();
        out.push_back({h, *r, std::move(layout)});
    }
    return out;
}

std::expected<std::optional<std::vector<HatchLoop>>, EngineError> combine(const Region& a, const Region& b, Op op) {
    brivok_geom::Bounds2 box = a.bounds();
    const auto bb = b.bounds();
    if (!bb.is_empty()) {
        box.add(bb.min);
        box.add(bb.max);
    }
    double tol = 1e-12;
    if (!box.is_empty()) tol = std::max(1e-6 * (box.width() + box.height()), 1e-12);
    if (!std::isfinite(tol)) return std::unexpected(EngineError::message(std::string(kTooComplex)));
    const Polygons pa = a.tessellate(tol);
    const Polygons pb = b.tessellate(tol);
    auto meet = boundaries_meet(pa, pb, tol);
    if (!meet) return std::unexpected(meet.error());
    if (*meet) return std::optional<std::vector<HatchLoop>>();

    const bool a_inside = op == Op::Intersect;   // loops of a kept when inside b
    const bool b_inside = op != Op::Union;       // loops of b kept when inside a
    std::vector<HatchLoop> out;
    for (std::size_t i = 0; i < a.loops.size(); ++i) {
        if (inside(pa[i], pb) == a_inside) out.push_back(a.loops[i]);
    }
    for (std::size_t i = 0; i < b.loops.size(); ++i) {
        if (inside(pb[i], pa) == b_inside) out.push_back(b.loops[i]);
    }
    if (out.size() > kMaxLoops) return std::unexpected(EngineError::message("Too many loops."));
    std::erase_if(out, [](const HatchLoop& l) { return l.vertices.size() < 2; });
    Region result{std::move(out)};
    result.renest();
    return std::optional<std::vector<HatchLoop>>(std::move(result.loops));
}

namespace {

constexpr kit::Param kRegionsParams[] = {kit::handles()};
constexpr kit::Param kSubtractParams[] = {
    kit::value("from").required().described("array of handles"),
    kit::value("remove").required().described("array of handles"),
};

std::expected<kit::Answer, EngineError> run_union(Session& session, const kit::Params& p) {
    auto hs = p.handles();
    if (!hs) return std::unexpected(hs.error());
    auto c = fold(session, *hs, Op::Union);
    if (!c) return std::unexpected(c.error());
    return combined_answer(*c);
}

std::expected<kit::Answer, EngineError> run_intersect(Session& session, const kit::Params& p) {
    auto hs = p.handles();
    if (!hs) return std::unexpected(hs.error());
    auto c = fold(session, *hs, Op::Intersect);
    if (!c) return std::unexpected(c.error());
    return combined_answer(*c);
}

std::expected<kit::Answer, EngineError> run_subtract(Session& session, const kit::Params& p) {
    auto from = kit::listed_handles(p, "from");
    if (!from) return std::unexpected(from.error());
    auto remove = kit::listed_handles(p, "remove");
    if (!remove) return std::unexpected(remove.error());
    auto c = subtract(session, *from, *remove);
    if (!c) return std::unexpected(c.error());
    return combined_answer(*c);
}

MachineResult union_machine(Session&) { return std::make_unique<kit::SelectRun>("union", "UNION"); }
MachineResult intersect_machine(Session&) { return std::make_unique<kit::SelectRun>("intersect", "INTERSECT"); }
MachineResult subtract_machine(Session&) { return std::make_unique<SubtractM>(); }

}  // namespace

const kit::Register boolean_commands{
    kit::Command("union", "Union", {.enabled = &has_doc, .undo = true})
        .menu({"Modify", "Solid Editing", "Union"})
        .aliases({"uni"})
        .params("{handles?} (regions)")
        .schema(kRegionsParams)
        .machine(&union_machine)
        .run(&run_union),
    kit::Command("subtract", "Subtract", {.enabled = &has_doc, .undo = true})
        .menu({"Modify", "Solid Editing", "Subtract"})
        .aliases({"su"})
        .params("{from: [handles], remove: [handles]} (regions)")
        .schema(kSubtractParams)
        .machine(&subtract_machine)
        .run(&run_subtract),
    kit::Command("intersect", "Intersect", {.enabled = &has_doc, .undo = true})
        .menu({"Modify", "Solid Editing", "Intersect"})
        .aliases({"in"})
        .params("{handles?} (regions)")
        .schema(kRegionsParams)
        .machine(&intersect_machine)
        .run(&run_intersect),
};

}  // namespace brivok_engine::cmd::inquiry::regions
