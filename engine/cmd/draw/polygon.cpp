// POLYGON: a regular polygon of 3 to 1024 sides as one closed polyline, about a centre
// (inscribed in or circumscribed about a circle) or on an edge. The typed face remembers the
// side count in POLYSIDES and the inscribed-or-circumscribed answer for the session.
#include <cmath>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/command.hpp"
#include "engine/helpers.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::draw {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::kPi;
using brivok_geom::PolyVertex;
using kit::message;

constexpr std::int64_t kMinSides = kPolygonMinSides;
constexpr std::int64_t kMaxSides = kPolygonMaxSides;

// The last answer to the inscribed-or-circumscribed question; inscribed until one is given.
struct PolygonChoice {
    bool circumscribed = false;
};

ent::LwPolyline outline(std::vector<PolyVertex> vertices) {
    ent::LwPolyline p;
    p.vertices = std::move(vertices);
    p.closed = true;
    return p;
}

// The direction that puts one edge horizontal at the bottom.
double default_direction(std::int64_t sides, bool inscribed) {
    const auto n = static_cast<double>(std::clamp(sides, kMinSides, kMaxSides));
    return inscribed ? kPi / n - kPi / 2 : -kPi / 2;
}

std::expected<kit::Answer, EngineError> add(Session& session, std::vector<PolyVertex> vertices) {
    auto h = session.add_entity(outline(std::move(vertices)));
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}

// A side count typed: an unsigned decimal integer with an optional "+", from 3 to 1024.
std::optional<std::int64_t> typed_sides(std::string_view text) {
    const auto n = brivok_base::ascii::whole_number(brivok_base::ascii::trim(text));
    if (!n || *n < std::uint64_t{kMinSides} || *n > std::uint64_t{kMaxSides}) return std::nullopt;
    return static_cast<std::int64_t>(*n);
}

// The row shows `sides` without "?" in both forms, yet it defaults to 4.
constexpr kit::Param kPolygonParams[] = {
    kit::integer("sides", kMinSides, kMaxSides).defaulted().refused_as(msg::kSidesRange),
    kit::point("center"),
    kit::number("radius").positive(),
    kit::boolean("inscribed"),
    kit::number("angle"),
    kit::points("edge"),
};

// {sides?, center, radius, inscribed?, angle? (degrees)} | {sides?, edge: [[x,y],[x,y]]} -> {"handle"}
std::expected<kit::Answer, EngineError> run_polygon(Session& session, const kit::Params& p) {
    auto given_sides = p.opt_integer("sides");
    if (!given_sides) return std::unexpected(given_sides.error());
    const std::int64_t sides = given_sides->value_or(4);
    auto edge = p.opt_points("edge");
    if (!edge) return std::unexpected(edge.error());
    if (*edge) {
        const std::vector<Vec2>& e = **edge;
        if (e.size() < 2) return std::unexpected(p.bad(msg::kEdgeTwoPoints));
        if (e[0].dist(e[1]) <= 1e-12) return std::unexpected(p.bad(msg::kEdgeEndsDiffer));
        return add(session, helpers::polygon_from_edge(e[0], e[1], sides));
    }
    auto center = p.opt_point("center");
    if (!center) return std::unexpected(center.error());
    if (!*center) return std::unexpected(p.missing("center"));
    auto radius = p.opt_number("radius");
    if (!radius) return std::unexpected(radius.error());
    if (!*radius) return std::unexpected(p.missing("radius"));
    auto inscribed = p.opt_boolean("inscribed");
    if (!inscribed) return std::unexpected(inscribed.error());
    auto angle = p.opt_number("angle");
    if (!angle) return std::unexpected(angle.error());
    const double a = *angle ? **angle * units::kRadiansPerDegree : default_direction(sides, inscribed->value_or(true));
    const Vec2 through = **center + Vec2::from_angle(a) * **radius;
    return add(session, helpers::polygon_vertices(**center, sides, through, inscribed->value_or(true)));
}

