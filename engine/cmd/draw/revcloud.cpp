// REVCLOUD: a revision cloud, one closed polyline whose pieces are all arcs of the same bulge,
// laid along a rectangle, a polygon, a freehand path or the outline of a closed object. An object
// is converted: the cloud takes its place, in its space and with its properties.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/object_edit.hpp"
#include "engine/cmd/kit/plane.hpp"
#include "engine/command.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"
#include "geom/spline.hpp"

namespace brivok_engine::cmd::draw2 {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = draw::msg;
using brivok_geom::PolyVertex;
using brivok_geom::Segment;
using kit::message;
using Type = ent::EntityKind::Type;

constexpr std::string_view kRevcloudId = "revcloud";
// Limits the points taken in: run_revcloud refuses a boundary with more than 20000 of them, and in
// the interactive command the point that exceeds the limit ends the cloud at once.
constexpr std::size_t kMaxCloudPoints = 20000;
// Limits the arcs given out. It is a double because it takes part in divisions and clamps on
// lengths before anything is cast to a count.
constexpr double kMaxArcs = 20000.0;
// The rubber band falls back to plain straight pieces from this many cloud vertices on.
constexpr std::size_t kPreviewLimit = 2000;

}  // namespace

// The arcs along a closed boundary, counter-clockwise whatever the order given: at the corners
// and evenly along each edge (polygonal), or evenly along the whole outline (freehand). None when
// the boundary encloses no area or the arc length is not a positive number.
std::optional<std::vector<PolyVertex>> cloud_vertices(const std::vector<Vec2>& boundary, double arc_length,
                                                      bool polygonal, bool reverse) {
    std::vector<Vec2> pts;
    pts.reserve(boundary.size());
    for (Vec2 p : boundary) {
        // A point with a NaN or infinite coordinate is dropped rather than refusing the whole
        // boundary, since one such point would spoil the area and the perimeter.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        // Points closer than 1e-9 to the last kept one are merged. A zero-length edge would
        // otherwise still receive one arc in the polygonal branch below, which gives every edge at
        // least one.
        if (!pts.empty() && !(pts.back().dist(p) > 1e-9)) continue;
        pts.push_back(p);
    }
    if (pts.size() < 2) return std::nullopt;
    while (pts.size() > 1 && pts.back().dist(pts.front()) <= 1e-9) pts.pop_back();
    // The closing point is implied from here on: a square given as five points, the last equal to
    // the first, is down to four. Every loop below wraps with (i + 1) % n and counts on this.
    if (pts.size() < 3) return std::nullopt;
    const double area = brivok_geom::curve::shoelace(pts);
    // Written as a negated >= so that a NaN area is refused too. Points on one line have zero area
    // and end here, as there would be no inside or outside to bow the arcs to.
    if (!(std::fabs(area) >= 1e-12)) return std::nullopt;
    // Orientation has to be settled before the bulge is chosen: one bulge sign points outward only
    // if the boundary runs counter-clockwise. A rectangle dragged from top left to bottom right
    // may arrive clockwise and is turned here.
    if (area < 0) std::reverse(pts.begin(), pts.end());
    const std::size_t n = pts.size();
    double perimeter = 0.0;
    for (std::size_t i = 0; i < n; ++i) perimeter += pts[i].dist(pts[(i + 1) % n]);
    if (!(arc_length > 0) || !std::isfinite(arc_length)) return std::nullopt;
    // Keeps a tiny arc length on a long outline from producing a huge polyline. With a perimeter
    // of 100000 and an arc length of 0.5 the floor is 5, so the arcs are spaced 5 apart and number
    // about 20000.
    const double floor = perimeter / kMaxArcs;
    const double spacing = std::isnan(floor) ? arc_length : std::max(arc_length, floor);

    // A positive bulge is an arc that turns counter-clockwise, so on this orientation it bows
    // outward and a negative one inward. The arc rises by bulge times half its chord: at 0.5, a
    // chord of 4 gives a rise of 1.
    const double bulge = reverse ? -0.5 : 0.5;
    std::vector<PolyVertex> out;
    if (polygonal) {
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 a = pts[i], b = pts[(i + 1) % n];
            // The spacing is a target for the chord, not an exact size: it is adjusted so that a
            // whole number of arcs fits the edge. An edge of 10 at spacing 3 gives round(3.33) = 3
            // arcs with chords of 3.33.
            const double k = std::clamp(std::round(a.dist(b) / spacing), 0.0, kMaxArcs);
            // The finite test comes before the cast, because casting a NaN to an integer is
            // undefined and clamp lets NaN through. An edge much shorter than the spacing rounds
            // to 0 and is raised to one arc, so no corner is lost.
            const auto count = std::max<std::size_t>(std::isfinite(k) ? static_cast<std::size_t>(k) : 0, 1);
            for (std::size_t j = 0; j < count; ++j) {
                // j = 0 puts a vertex exactly on corner a. Corner b is left out, as it is the j =
                // 0 vertex of the next edge; adding it here would double every corner.
                out.push_back(PolyVertex{a + (b - a) * (static_cast<double>(j) / static_cast<double>(count)), bulge});
            }
        }
        return out;
    }
    // Here the outline is measured as one continuous length, so vertices need not fall on its
    // points. That suits dense paths, whose many short edges would each get an arc of their own in
    // the polygonal branch.
    curves::Chain chain;
    chain.closed = true;
    for (std::size_t i = 0; i < n; ++i) chain.segments.push_back(Segment::line(pts[i], pts[(i + 1) % n]));
    // At least three arcs, so that the result still encloses an area when the arc length is larger
    // than the outline. A perimeter of 10 at spacing 3 gives 3 arcs, starting at 0, 3.33 and 6.67.
    const double m = std::clamp(std::round(perimeter / spacing), 3.0, kMaxArcs);
    const auto count = static_cast<std::size_t>(std::isfinite(m) ? m : 3.0);
    out.reserve(count);
    for (std::size_t j = 0; j < count; ++j) {
        // The loop stops short of j = count, which would be the full perimeter and so the start
        // point again. The closed flag set in cloud_entity supplies the last arc.
        if (auto at = chain.at_length(static_cast<double>(j) * perimeter / static_cast<double>(count))) {
            out.push_back(PolyVertex{at->first, bulge});
        }
    }
    return out;
}

