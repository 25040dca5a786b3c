// RECTANG: one closed polyline from two corners, dimensions or an area, optionally rotated, with
// filleted or chamfered corners, a line width, an elevation and a thickness. Both faces build
// the polyline through `rect_kind`, so the same values give the same rectangle either way.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/text_list.hpp"
#include "engine/command.hpp"
#include "engine/helpers.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::draw2 {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = draw::msg;
using brivok_geom::PolyVertex;
using kit::message;

// The local size of the corner p seen from the first corner, in the rectangle's own axes.
Vec2 local_size(Vec2 first, Vec2 p, double rotation) {
    const Vec2 turn = Vec2::from_angle(rotation);
    const double c = turn.x, s = turn.y;
    const Vec2 d = p - first;
    return {c * d.x + s * d.y, c * d.y - s * d.x};
}

// The stored dimensions with the signs of the local size, so a point only picks the quadrant.
Vec2 signed_dimensions(Vec2 local, std::pair<double, double> dims) {
    return {local.x < 0 ? -dims.first : dims.first, local.y < 0 ? -dims.second : dims.second};
}

bool has_area(Vec2 size) {
    return std::isfinite(size.x) && std::isfinite(size.y) && std::fabs(size.x) >= 1e-12 &&
           std::fabs(size.y) >= 1e-12;
}

// The rectangle's options, the same on both faces.
struct RectOptions {
    double rotation = 0.0;
    double fillet = 0.0;
    double d1 = 0.0;
    double d2 = 0.0;
    double width = 0.0;
    double elevation = 0.0;
};

std::expected<Handle, EngineError> add_rectangle(Session& session, Vec2 first, Vec2 size, const RectOptions& o,
                                                 double thickness);

}  // namespace

ent::EntityKind rect_kind(Vec2 first, double lx, double ly, double rotation, double fillet, double d1, double d2,
                          double width, double elevation) {
    const Vec2 turn = Vec2::from_angle(rotation);
    const double c = turn.x, s = turn.y;
    ent::LwPolyline p;
    p.vertices = helpers::rect_with_corners({0, 0}, {lx, ly}, fillet, d1, d2);
    for (PolyVertex& v : p.vertices) {
        const Vec2 q = v.p;
        v.p = {first.x + c * q.x - s * q.y, first.y + s * q.x + c * q.y};
    }
    p.closed = true;
    p.const_width = width > 0 ? width : 0.0;
    p.elevation = elevation;
    return p;
}