class PolygonM final : public Interactive {
public:
    std::string name() const override { return "POLYGON"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override;

private:
    StepResult finish(Session& session, std::vector<PolyVertex> vertices);

    std::optional<std::int64_t> sides_;
    std::optional<Vec2> center_;
    std::vector<Vec2> edge_;
    bool edge_form_ = false;
    std::optional<bool> inscribed_;
};

Prompt PolygonM::prompt(const Session& session) const {
    const auto point = [](std::string text) {
        Prompt p(std::move(text), Accept{.point = true, .enter = true});
        p.style = PromptStyle::Or;
        return p;
    };
    if (!sides_) {
        Prompt p("Enter number of sides", Accept{.number = true, .enter = true});
        p.style = PromptStyle::Or;
        p.default_answer = fmt::format("{}", stored_sides(session));
        return p;
    }
    if (edge_form_) {
        if (edge_.empty()) return point("Specify first endpoint of edge");
        Prompt p = point("Specify second endpoint of edge");
        p.base = edge_.front();
        return p;
    }
    if (!center_) {
        Prompt p = point("Specify center of polygon");
        p.keywords = {"Edge"};
        return p;
    }
    if (!inscribed_) {
        Prompt p("Enter an option", Accept{.text = true, .enter = true});
        p.style = PromptStyle::Or;
        p.keywords = {"Inscribed in circle", "Circumscribed about circle"};
        const auto* last = session.find_module_state<PolygonChoice>();
        p.default_answer.emplace(1, last != nullptr && last->circumscribed ? 'C' : 'I');
        return p;
    }
    Prompt p("Specify radius of circle", Accept{.point = true, .number = true, .enter = true});
    p.style = PromptStyle::Or;
    p.base = center_;
    return p;
}

StepResult PolygonM::finish(Session& session, std::vector<PolyVertex> vertices) {
    auto h = session.add_entity(outline(std::move(vertices)));
    if (!h) return std::unexpected(h.error());
    return Step::Done;
}

StepResult PolygonM::input(Session& session, const Input& in) {
    if (!sides_) {
        std::int64_t n = 0;
        if (in.is(Input::Kind::Text)) {
            auto typed = typed_sides(in.str());
            if (!typed) return std::unexpected(message(msg::kSidesInteger));
            n = *typed;
        } else if (in.is(Input::Kind::Enter)) {
            n = std::clamp(stored_sides(session), kMinSides, kMaxSides);
        } else {
            return Step::Continue;
        }
        auto stored = store_sides(session, n);
        if (!stored) return std::unexpected(stored.error());
        sides_ = n;
        return Step::Continue;
    }
    if (edge_form_) {
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        // Two equal ends would make a polygon of one point.
        if (!edge_.empty() && edge_.front().dist(in.where()) <= 1e-12) {
            return std::unexpected(message(msg::kInvalidPoint));
        }
        edge_.push_back(in.where());
        if (edge_.size() < 2) return Step::Continue;
        return finish(session, helpers::polygon_from_edge(edge_[0], edge_[1], *sides_));
    }
    if (!center_) {
        if (in.is(Input::Kind::Point)) center_ = in.where();
        if (in.is_keyword("Edge")) edge_form_ = true;
        return Step::Continue;
    }
    if (!inscribed_) {
        bool circumscribed = false;
        if (in.is(Input::Kind::Keyword)) {
            circumscribed = !in.str().starts_with('I');
        } else if (in.is(Input::Kind::Text)) {
            circumscribed = !in.str().empty() && (in.str()[0] == 'c' || in.str()[0] == 'C');
        } else if (in.is(Input::Kind::Enter)) {
            const auto* last = session.find_module_state<PolygonChoice>();
            circumscribed = last != nullptr && last->circumscribed;
        } else {
            return Step::Continue;
        }
        session.module_state<PolygonChoice>().circumscribed = circumscribed;
        inscribed_ = !circumscribed;
        return Step::Continue;
    }
    Vec2 through;
    if (in.is(Input::Kind::Point)) {
        through = in.where();
    } else if (in.is(Input::Kind::Text)) {
        auto d = units::parse_distance(in.str());
        if (!d) return std::unexpected(message(msg::kDistanceOrPointPolygon));
        const double a = default_direction(*sides_, *inscribed_);
        through = *center_ + Vec2::from_angle(a) * *d;
    } else {
        return Step::Continue;
    }
    // A radius of nothing would make a polygon of one point.
    if (!(center_->dist(through) > 1e-12)) return std::unexpected(message(msg::kPositiveNonzero));
    return finish(session, helpers::polygon_vertices(*center_, *sides_, through, *inscribed_));
}

void PolygonM::preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    const std::int64_t n = sides_.value_or(4);
    if (edge_form_ && edge_.size() == 1) {
        if (edge_[0].dist(cursor) > 1e-12) out.push_back(outline(helpers::polygon_from_edge(edge_[0], cursor, n)));
    } else if (!edge_form_ && center_ && inscribed_) {
        if (center_->dist(cursor) > 1e-12) {
            out.push_back(outline(helpers::polygon_vertices(*center_, n, cursor, *inscribed_)));
        }
    }
}

MachineResult polygon_machine(Session&) { return std::make_unique<PolygonM>(); }

}  // namespace

// POLYSIDES as the default side count: 4 when missing or unreadable, not clamped.
std::int64_t stored_sides(const Session& session) {
    auto doc = session.doc();
    if (!doc) return 4;
    return (*doc)->header.i64("POLYSIDES", 4);
}

std::expected<void, EngineError> store_sides(Session& session, std::int64_t sides) {
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    (*drawing)->header.set_i64("POLYSIDES", sides);
    return {};
}

const kit::Register polygon_commands{
    kit::Command("polygon", "Polygon", kRowDefaults)
        .menu({"Draw", "Polygon"})
        .aliases({"pol"})
        .params(
            "{sides, center, radius, inscribed?: bool, angle?: deg to a vertex (inscribed) or edge midpoint "
            "(default: bottom edge horizontal)} | {sides, edge: [[x,y],[x,y]]}")
        .schema(kPolygonParams)
        .machine(&polygon_machine)
        .run(&run_polygon),
};

}  // namespace brivok_engine::cmd::draw