namespace {

// Shared by the command run, the interactive command and the preview, so that all three build the
// same kind of closed polyline. It takes the vertices by value because calligraphy writes widths
// into them.
ent::LwPolyline cloud_entity(std::vector<PolyVertex> vertices, double arc_length, bool calligraphy) {
    if (calligraphy) {
        for (PolyVertex& v : vertices) {
            v.start_width = 0.0;
            // Each arc swells from nothing to 15% of the requested arc length, then the next
            // starts thin again. An arc length of 10 ends 1.5 wide, whatever chord the spacing
            // came to.
            v.end_width = 0.15 * arc_length;
        }
    }
    ent::LwPolyline p;
    p.vertices = std::move(vertices);
    p.closed = true;
    return p;
}

// A circle as n points and the closing one, n from the chord rule at a thousandth of the radius.
std::vector<Vec2> circle_outline(Vec2 c, double r) {
    std::vector<Vec2> out;
    brivok_geom::Circle{c, std::fabs(r)}.tessellate(0.001 * r, out);
    return out;
}

// Flattens an object to plan points for cloud_vertices; heights are dropped here and convert
// restores one. Circles and ellipses scale their tolerance with their size, while polylines and
// splines are given 0.001 at any size. An open polyline or spline falls through to the refusal at
// the end.
std::expected<std::vector<Vec2>, EngineError> outline_of(const ent::Entity& e) {
    if (const auto* c = e.kind.get_if<Type::Circle>()) return circle_outline(c->center.xy(), c->radius);
    if (const auto* k = e.kind.get_if<Type::Ellipse>()) {
        const brivok_geom::curve::Ellipse el{k->center.xy(), k->major.xy(), k->ratio, k->start, k->end};
        std::vector<Vec2> out;
        el.tessellate(0.001 * el.major.len(), out);
        return out;
    }
    if (const auto* p = e.kind.get_if<Type::LwPolyline>(); p != nullptr && p->closed) {
        return p->polyline().tessellate(0.001);
    }
    if (const auto* s = e.kind.get_if<Type::Spline>(); s != nullptr && s->closed) return s->tessellate(0.001);
    return std::unexpected(message(msg::kSelectClosedOutline));
}

// Replaces the object with the cloud on its outline: in the object's space and at its height, with
// its properties and what was kept of it, drawn and grouped where it was. An object on a locked layer is refused before anything
// changes.
std::expected<Handle, EngineError> convert(Session& session, Handle object, const ent::Entity& e,
                                           std::vector<PolyVertex> vertices, double arc_length, bool calligraphy) {
    // Checked first, before the cloud is built or added, so that a refusal leaves the drawing as
    // it was.
    if (curves::is_locked(session, object)) return std::unexpected(message(kit::msg::kLockedLayer));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto space = (*doc)->space_of(object);
    // The read access is given up before push_entity and doc_mut below go on to change the
    // drawing. Only the space is needed from it, and that has already been fetched.
    doc->reset();
    if (!space) return std::unexpected(message(brivok_engine::msg::kNoSuchObject));
    ent::LwPolyline cloud = cloud_entity(std::move(vertices), arc_length, calligraphy);
    // The outline was flattened to x and y, so the height is taken from the source object at the
    // cloud's first vertex. The empty case only guards the call to front().
    cloud.elevation = curves::height_at(e.kind, cloud.vertices.empty() ? Vec2{} : cloud.vertices.front().p);
    // The cloud is added before the object is replaced, because both calls that pass things on to
    // the heir need the new handle.
    auto h = kit::push_entity(session, *space, e.common, std::move(cloud));
    if (!h) return std::unexpected(h.error());
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    const std::pair<Handle, Handle> heir{object, *h};
    (*drawing)->carry_kept({&heir, 1});
    (*drawing)->replace_by_heirs(object, {&*h, 1});
    return *h;
}

// The three rows share one run, which takes every form whatever its row names. The main row's
// text puts its options after its forms, where the schema check reads no keys.
constexpr kit::Param kRevcloudParams[] = {
    kit::point("p1").refused_as(msg::kCloudSources),        kit::point("p2").refused_as(msg::kCloudSources),
    kit::points("points").refused_as(msg::kCloudSources),   kit::points("freehand").refused_as(msg::kCloudSources),
    kit::value("handle").refused_as(msg::kCloudSources),    kit::number("arcLength").positive().unlisted(),
    kit::text("style").unlisted(),                        kit::boolean("reverse").unlisted(),
};
// This row lists points and arcLength, matching its params text. The other keys are declared as
// unlisted because run_revcloud reads them for every row; a key added to that run belongs in all
// three tables.
constexpr kit::Param kRevcloudPolygonalParams[] = {
    kit::point("p1").refused_as(msg::kCloudSources).unlisted(),
    kit::point("p2").refused_as(msg::kCloudSources).unlisted(),
    kit::points("points").refused_as(msg::kCloudSources).defaulted(),
    kit::points("freehand").refused_as(msg::kCloudSources).unlisted(),
    kit::value("handle").refused_as(msg::kCloudSources).unlisted(),
    kit::number("arcLength").positive(),
    kit::text("style").unlisted(),
    kit::boolean("reverse").unlisted(),
};
// The same keys as the polygonal table, with freehand as the listed and defaulted form in place of
// points.
constexpr kit::Param kRevcloudFreehandParams[] = {
    kit::point("p1").refused_as(msg::kCloudSources).unlisted(),
    kit::point("p2").refused_as(msg::kCloudSources).unlisted(),
    kit::points("points").refused_as(msg::kCloudSources).unlisted(),
    kit::points("freehand").refused_as(msg::kCloudSources).defaulted(),
    kit::value("handle").refused_as(msg::kCloudSources).unlisted(),
    kit::number("arcLength").positive(),
    kit::text("style").unlisted(),
    kit::boolean("reverse").unlisted(),
};

// {p1, p2} | {points} | {freehand} | {handle}, arcLength?, style?, reverse? -> {"handle"}
std::expected<kit::Answer, EngineError> run_revcloud(Session& session, const kit::Params& p) {
    // Every parameter is read before a form is chosen, so a malformed one is refused even when
    // another form would have won. Nothing in the drawing is touched until all of them have been
    // read.
    auto given_length = p.opt_number("arcLength");
    if (!given_length) return std::unexpected(given_length.error());
    // A length given here applies to this cloud only. Unlike the length typed at the interactive
    // prompt, it is not written back to the header.
    const double arc_length = given_length->value_or(default_arc_length(session));
    auto given_reverse = p.opt_boolean("reverse");
    if (!given_reverse) return std::unexpected(given_reverse.error());
    const bool reverse = given_reverse->value_or(false);
    auto style = p.opt_text("style");
    if (!style) return std::unexpected(style.error());
    // Case is ignored, and a style other than calligraphy gives a normal cloud without an error.
    const bool calligraphy = *style && brivok_base::ascii::iequals(**style, "calligraphy");
    auto p1 = p.opt_point("p1");
    if (!p1) return std::unexpected(p1.error());
    auto p2 = p.opt_point("p2");
    if (!p2) return std::unexpected(p2.error());
    auto points = p.opt_points("points");
    if (!points) return std::unexpected(points.error());
    auto path = p.opt_points("freehand");
    if (!path) return std::unexpected(path.error());
    auto handle = p.opt_object_handle("handle");
    if (!handle) return std::unexpected(handle.error());

    std::vector<Vec2> boundary;
    bool polygonal = true;
    std::optional<std::pair<Handle, ent::Entity>> object;
    // The forms are tried in a fixed order, so with several given the first complete one wins:
    // corners, points, freehand, handle. A single corner does not count as a form and is passed
    // over.
    if (*p1 && *p2) {
        // Corners (0,0) and (4,3) give (0,0), (4,0), (4,3), (0,3). Other diagonals may come out
        // clockwise, which cloud_vertices corrects.
        boundary = {**p1, {(*p2)->x, (*p1)->y}, **p2, {(*p1)->x, (*p2)->y}};
    } else if (*points) {
        boundary = std::move(**points);
    } else if (*path) {
        boundary = std::move(**path);
        polygonal = false;
    } else if (const auto h = *handle) {
        auto e = curves::entity(session, *h);
        if (!e) return std::unexpected(e.error());
        auto outline = outline_of(*e);
        if (!outline) return std::unexpected(outline.error());
        boundary = std::move(*outline);
        // An object's outline is a run of short chords, not real corners. Spaced as a polygon,
        // each chord would get at least one arc and the arc length would hardly matter.
        polygonal = false;
        // Filled only for the handle form, and its presence is what sends the result through
        // convert below instead of adding a separate cloud.
        object = std::pair{*h, std::move(*e)};
    } else {
        return std::unexpected(bad(kRevcloudId, msg::kCloudSources));
    }
    // Counts the points as received, before duplicates are removed, and applies to a flattened
    // object as well as to a given list.
    if (boundary.size() > kMaxCloudPoints) return std::unexpected(bad(kRevcloudId, msg::kTooManyPoints));
    auto vertices = cloud_vertices(boundary, arc_length, polygonal, reverse);
    if (!vertices) return std::unexpected(bad(kRevcloudId, msg::kBoundaryNeedsArea));
    if (object) {
        auto h = convert(session, object->first, object->second, std::move(*vertices), arc_length, calligraphy);
        if (!h) return std::unexpected(h.error());
        return kit::Answer::added(*h);
    }
    auto h = session.add_entity(cloud_entity(std::move(*vertices), arc_length, calligraphy));
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}

enum class CloudType : std::uint8_t { Rectangular, Polygonal, Freehand };

constexpr std::string_view type_name(CloudType t) {
    switch (t) {
        case CloudType::Polygonal: return "Polygonal";
        case CloudType::Freehand: return "Freehand";
        case CloudType::Rectangular: break;
    }
    return "Rectangular";
}

// A small state machine: prompt says what is wanted, input takes the answer, preview draws the
// state so far. Three flags mark side questions. They are set only in main_input, which input
// reaches only while all three are clear, so at most one is set at a time.
class RevcloudM final : public Interactive {
public:
    RevcloudM(const Session& session, CloudType type) : arc_length_(default_arc_length(session)), type_(type) {}

