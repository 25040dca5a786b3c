// AREA: the area and perimeter of an outline of corner points or of one object, with running
// totals in the add and subtract modes.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/region.hpp"
#include "geom/region.hpp"
#include "engine/cmd/inquiry/inquiry.hpp"
#include "engine/cmd/inquiry/internal.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::inquiry {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using brivok_geom::kPi;
using brivok_geom::kTau;
using brivok_geom::Polyline;

constexpr std::string_view kNoArea = "object has no area";
constexpr std::string_view kNoAreaSource = "`points` or `handle` is required";

// Holes are found from the geometry, not from the loops' own flags; loops nested deeper than the
// island style fills are left out, as the hatch is drawn without them.
Measure hatch_measure(const ent::Hatch& hatch) {
    const std::optional<std::size_t> kept = ent::island_depth_kept(hatch.style);
    std::vector<Polyline> lines;
    std::vector<std::vector<Vec2>> outlines;
    std::vector<brivok_geom::Bounds2> boxes;
    for (const auto& loop : hatch.loops) {
        Polyline pl{loop.vertices, true};
        const auto box = pl.bounds();
        boxes.push_back(box);
        // A chord tolerance relative to the loop's size: a fixed one gives millions of points on
        // a huge arc.
        const double size = box.is_empty() ? 0.0 : box.width() + box.height();
        const double tol = std::isfinite(size) && size > 0 ? size * 1e-6 : 1e-6;
        outlines.push_back(pl.tessellate(tol));
        lines.push_back(std::move(pl));
    }
    Measure m;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        std::size_t around = 0;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (k != j && brivok_geom::region::loop_inside(outlines[j], j, outlines[k], k, boxes[k])) ++around;
        }
        if (kept && around > *kept) continue;
        const double a = std::abs(lines[j].area());
        m.area += around % 2 == 1 ? -a : a;
        m.perimeter += lines[j].len();
    }
    return m;
}

bool full_ellipse(const ent::Ellipse& e) {
    const double s = e.end - e.start;
    if (!std::isfinite(s)) return true;
    double r = std::fmod(s, kTau);
    if (r < 0) r += kTau;
    return r >= kTau || r <= 1e-9 || kTau - r < 1e-9;
}

enum class Mode : std::uint8_t { Single, Add, Subtract };

class AreaM final : public Interactive {
public:
    std::string name() const override { return "AREA"; }

    Prompt prompt(const Session&) const override {
        const Accept point_enter{.point = true, .enter = true};
        const std::string prefix = mode_ == Mode::Add ? "(ADD mode) " : mode_ == Mode::Subtract ? "(SUBTRACT mode) " : "";
        if (objects_) return Prompt(prefix + "Select objects", Accept{.point = true, .select = true, .enter = true});
        if (length_mode_) return Prompt("Specify length of line", Accept{.number = true, .enter = true});
        if (points_.size() == 1) {
            Prompt p = Prompt(prefix + "Specify next point", point_enter).kw({"Arc", "Length", "Undo"});
            p.base = points_.back();
            return p;
        }
        if (points_.size() >= 2) {
            Prompt p = Prompt(prefix + "Specify next point", point_enter)
                           .kw({"Arc", "Length", "Undo", "Total"})
                           .with_default("Total");
            p.base = points_.back();
            return p;
        }
        Prompt p("Specify first corner point", point_enter);
        switch (mode_) {
            case Mode::Single: return std::move(p).kw({"Object", "Add area", "Subtract area"}).with_default("Object");
            case Mode::Add: return std::move(p).kw({"Object", "Subtract area"});
            case Mode::Subtract: break;
        }
        return std::move(p).kw({"Object", "Add area"});
    }

    StepResult input(Session& session, const Input& in) override {
        if (objects_) return select(session, in);
        if (length_mode_) {
            auto q = internal::length_input(points_, in);
            if (!q) return std::unexpected(q.error());
            if (*q) {
                points_.push_back(**q);
                internal::continue_from(session, points_);
            }
            length_mode_ = false;
            return Step::Continue;
        }
        if (in.is(Input::Kind::Point)) {
            points_.push_back(in.where());
            return Step::Continue;
        }
        if (in.is_keyword("Undo")) {
            if (!points_.empty()) points_.pop_back();
            internal::continue_from(session, points_);
            return Step::Continue;
        }
        if (in.is_keyword("Total") || (in.is(Input::Kind::Enter) && !points_.empty())) {
            return close(session) ? Step::Done : Step::Continue;
        }
        if (in.is(Input::Kind::Enter)) {
            if (mode_ != Mode::Single) return Step::Done;
            objects_ = true;
            return Step::Continue;
        }
        if (in.is_keyword("Object")) {
            objects_ = true;
        } else if (in.is_keyword("Length")) {
            length_mode_ = true;
        } else if (in.is_keyword("Add area")) {
            mode_ = Mode::Add;
        } else if (in.is_keyword("Subtract area")) {
            mode_ = Mode::Subtract;
        } else if (in.is(Input::Kind::Keyword)) {
            session.echo(fmt::format("{}: not available yet", in.str()));
        }
        return Step::Continue;
    }

