// HELIX: the helix parameters after a spline approximation of it. Read from the parameters; the
// spline serves only to find the top of a helix whose parameters do not give its height. Written
// with the spline first, then the parameters and the exact values in this program's extended data.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "doc/entity/descriptor.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"

namespace brivok_io::dxf_kinds {

namespace {

namespace entity = brivok_doc::entity;
namespace gc = brivok_dxf::gc;

using brivok_dxf::Tag;
using brivok_geom::Vec3;
using entity::helix::HelixConstrain;

// The last group `code` of a range with y and z from the first groups code + 10 and code + 20
// after it; none without such a group.
std::optional<Vec3> last_point(Tags range, std::int32_t code) {
    std::size_t at = range.size();
    for (std::size_t i = range.size(); i-- > 0;)
        if (range[i].code == code) {
            at = i;
            break;
        }
    if (at == range.size()) return std::nullopt;
    const dxf_read::T rest(range.subspan(at));
    return Vec3(range[at].f64(), rest.f(code + 10), rest.f(code + 20));
}

bool helix_near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

// The start angle, top radius and height this program keeps in its xdata of a helix it wrote,
// exact where the groups give them only to within rounding; taken when they still agree with the
// groups (another program may have changed the helix and kept the xdata).
void exact_values(Tags tags, Vec3 start, entity::Helix& h) {
    const Tags x = dxf_read::xdata(tags, "BRIVOK");
    std::string buf;
    std::size_t i = 0;
    while (i < x.size() && !(x[i].code == gc::kXdataString && dxf_read::text_view(x[i], buf) == "HELIX")) ++i;
    std::vector<double> v;
    for (++i; i < x.size() && x[i].code == gc::kXdataReal && v.size() < 3; ++i) v.push_back(x[i].f64());
    if (v.size() != 3 || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) return;
    const double sx = h.center.x + h.baseRadius * std::cos(v[0]), sy = h.center.y + h.baseRadius * std::sin(v[0]);
    if (!helix_near(sx, start.x) || !helix_near(sy, start.y)) return;
    const double tol = 1e-6 * std::max({1.0, std::fabs(v[1]), std::fabs(v[2])});
    if (std::fabs(v[1] - h.topRadius) > tol || std::fabs(v[2] - h.height) > tol) return;
    h.startAngle = v[0];
    h.topRadius = v[1];
    h.height = v[2];
}

brivok_doc::entity::EntityKind read_helix(Tags tags, const brivok_doc::entity::Common&) {
    std::string buf;
    std::size_t hs = tags.size(), ss = tags.size();
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code != gc::kSubclass) continue;
        std::string_view v = dxf_read::text_view(tags[i], buf);
        if (v == "AcDbHelix" && hs == tags.size()) hs = i;
        else if (v == "AcDbSpline" && ss == tags.size()) ss = i;
    }
    const Tags helix_part = hs < tags.size() ? tags.subspan(hs) : Tags();
    Tags spline_part;
    if (ss == tags.size()) spline_part = tags.first(hs);
    else if (ss < hs) spline_part = tags.subspan(ss, hs - ss);

    const dxf_read::T h(helix_part);
    const Vec3 base = h.p(10), start = h.p(11), v = h.p(12);
    Vec3 axis(0.0, 0.0, 1.0);
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && v.len() > 1e-12) axis = v.normalized();
    auto dist = [&](Vec3 q) {
        const Vec3 d = q - base;
        return (d - axis * d.dot(axis)).len();
    };
    double base_radius = dist(start);
    if (const Tag* r = h.find(40)) {
        if (r->f64() >= 0.0) base_radius = r->f64();
    }
    const double turns = h.f(41, 1.0);
    std::optional<Vec3> top = last_point(spline_part, 10);
    if (!top) top = last_point(spline_part, 11);
    double height = 0.0;
    if (const Tag* th = h.find(42)) height = th->f64() * turns;
    else if (top) height = top->z - base.z;

    entity::Helix out;
    out.center = base;
    out.baseRadius = base_radius;
    out.topRadius = top ? dist(*top) : base_radius;
    out.height = height;
    out.turns = turns;
    out.startAngle = brivok_geom::norm_angle(std::atan2(start.y - base.y, start.x - base.x));
    const auto ccw = h.i(290);
    out.ccw = !(ccw && *ccw == 0);
    const auto con = h.i(280);
    out.constrain = !con ? HelixConstrain::Height
                    : *con == 0 ? HelixConstrain::TurnHeight
                    : *con == 1 ? HelixConstrain::Turns
                                : HelixConstrain::Height;
    exact_values(tags, start, out);
    return out.sanitized();
}

void write_helix(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    const entity::Helix& h = *e.kind.get_if<Type::Helix>();
    dxf_write::head(w, e, owner, paper);
    auto [s, zs] = h.spline3();
    w.i(70, 0);
    w.i(71, static_cast<std::int64_t>(s.degree));
    w.i(72, static_cast<std::int64_t>(s.knots.size()));
    w.i(73, static_cast<std::int64_t>(s.control.size()));
    w.i(74, 0);
    w.f(42, 1e-10);
    w.f(43, 1e-10);
    for (double k : s.knots) w.f(40, k);
    std::size_t n = std::min(s.control.size(), zs.size());
    for (std::size_t i = 0; i < n; ++i) w.p(10, s.control[i].x, s.control[i].y, zs[i]);
    w.s(gc::kSubclass, brivok_doc::entity::describe(Type::Helix).subclasses[1]);
    w.i(90, 29);
    w.i(91, 63);
    w.p(10, h.center);
    // The point at t = 0: the base radius at the start angle, on the base plane.
    w.p(11, h.center.x + h.baseRadius * std::cos(h.startAngle), h.center.y + h.baseRadius * std::sin(h.startAngle),
        h.center.z);
    w.p(12, 0.0, 0.0, 1.0);
    w.f(40, h.baseRadius);
    w.f(41, h.turns);
    w.f(42, h.turns > 0.0 ? h.height / h.turns : 0.0);
    w.i(290, h.ccw ? 1 : 0);
    w.i(280, static_cast<std::int64_t>(h.constrain));
    // The start angle, top radius and height as held: the groups give them back only to within
    // rounding, and a drawing saved again unchanged must not drift.
    w.s(gc::kXdataApp, "BRIVOK");
    w.s(gc::kXdataString, "HELIX");
    w.f(gc::kXdataReal, h.startAngle);
    w.f(gc::kXdataReal, h.topRadius);
    w.f(gc::kXdataReal, h.height);
}

}  // namespace

extern const KindIo kHelixIo{.type = Type::Helix, .read = read_helix, .write = write_helix};

}  // namespace brivok_io::dxf_kinds