    std::string name() const override { return "REVCLOUD"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    StepResult begin(Session& session) override;
    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override;

private:
    std::vector<Vec2> boundary(std::optional<Vec2> cursor) const;
    StepResult finish(Session& session);
    StepResult pick_object(Session& session, Vec2 at);
    StepResult main_input(Session& session, const Input& in);

    // Points placed so far, without the cursor; boundary adds that for the preview.
    std::vector<Vec2> points_;
    double arc_length_;
    bool asking_arc_length_ = false;
    // Once set it stays set: the command then ends with a converted object or a cancel, and a
    // failed pick leaves it waiting for another.
    bool selecting_object_ = false;
    bool calligraphy_ = false;
    bool asking_style_ = false;
    // Starts as the type of the menu row and can be changed by keyword.
    CloudType type_;
};

// One value is shown as both minimum and maximum, since a single length drives the spacing. The
// style can be fixed text because calligraphy_ starts out false and no input has been taken yet.
StepResult RevcloudM::begin(Session& session) {
    session.echo(fmt::format("Minimum arc length: {:.4f}   Maximum arc length: {:.4f}   Style: Normal   Type: {}",
                             arc_length_, arc_length_, type_name(type_)));
    return Step::Continue;
}

// With a rectangle, only the first two points count and are expanded to four corners. With fewer,
// the points come back as they are, and cloud_vertices refuses them for being under three.
std::vector<Vec2> RevcloudM::boundary(std::optional<Vec2> cursor) const {
    std::vector<Vec2> pts = points_;
    if (cursor) pts.push_back(*cursor);
    if (type_ == CloudType::Rectangular && pts.size() >= 2) {
        const Vec2 a = pts[0], b = pts[1];
        return {a, {b.x, a.y}, b, {a.x, b.y}};
    }
    return pts;
}

// The states are tested in the same order as in input, so the question shown is the one the next
// answer goes to. Keep the two in step when adding a state.
Prompt RevcloudM::prompt(const Session&) const {
    const auto point = [](std::string text, std::optional<Vec2> base) {
        Prompt p(std::move(text), Accept{.point = true, .enter = true});
        p.style = PromptStyle::Or;
        p.base = base;
        return p;
    };
    if (asking_arc_length_) {
        Prompt p("Specify minimum length of arc", Accept{.number = true, .enter = true});
        p.style = PromptStyle::Or;
        p.default_answer = fmt::format("{:.4f}", arc_length_);
        return p;
    }
    if (asking_style_) {
        Prompt p("Select arc style", Accept{.enter = true});
        p.style = PromptStyle::Or;
        p.keywords = {"Normal", "Calligraphy"};
        p.default_answer = "Normal";
        return p;
    }
    if (selecting_object_) return point("Select object", std::nullopt);
    if (points_.empty()) {
        Prompt p = point(type_ == CloudType::Rectangular ? "Specify first corner point"
                         : type_ == CloudType::Polygonal ? "Specify start point"
                                                         : "Specify first point",
                         std::nullopt);
        // main_input compares these words literally, so a change of spelling here has to be made
        // there too. The type keywords are offered only before the first point.
        p.keywords = {"Arc length", "Object", "Rectangular", "Polygonal", "Freehand", "Style"};
        // Matches what Enter does in main_input while no point has been placed: it switches to
        // picking an object.
        p.default_answer = "Object";
        return p;
    }
    switch (type_) {
        case CloudType::Rectangular: return point("Specify opposite corner", points_.front());
        case CloudType::Polygonal: {
            Prompt p = point("Specify next point", points_.back());
            if (points_.size() >= 2) p.keywords = {"Undo"};
            return p;
        }
        case CloudType::Freehand: break;
    }
    return point("Guide crosshairs along cloud path", points_.back());
}

// Changes nothing in points_, so after a refusal the caller still has the path and can take
// further points. Only a freehand path is spaced along its whole length; the other types keep
// their corners.
StepResult RevcloudM::finish(Session& session) {
    auto vertices = cloud_vertices(boundary(std::nullopt), arc_length_, type_ != CloudType::Freehand, false);
    if (!vertices) return std::unexpected(message(msg::kCloudNeedsThreePoints));
    auto h = session.add_entity(cloud_entity(std::move(*vertices), arc_length_, calligraphy_));
    if (!h) return std::unexpected(h.error());
    session.echo(std::string(msg::kCloudFinished));
    return Step::Done;
}

// Outline and vertices are worked out before convert is called, so an unsuitable object is refused
// with the drawing unchanged. The arcs are spaced as on a freehand path, because the outline's
// points are not corners.
StepResult RevcloudM::pick_object(Session& session, Vec2 at) {
    auto h = curves::pick_at(session, at);
    if (!h) return std::unexpected(message(kit::msg::kInvalidSelection));
    auto e = curves::entity(session, *h);
    if (!e) return std::unexpected(e.error());
    auto outline = outline_of(*e);
    if (!outline) return std::unexpected(outline.error());
    auto vertices = cloud_vertices(*outline, arc_length_, false, false);
    if (!vertices) return std::unexpected(message(msg::kObjectNoArea));
    auto made = convert(session, *h, *e, std::move(*vertices), arc_length_, calligraphy_);
    if (!made) return std::unexpected(made.error());
    session.echo(std::string(msg::kCloudFinished));
    return Step::Done;
}

StepResult RevcloudM::main_input(Session& session, const Input& in) {
    switch (in.kind()) {
        case Input::Kind::Point: {
            points_.push_back(in.where());
            // Goes on collecting unless this was the rectangle's second corner or the point that
            // passed the limit, the 20001st. Either of those finishes the cloud without waiting
            // for Enter.
            if ((type_ != CloudType::Rectangular || points_.size() != 2) && points_.size() <= kMaxCloudPoints) {
                return Step::Continue;
            }
            // A point that was to finish the cloud but could not is not kept: the rectangle's
            // boundary is its first two points, so a kept corner would refuse every one after it.
            auto done = finish(session);
            if (!done) points_.pop_back();
            return done;
        }
        case Input::Kind::Keyword: {
            const std::string& k = in.str();
            if (k == "Undo") {
                if (!points_.empty()) points_.pop_back();
                // The session's last point follows the undo, so that it is again the end of the
                // path and not the point just removed. With no points left it stays as it was.
                if (!points_.empty()) session.set_last_point(points_.back());
            } else if (k == "Style") {
                asking_style_ = true;
            } else if (k == "Object") {
                selecting_object_ = true;
            } else if (k == "Rectangular") {
                type_ = CloudType::Rectangular;
            } else if (k == "Polygonal") {
                type_ = CloudType::Polygonal;
            } else if (k == "Freehand") {
                type_ = CloudType::Freehand;
            } else if (k == "Arc length") {
                asking_arc_length_ = true;
            }
            return Step::Continue;
        }
        case Input::Kind::Enter:
            // A refusal here keeps all the points, unlike the one after a point above: Enter added
            // nothing, so there is nothing to take back.
            if (!points_.empty()) return finish(session);
            selecting_object_ = true;
            return Step::Continue;
        default: return Step::Continue;
    }
}

StepResult RevcloudM::input(Session& session, const Input& in) {
    if (asking_arc_length_) {
        if (in.is(Input::Kind::Text)) {
            auto v = units::parse_distance(in.str());
            // Returns with asking_arc_length_ still set, so the same question stands after a bad
            // value. Text that does not parse, zero and negative lengths are all refused here.
            if (!v || !(*v > 0)) return std::unexpected(message(msg::kPositiveValue));
            arc_length_ = *v;
            // Stored in the drawing's header, where default_arc_length finds it for the next
            // cloud.
            auto drawing = session.doc_mut();
            if (!drawing) return std::unexpected(drawing.error());
            (*drawing)->header.set_f64("REVCLOUDARCLEN", *v);
        }
        asking_arc_length_ = false;
        return Step::Continue;
    }
    if (asking_style_) {
        if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) {
            // Only the first letter decides: "c" and "Calligraphy" both turn it on, and other text
            // turns it off.
            calligraphy_ = !in.str().empty() && (in.str()[0] == 'c' || in.str()[0] == 'C');
        }
        asking_style_ = false;
        return Step::Continue;
    }
    if (selecting_object_) {
        // Enter at the first prompt leads to object picking, so a second Enter in a row leaves the
        // command without a cloud.
        if (in.is(Input::Kind::Enter)) return Step::Cancel;
        if (in.is(Input::Kind::Point)) return pick_object(session, in.where());
        return Step::Continue;
    }
    return main_input(session, in);
}

// Treats the cursor as the next point, so the band shows the cloud that a click there would give.
// Nothing is drawn before the first point or while an object is being picked.
void RevcloudM::preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    if (points_.empty() || selecting_object_) return;
    auto vertices = cloud_vertices(boundary(cursor), arc_length_, type_ != CloudType::Freehand, false);
    if (vertices && vertices->size() < kPreviewLimit) {
        // Drawn without the calligraphy widths, even if that style is chosen.
        out.push_back(cloud_entity(std::move(*vertices), arc_length_, false));
        return;
    }
    // Reached when the cloud has too many vertices or the points enclose no area yet, as with a
    // single point and the cursor. For a rectangle it is the diagonal from the first corner to the
    // cursor.
    ent::LwPolyline path;
    for (Vec2 p : points_) path.vertices.push_back(PolyVertex{p});
    path.vertices.push_back(PolyVertex{cursor});
    out.push_back(std::move(path));
}