namespace {

std::expected<Handle, EngineError> add_rectangle(Session& session, Vec2 first, Vec2 size, const RectOptions& o,
                                                 double thickness) {
    auto h = session.add_entity(rect_kind(first, size.x, size.y, o.rotation, o.fillet, o.d1, o.d2, o.width,
                                          o.elevation));
    if (!h) return std::unexpected(h.error());
    if (thickness != 0.0) {
        auto drawing = session.doc_mut();
        if (!drawing) return std::unexpected(drawing.error());
        auto set = (*drawing)->modify_entity(*h, [&](ent::Entity& e) { e.common.thickness = thickness; });
        if (!set) return std::unexpected(EngineError::from(set.error()));
    }
    return *h;
}

// The row names its other ways to the size as alternatives to `p2`; the schema check reads
// `dimensions` but not the words of "area + length|breadth".
constexpr kit::Param kRectangParams[] = {
    kit::point("p1").required(),
    kit::point("p2"),
    kit::point("dimensions").refused_as(msg::kDimensionsPair).unlisted(),
    kit::number("area").unlisted(),
    kit::number("length").unlisted(),
    kit::number("breadth").unlisted(),
    kit::number("rotation"),
    kit::number("fillet").zero_or_positive(),
    kit::value("chamfer").described("[d1, d2]"),
    kit::number("width").zero_or_positive(),
    kit::number("elevation"),
    kit::number("thickness"),
};

// The local size from "dimensions", "area" with "length" or "breadth", or the corner "p2".
std::expected<Vec2, EngineError> json_size(const kit::Params& p, Vec2 p1, double rotation) {
    auto p2 = p.opt_point("p2");
    if (!p2) return std::unexpected(p2.error());
    auto dims = p.opt_point("dimensions");
    if (!dims) return std::unexpected(dims.error());
    if (*dims) {
        const double l = std::fabs((*dims)->x), w = std::fabs((*dims)->y);
        if (*p2) return signed_dimensions(local_size(p1, **p2, rotation), {l, w});
        return Vec2{l, w};
    }
    auto area = p.opt_number("area");
    if (!area) return std::unexpected(area.error());
    if (*area) {
        const double a = **area;
        if (!(a > 0)) return std::unexpected(p.bad(msg::kAreaPositive));
        // A side that is not above 0 is passed over for the other.
        for (std::string_view key : {"length", "breadth"}) {
            auto side = p.opt_number(key);
            if (!side) return std::unexpected(side.error());
            if (*side && **side > 0) return key == "length" ? Vec2{**side, a / **side} : Vec2{a / **side, **side};
        }
        return std::unexpected(p.bad(msg::kAreaNeedsSide));
    }
    if (!*p2) return std::unexpected(p.missing("p2"));
    return local_size(p1, **p2, rotation);
}

// {p1, p2 | dimensions | area + length|breadth, rotation?, fillet?, chamfer?, width?, elevation?,
// thickness?} -> {"handle"}
std::expected<kit::Answer, EngineError> run_rectang(Session& session, const kit::Params& p) {
    auto p1 = p.point("p1");
    if (!p1) return std::unexpected(p1.error());
    RectOptions o;
    auto rotation = p.opt_number("rotation");
    if (!rotation) return std::unexpected(rotation.error());
    o.rotation = rotation->value_or(0.0) * units::kRadiansPerDegree;
    if (!std::isfinite(o.rotation)) o.rotation = 0.0;
    auto chamfer = kit::opt_number_list(p, "chamfer");
    if (!chamfer) return std::unexpected(chamfer.error());
    if (*chamfer) {
        const std::vector<double>& d = **chamfer;
        o.d1 = d.empty() ? 0.0 : d[0];
        o.d2 = d.size() < 2 ? 0.0 : d[1];
        if (o.d1 < 0 || o.d2 < 0) return std::unexpected(p.bad(msg::kChamferDistances));
    }
    auto fillet = p.opt_number("fillet");
    if (!fillet) return std::unexpected(fillet.error());
    o.fillet = fillet->value_or(0.0);
    auto width = p.opt_number("width");
    if (!width) return std::unexpected(width.error());
    o.width = width->value_or(0.0);
    auto size = json_size(p, *p1, o.rotation);
    if (!size) return std::unexpected(size.error());
    if (!has_area(*size)) return std::unexpected(p.bad(msg::kRectangleNoArea));
    auto elevation = p.opt_number("elevation");
    if (!elevation) return std::unexpected(elevation.error());
    o.elevation = elevation->value_or(0.0);
    auto thickness = p.opt_number("thickness");
    if (!thickness) return std::unexpected(thickness.error());
    auto h = add_rectangle(session, *p1, *size, o, thickness->value_or(0.0));
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}


class RectM2 final : public Interactive {
public:
    std::string name() const override { return "RECTANG"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override;

private:
    enum class Ask : std::uint8_t {
        None,
        Chamfer1,
        Chamfer2,
        Fillet,
        Width,
        Elevation,
        Thickness,
        Area,
        Side,
        AreaLength,
        AreaWidth,
        DimLength,
        DimWidth,
        Rotation,
        RotFirst,
        RotSecond,
    };

    StepResult make(Session& session, double length, double width);
    StepResult corner(Session& session, const Input& in);
    StepResult value(Session& session, Ask ask, const Input& in);
    StepResult rotation(Session& session, Ask ask, const Input& in);
    std::optional<Vec2> size_at(Vec2 p) const;

    std::optional<Vec2> first_;
    std::optional<std::pair<double, double>> dims_;
    Ask ask_ = Ask::None;
    Vec2 rot_first_;
    RectOptions o_;
    double thickness_ = 0.0;
    double area_ = 0.0;
};

std::string four(double v) { return fmt::format("{:.4f}", v); }

Prompt RectM2::prompt(const Session&) const {
    const auto number = [](std::string text, double shown) {
        Prompt p(std::move(text), Accept{.number = true, .enter = true});
        p.style = PromptStyle::Or;
        p.default_answer = four(shown);
        return p;
    };
    const auto point = [&](std::string text, std::optional<Vec2> base) {
        Prompt p(std::move(text), Accept{.point = true, .enter = true});
        p.style = PromptStyle::Or;
        p.base = base;
        return p;
    };
    switch (ask_) {
        case Ask::Chamfer1: return number("Specify first chamfer distance for rectangles", o_.d1);
        case Ask::Chamfer2: return number("Specify second chamfer distance for rectangles", o_.d2);
        case Ask::Fillet: return number("Specify fillet radius for rectangles", o_.fillet);
        case Ask::Width: return number("Specify line width for rectangles", o_.width);
        case Ask::Elevation: return number("Specify the elevation for rectangles", o_.elevation);
        case Ask::Thickness: return number("Specify thickness for rectangles", thickness_);
        case Ask::Area: return number("Enter area of rectangle in current units", area_ > 0 ? area_ : 100.0);
        case Ask::Side: {
            Prompt p("Calculate rectangle dimensions based on", Accept{.enter = true});
            p.style = PromptStyle::Or;
            p.keywords = {"Length", "Width"};
            p.default_answer = "Length";
            return p;
        }
        case Ask::AreaLength: return number("Enter rectangle length", 10.0);
        case Ask::AreaWidth: return number("Enter rectangle width", 10.0);
        case Ask::DimLength: return number("Specify length for rectangles", dims_ ? dims_->first : 10.0);
        case Ask::DimWidth: return number("Specify width for rectangles", dims_ ? dims_->second : 10.0);
        case Ask::Rotation: {
            Prompt p("Specify rotation angle", Accept{.point = true, .number = true, .enter = true});
            p.style = PromptStyle::Or;
            p.base = first_;
            p.keywords = {"Pick points"};
            p.default_answer = fmt::format("{:.0f}", o_.rotation * 57.29577951308232);
            return p;
        }
        case Ask::RotFirst: return point("Specify first point", std::nullopt);
        case Ask::RotSecond: return point("Specify second point", rot_first_);
        case Ask::None: break;
    }
    if (!first_) {
        Prompt p = point("Specify first corner point", std::nullopt);
        p.keywords = {"Chamfer", "Elevation", "Fillet", "Thickness", "Width"};
        return p;
    }
    Prompt p = point("Specify other corner point", first_);
    p.keywords = {"Area", "Dimensions", "Rotation"};
    return p;
}

StepResult RectM2::make(Session& session, double length, double width) {
    if (!first_) return Step::Cancel;
    if (!has_area({length, width})) return std::unexpected(message(msg::kRectangleNoAreaTyped));
    auto h = add_rectangle(session, *first_, {length, width}, o_, thickness_);
    if (!h) return std::unexpected(h.error());
    return Step::Done;
}

std::optional<Vec2> RectM2::size_at(Vec2 p) const {
    if (!first_) return std::nullopt;
    const Vec2 local = local_size(*first_, p, o_.rotation);
    return dims_ ? signed_dimensions(local, *dims_) : local;
}

StepResult RectM2::corner(Session& session, const Input& in) {
    switch (in.kind()) {
        case Input::Kind::Point:
            if (!first_) {
                first_ = in.where();
                return Step::Continue;
            } else {
                const Vec2 size = *size_at(in.where());
                return make(session, size.x, size.y);
            }
        case Input::Kind::Keyword: {
            const std::string& k = in.str();
            ask_ = k == "Chamfer"      ? Ask::Chamfer1
                   : k == "Elevation"  ? Ask::Elevation
                   : k == "Fillet"     ? Ask::Fillet
                   : k == "Thickness"  ? Ask::Thickness
                   : k == "Width"      ? Ask::Width
                   : k == "Area"       ? Ask::Area
                   : k == "Dimensions" ? Ask::DimLength
                                       : Ask::Rotation;
            return Step::Continue;
        }
        case Input::Kind::Enter: return Step::Cancel;
        default: return Step::Continue;
    }
}

// A value question: a distance typed, or Enter for the value shown.
StepResult RectM2::value(Session& session, Ask ask, const Input& in) {
    std::optional<double> v;
    if (in.is(Input::Kind::Text)) {
        v = units::parse_distance(in.str());
        if (!v) return std::unexpected(message(msg::kRequiresNumber));
    } else if (!in.is(Input::Kind::Enter)) {
        return std::unexpected(message(msg::kRequiresNumber));
    }
    switch (ask) {
        case Ask::Chamfer1:
            o_.d1 = o_.d2 = std::max(v.value_or(o_.d1), 0.0);
            ask_ = Ask::Chamfer2;
            break;
        case Ask::Chamfer2: o_.d2 = std::max(v.value_or(o_.d2), 0.0); break;
        case Ask::Fillet: o_.fillet = std::max(v.value_or(o_.fillet), 0.0); break;
        case Ask::Width: o_.width = std::max(v.value_or(o_.width), 0.0); break;
        case Ask::Elevation: o_.elevation = v.value_or(o_.elevation); break;
        case Ask::Thickness: thickness_ = v.value_or(thickness_); break;
        case Ask::Area: {
            const double a = v.value_or(area_ > 0 ? area_ : 100.0);
            if (!(a > 0)) {
                ask_ = Ask::Area;
                return std::unexpected(message(msg::kValueMustBePositive));
            }
            area_ = a;
            ask_ = Ask::Side;
            break;
        }
        case Ask::AreaLength:
        case Ask::AreaWidth: {
            const double side = v.value_or(10.0);
            if (!(side > 0)) {
                ask_ = ask;
                return std::unexpected(message(msg::kValueMustBePositive));
            }
            return ask == Ask::AreaLength ? make(session, side, area_ / side) : make(session, area_ / side, side);
        }
        case Ask::DimLength:
            dims_ = std::pair{std::fabs(v.value_or(dims_ ? dims_->first : 10.0)), dims_ ? dims_->second : 10.0};
            ask_ = Ask::DimWidth;
            break;
        case Ask::DimWidth:
            dims_ = std::pair{dims_ ? dims_->first : 10.0, std::fabs(v.value_or(dims_ ? dims_->second : 10.0))};
            break;
        default: break;
    }
    return Step::Continue;
}

// The rotation question and its two-point form.
StepResult RectM2::rotation(Session& session, Ask ask, const Input& in) {
    if (ask == Ask::Rotation) {
        if (in.is(Input::Kind::Point)) {
            o_.rotation = first_.value_or(Vec2{}).angle_to(in.where());
        } else if (in.is_keyword("Pick points")) {
            ask_ = Ask::RotFirst;
        } else if (in.is(Input::Kind::Text)) {
            auto a = session.angle_settings().direction(in.str());
            if (!a || !std::isfinite(*a)) return std::unexpected(message(kit::msg::kValidAngle));
            o_.rotation = *a;
        }
        return Step::Continue;
    }
    if (!in.is(Input::Kind::Point)) return Step::Continue;
    if (ask == Ask::RotFirst) {
        rot_first_ = in.where();
        ask_ = Ask::RotSecond;
    } else {
        o_.rotation = rot_first_.angle_to(in.where());
    }
    return Step::Continue;
}

StepResult RectM2::input(Session& session, const Input& in) {
    const Ask ask = std::exchange(ask_, Ask::None);
    switch (ask) {
        case Ask::None: return corner(session, in);
        case Ask::Side: {
            const bool typed = in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text);
            const bool width = typed && !in.str().empty() && (in.str()[0] == 'w' || in.str()[0] == 'W');
            ask_ = width ? Ask::AreaWidth : Ask::AreaLength;
            return Step::Continue;
        }
        case Ask::Rotation:
        case Ask::RotFirst:
        case Ask::RotSecond: return rotation(session, ask, in);
        default: return value(session, ask, in);
    }
}

void RectM2::preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    if (ask_ != Ask::None) return;
    const auto size = size_at(cursor);
    if (!size || !(std::fabs(size->x) > 1e-12) || !(std::fabs(size->y) > 1e-12)) return;
    out.push_back(rect_kind(*first_, size->x, size->y, o_.rotation, o_.fillet, o_.d1, o_.d2, o_.width, o_.elevation));
}

MachineResult rectang_machine(Session&) { return std::make_unique<RectM2>(); }

}  // namespace

const kit::Register rectang_commands{
    kit::Command("rectang", "Rectangle", draw::kRowDefaults)
        .menu({"Draw", "Rectangle"})
        .aliases({"rec", "rectangle"})
        .params(
            "{p1, p2 | dimensions: [l, w] (p2 picks the quadrant) | area + length|breadth, rotation? (deg), "
            "fillet?, chamfer?: [d1, d2], width?, elevation?, thickness?}")
        .schema(kRectangParams)
        .machine(&rectang_machine)
        .run(&run_rectang),
};

}  // namespace brivok_engine::cmd::draw2