    void preview(const Session&, Vec2 c, std::vector<ent::EntityKind>& out) const override {
        if (points_.empty() || objects_ || length_mode_) return;
        ent::LwPolyline pl;
        for (Vec2 p : points_) pl.vertices.push_back({p, 0.0, 0.0, 0.0});
        pl.vertices.push_back({c, 0.0, 0.0, 0.0});
        pl.closed = true;
        out.push_back(std::move(pl));
    }

private:
    StepResult select(Session& session, const Input& in) {
        if (in.is(Input::Kind::Handles)) {
            for (Handle h : in.handle_list()) {
                auto m = object_area(session, h);
                if (!m) {
                    session.echo("The selected object has no area.");
                    continue;
                }
                if (measured(session, *m)) return Step::Done;
            }
            return Step::Continue;
        }
        if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) {
            session.echo("*Invalid selection*");
            return Step::Continue;
        }
        if (in.is(Input::Kind::Enter)) {
            objects_ = false;
            return mode_ == Mode::Single ? Step::Done : Step::Continue;
        }
        return Step::Continue;
    }

    // Reports one measurement and adds it to the running total; true when the command ends.
    bool measured(Session& session, Measure m) {
        session.echo(area_text(session, m));
        if (mode_ == Mode::Single) return true;
        total_ += mode_ == Mode::Add ? m.area : -m.area;
        session.echo("Total area = " + internal::fmt_area(session, total_));
        return false;
    }

    bool close(Session& session) {
        const std::vector<Vec2> pts = std::exchange(points_, {});
        if (pts.size() >= 3) return measured(session, area_of(pts));
        return mode_ == Mode::Single;
    }

    std::vector<Vec2> points_;
    double total_ = 0.0;
    bool objects_ = false;
    bool length_mode_ = false;
    Mode mode_ = Mode::Single;
};

}  // namespace

Measure area_of(const std::vector<Vec2>& points) {
    Measure m;
    const std::size_t n = points.size();
    if (n >= 3) {
        double s = 0.0;
        const Vec2 p0 = points[0];
        for (std::size_t i = 1; i + 1 < n; ++i) s += (points[i] - p0).cross(points[i + 1] - p0);
        m.area = std::abs(s) / 2.0;
    }
    for (std::size_t i = 0; i < n; ++i) m.perimeter += points[i].dist(points[(i + 1) % n]);
    return m;
}

std::string area_text(const Session& session, Measure m) {
    return fmt::format("Area = {}, Perimeter = {}", internal::fmt_area(session, m.area), internal::fmt_d(session, m.perimeter));
}

std::expected<Measure, EngineError> object_area(const Session& session, Handle handle) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(EngineError::no_document());
    const auto e = (*doc)->entity(handle);
    if (!e) return std::unexpected(bad("area", "no such object"));
    const ent::EntityKind& kind = e->kind;
    switch (kind.type()) {
        case Type::Circle: {
            const double r = kind.get_if<Type::Circle>()->radius;
            return Measure{kPi * r * r, kTau * r};
        }
        case Type::Ellipse: {
            const auto& el = *kind.get_if<Type::Ellipse>();
            if (!full_ellipse(el)) break;
            const double a = std::hypot(el.major.x, el.major.y);
            const double b = el.ratio * a;
            // The perimeter as every other measure of the curve takes it, not a closed-form
            // estimate that is 0.08 % short at a ratio of 0.1.
            const brivok_geom::curve::Ellipse whole{el.center.xy(), el.major.xy(), el.ratio, 0.0, kTau};
            return Measure{kPi * a * b, whole.length()};
        }
        case Type::LwPolyline: {
            const Polyline pl{kind.get_if<Type::LwPolyline>()->vertices, true};
            return Measure{std::abs(pl.area()), pl.len()};
        }
        case Type::Hatch: return hatch_measure(*kind.get_if<Type::Hatch>());
        case Type::Region: {
            const auto& r = *kind.get_if<Type::Region>();
            return Measure{r.area(), r.perimeter()};
        }
        default: break;
    }
    return std::unexpected(bad("area", kNoArea));
}

namespace {

constexpr kit::Param kAreaParams[] = {kit::points("points"), kit::handles()};

std::expected<kit::Answer, EngineError> run_area(Session& session, const kit::Params& p) {
    Measure m;
    auto pts = p.opt_points("points");
    if (!pts) return std::unexpected(pts.error());
    if (*pts) {
        m = area_of(**pts);
    } else {
        auto handles = p.handles();
        if (!handles) return std::unexpected(handles.error());
        if (handles->empty()) return std::unexpected(p.bad(kNoAreaSource));
        auto got = object_area(session, handles->front());
        if (!got) return std::unexpected(got.error());
        m = *got;
    }
    kit::Answer a = kit::Answer::object();
    a.set("area", m.area).set("message", area_text(session, m)).set("perimeter", m.perimeter);
    return a;
}

MachineResult area_machine(Session&) { return std::make_unique<AreaM>(); }

}  // namespace

const kit::Register area_commands{
    kit::Command("area", "Area", kRowDefaults)
        .menu({"Tools", "Inquiry", "Area"})
        .aliases({"aa"})
        .params("{points: [[x,y],...]} | {handle}")
        .schema(kAreaParams)
        .machine(&area_machine)
        .run(&run_area),
};

}  // namespace brivok_engine::cmd::inquiry