MachineResult revcloud_machine(Session& session) {
    return std::make_unique<RevcloudM>(session, CloudType::Rectangular);
}
MachineResult revcloud_polygonal_machine(Session& session) {
    return std::make_unique<RevcloudM>(session, CloudType::Polygonal);
}
MachineResult revcloud_freehand_machine(Session& session) {
    return std::make_unique<RevcloudM>(session, CloudType::Freehand);
}

}  // namespace

// Order of choice: the length stored in the drawing, else 15 for metric and 0.5 otherwise; with no
// document, 0.5.
double default_arc_length(const Session& session) {
    auto doc = session.doc();
    if (!doc) return 0.5;
    const auto& header = (*doc)->header;
    const double start = header.is_metric() ? 15.0 : 0.5;
    // The lower bound lets a stored zero or negative length pass the positive test in
    // cloud_vertices. The arc count stays bounded even then: a perimeter of 40 raises the spacing
    // from 1e-6 to 0.002.
    return std::max(header.f64("REVCLOUDARCLEN", start), 1e-6);
}

// The refusals name REVCLOUD for all three rows, as they are its types.
const kit::Register revcloud_commands{
    kit::Command("revcloud", "Rectangular", draw::kRowDefaults)
        .menu({"Draw", "Revision Cloud", "Rectangular"})
        .params(
            "{p1, p2} | {points: [...]} | {freehand: [...]} | {handle}, arcLength?, style?: "
            "normal|calligraphy, reverse?")
        .schema(kRevcloudParams)
        .machine(&revcloud_machine)
        .run(&run_revcloud),
    kit::Command("revcloud.polygonal", "Polygonal", draw::kRowDefaults)
        .menu({"Draw", "Revision Cloud", "Polygonal"})
        .params("{points: [[x,y],...], arcLength?}")
        .schema(kRevcloudPolygonalParams)
        .machine(&revcloud_polygonal_machine)
        .run(&run_revcloud),
    kit::Command("revcloud.freehand", "Freehand", draw::kRowDefaults)
        .menu({"Draw", "Revision Cloud", "Freehand"})
        .params("{freehand: [[x,y],...], arcLength?}")
        .schema(kRevcloudFreehandParams)
        .machine(&revcloud_freehand_machine)
        .run(&run_revcloud),
};

}  // namespace brivok_engine::cmd::draw2
