// The fit options of SPLINE on both faces, the remembered knot setting, and the conversion of
// polylines into fitted splines.
#include "engine/cmd/draw/spline_options.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/object_edit.hpp"
#include "engine/cmd/kit/one_handle.hpp"
#include "engine/cmd/kit/text_list.hpp"
#include "engine/command.hpp"
#include "engine/range.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::spline_opts {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = draw::msg;
using Type = ent::EntityKind::Type;
using brivok_geom::Spline;

// Supplies the fit options and the polyline conversion used by both the JSON and the typed form of
// SPLINE. JSON options are read in one pass on top of the drawing's knot setting, while typed ones
// are asked one question at a time, each answer editing the caller's options and returning a step
// that tells the machine how to go on. Both conversion routes build the curve with the same check
// and replace the geometry under the existing handle. They differ on refusal: the JSON route stops
// before changing anything, the typed route reports the object and continues.
constexpr std::string_view kSplineId = "spline";

// Gives an error, an empty optional when the key is absent, or a unit vector: [3,4] becomes
// (0.6,0.8).
std::expected<std::optional<Vec2>, EngineError> tangent_param(const kit::Params& p, std::string_view key) {
    auto v = p.opt_point(key);
    if (!v) return std::unexpected(v.error());
    if (!*v) return std::nullopt;
    // The negated comparison refuses [0,0], which has no direction, and also a length that is not
    // a number.
    if (!((*v)->len() > 1e-12)) return std::unexpected(p.refuse(key));
    return (*v)->normalized();
}

}  // namespace

std::expected<std::size_t, EngineError> control_degree(const kit::Params& p) {
    auto d = p.opt_integer("degree");
    if (!d) return std::unexpected(d.error());
    if (!*d) return std::size_t{3};
    return static_cast<std::size_t>(std::clamp<std::int64_t>(**d, 1, 10));
}

std::expected<void, EngineError> within_range(std::string_view id, std::string_view key,
                                              const std::vector<Vec2>& points) {
    // Stops at the first point out of range. An empty list passes, so callers check the number of
    // points themselves.
    for (Vec2 p : points) {
        if (!range::within(p)) return std::unexpected(bad(id, range::msg::beyond(key)));
    }
    return {};
}

std::string_view display_name(KnotParam k) {
    switch (k) {
        case KnotParam::Chord: return "Chord";
        // The Knots question offers this spelling as a keyword and hands the answer to
        // KnotParam::parse, so the spelling must be one that parse accepts.
        case KnotParam::SqrtChord: return "Square root";
        case KnotParam::Uniform: return "Uniform";
    }
    return "Chord";
}

KnotParam current_knots(const Session& session) {
    auto doc = session.doc();
    if (!doc) return KnotParam::Chord;
    // The header keeps a number while parse takes text, hence the detour through to_string. A
    // number that parse does not know ends as Chord.
    return KnotParam::parse(std::to_string((*doc)->header.i64("SPLKNOTS", 0))).value_or(KnotParam::Chord);
}

std::expected<FitOptions, EngineError> fit_options(const Session& session, const kit::Params& p) {
    FitOptions opts;
    // Set before the parameters are read, so that a request without knots follows the drawing.
    opts.knots = current_knots(session);
    auto k = kit::opt_text_or_whole(p, "knots");
    if (!k) return std::unexpected(k.error());
    if (*k) {
        auto parsed = KnotParam::parse(**k);
        if (!parsed) return std::unexpected(p.refuse("knots"));
        // Applies to this request only; the drawing's remembered setting is not changed.
        opts.knots = *parsed;
    }
    auto t = p.opt_number("tolerance");
    if (!t) return std::unexpected(t.error());
    // Without the parameter, the default tolerance of FitOptions stays in place.
    if (*t) opts.tolerance = **t;
    auto start = tangent_param(p, "startTangent");
    if (!start) return std::unexpected(start.error());
    auto end = tangent_param(p, "endTangent");
    if (!end) return std::unexpected(end.error());
    opts.start_tangent = *start;
    opts.end_tangent = *end;
    return opts;
}

// The failure is a view of a message, so any reason returned here must be text that outlives the
// call, such as a constant.
std::expected<Spline, std::string_view> polyline_spline(const ent::EntityKind& kind, const FitOptions& opts) {
    std::vector<Vec2> points;
    bool closed = false;
    if (const auto* p = kind.get_if<Type::LwPolyline>()) {
        for (const auto& v : p->vertices) {
            // Only vertices are carried over to the fit, so a bulge would be lost without notice;
            // a polyline with one is refused instead.
            if (std::fabs(v.bulge) > 1e-12) return std::unexpected(msg::kArcSegments);
        }
        points.reserve(p->vertices.size());
        for (const auto& v : p->vertices) points.push_back(v.p);
        closed = p->closed;
    } else if (const auto* p3 = kind.get_if<Type::Polyline3d>()) {
        for (const auto& v : p3->points) {
            // Each z is compared with the first vertex, not with its neighbour, so small steps
            // cannot add up: heights 0, 6e-10 and 1.2e-9 are refused at the third vertex.
            if (std::fabs(v.z - p3->points.front().z) > 1e-9) return std::unexpected(msg::kNotPlanar);
        }
        points.reserve(p3->points.size());
        for (const auto& v : p3->points) points.push_back(v.xy());
        closed = p3->closed;
    } else {
        return std::unexpected(msg::kNotPolyline);
    }
    points = distinct_points(points);
    // A closed polyline may repeat its first vertex at the end. The closed flag already joins the
    // ends, so (0,0), (4,0), (4,3), (0,0) is reduced to three points.
    if (closed && points.size() > 2 && points.back().dist(points.front()) <= 1e-12) points.pop_back();
    // Counted after repeats are removed, so a polyline whose vertices all coincide is refused
    // here.
    if (points.size() < 2 || points.size() > kMaxPoints) return std::unexpected(msg::kVertexCount);
    // Has to follow the removal of the repeated end: closed (0,0), (4,0), (0,0) has three vertices
    // but only two points left to fit.
    if (closed && points.size() == 2) return std::unexpected(msg::kTooFewToClose);
    return Spline::fit_with(points, closed, opts);
}

std::expected<std::size_t, EngineError> convert_objects(Session& session, const std::vector<Handle>& handles,
                                                        const FitOptions& opts) {
    std::size_t count = 0;
    for (Handle h : handles) {
        auto e = curves::entity(session, h);
        // A failed lookup ends the whole conversion, whereas a locked layer or an unsuitable
        // object only skips that one.
        if (!e) return std::unexpected(e.error());
        if (curves::is_locked(session, h)) {
            session.echo(std::string(msg::kOneLocked));
            continue;
        }
        auto spline = polyline_spline(e->kind, opts);
        if (!spline) {
            session.echo(fmt::format(msg::kNotConverted, spline.error()));
            continue;
        }
        auto ok = kit::set_kind(session, h, ent::EntityKind(std::move(*spline)));
        if (!ok) return std::unexpected(ok.error());
        ++count;
    }
    // Skipped objects are not counted: of three handles, one locked and one with arcs, the result
    // is 1.
    return count;
}

std::expected<kit::Answer, EngineError> run_object(Session& session, const kit::Params& p) {
    auto object = kit::opt_handle_or_switch(p, "object");
    if (!object) return std::unexpected(object.error());
    if (!*object) return std::unexpected(p.bad(msg::kObjectRequired));
    std::vector<Handle> handles;
    // With true, the objects come from the separate handle list; otherwise the parameter itself
    // names the single object.
    if ((*object)->on) {
        auto t = p.handles();
        if (!t) return std::unexpected(t.error());
        // An empty list is refused rather than answered with an empty result.
        if (t->empty()) return std::unexpected(p.bad(msg::kNoPolylineToConvert));
        handles = std::move(*t);
    } else if ((*object)->handle) {
        handles.push_back(*(*object)->handle);
    } else {
        // Reached when the switch is off and no handle was given, as with false.
        return std::unexpected(p.refuse("object"));
    }
    // Read once before the objects are looked at, so a bad option is refused first and all the
    // curves share the same options.
    auto opts = fit_options(session, p);
    if (!opts) return std::unexpected(opts.error());
    // Every object is checked before any is changed: a refusal converts none of them.
    std::vector<std::pair<Handle, Spline>> made;
    made.reserve(handles.size());
    for (Handle h : handles) {
        auto e = curves::entity(session, h);
        if (!e) return std::unexpected(e.error());
        // A locked layer refuses the whole request here, unlike in convert_objects, where the
        // object is passed over.
        if (curves::is_locked(session, h)) return std::unexpected(kit::message(kit::msg::kLockedLayer));
        auto spline = polyline_spline(e->kind, *opts);
        if (!spline) {
            return std::unexpected(kit::message(fmt::format(msg::kObjectNotConverted, h.hex(), spline.error())));
        }
        made.emplace_back(h, std::move(*spline));
    }
    std::vector<Handle> done;
    done.reserve(made.size());
    // Bound by reference so that the finished curves can be moved out of the list instead of
    // copied.
    for (auto& [h, spline] : made) {
        auto ok = kit::set_kind(session, h, ent::EntityKind(std::move(spline)));
        if (!ok) return std::unexpected(ok.error());
        done.push_back(h);
    }
    // The handles returned are those that were passed in, in the same order, because each entity
    // keeps its handle.
    return kit::Answer::added(done);
}

// The comparison is exact, including the capital inside "toLerance" and "start Tangency", so these
// strings must match the keywords in SplineM::prompt.
std::optional<SplineAsk> SplineAsk::from_keyword(std::string_view keyword) {
    SplineAsk ask;
    if (keyword == "Knots") {
        ask.kind = Kind::Knots;
    } else if (keyword == "Object") {
        ask.kind = Kind::Object;
    } else if (keyword == "toLerance") {
        ask.kind = Kind::Tolerance;
    } else if (keyword == "end Tangency") {
        ask.kind = Kind::EndTangent;
    } else if (keyword == "start Tangency") {
        ask.kind = Kind::StartTangent;
    } else {
        return std::nullopt;
    }
    return ask;
}

Prompt SplineAsk::prompt(const FitOptions& opts, const std::vector<Vec2>& fit) const {
    const auto ask = [](std::string text, Accept accept) {
        Prompt p(std::move(text), accept);
        p.style = PromptStyle::Or;
        return p;
    };
    switch (kind) {
        case Kind::Knots:
            return ask("Enter knot parameterization", Accept{.enter = true})
                .kw({"Chord", "Square root", "Uniform"})
                .with_default(std::string(display_name(opts.knots)));
        case Kind::StartTangent:
        case Kind::EndTangent: {
            const bool start = kind == Kind::StartTangent;
            Prompt p = ask(start ? "Specify start tangent" : "Specify end tangent",
                           Accept{.point = true, .number = true, .enter = true});
            // The base must be the same point that input() measures the tangent from, or the
            // direction shown would differ from the one stored.
            if (!fit.empty()) p.base = start ? fit.front() : fit.back();
            return p;
        }
        case Kind::Tolerance:
            // The rounded default is only text: with a tolerance of 0.00004 it reads 0.0000, but
            // Enter leaves the stored value as it is.
            return ask("Specify a fit tolerance", Accept{.number = true, .enter = true})
                .with_default(fmt::format("{:.4f}", opts.tolerance));
        case Kind::Object: {
            Prompt p = phase.prompt();
            // While objects are being removed from the selection, the phase's own wording is kept.
            if (!phase.removing()) p.text = "Select spline-fit polylines to convert";
            return p;
        }
    }
    return ask("Enter knot parameterization", Accept{.enter = true});
}

// An error leaves the question open, since SplineM closes it only on Back or Finish.
std::expected<AskStep, EngineError> SplineAsk::input(Session& session, const Input& in, FitOptions& opts,
                                                     const std::vector<Vec2>& fit) {
    switch (kind) {
        case Kind::Knots: {
            if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) {
                // Keywords and typed text go through the same parser, which also reads the
                // header's numbers, so typing 1 selects the square root setting.
                auto k = KnotParam::parse(in.str());
                if (!k) return std::unexpected(kit::message(msg::kInvalidOptionKeyword));
                opts.knots = *k;
            } else if (!in.is(Input::Kind::Enter)) {
                return AskStep::Stay;
            }
            // Enter stores the setting too.
            auto drawing = session.doc_mut();
            if (!drawing) return std::unexpected(drawing.error());
            (*drawing)->header.set_i64("SPLKNOTS", static_cast<std::int64_t>(static_cast<KnotParam::Value>(opts.knots)));
            return AskStep::Back;
        }
        case Kind::Tolerance: {
            if (in.is(Input::Kind::Enter)) return AskStep::Back;
            if (!in.is(Input::Kind::Text)) return AskStep::Stay;
            auto t = units::parse_distance(in.str());
            // Zero is accepted. The negated test refuses a value that is not a number, and the
            // last one refuses infinity.
            if (!t || !(*t >= 0) || !std::isfinite(*t)) return std::unexpected(kit::message(msg::kNonNegativeNumber));
            opts.tolerance = *t;
            return AskStep::Back;
        }
        case Kind::StartTangent:
        case Kind::EndTangent: {
            const bool start = kind == Kind::StartTangent;
            const Vec2 base = fit.empty() ? Vec2{} : start ? fit.front() : fit.back();
            // Stays empty on Enter, so that answer also removes a tangent given earlier in the
            // command.
            std::optional<Vec2> tangent;
            if (in.is(Input::Kind::Point)) {
                const Vec2 d = in.where() - base;
                if (d.len() < 1e-12) return std::unexpected(kit::message(msg::kTangentOnFitPoint));
                // Only the direction counts: from a fit point at (2,0), a pick at (5,4) gives
                // (0.6,0.8), the same as a pick further out on that line.
                tangent = d.normalized();
            } else if (in.is(Input::Kind::Text)) {
                // Typed text is read as an angle under the session's angle settings, not as
                // coordinates.
                auto a = session.angle_settings().direction(in.str());
                if (!a) return std::unexpected(kit::message(msg::kPointOrAngle));
                tangent = Vec2::from_angle(*a);
            } else if (!in.is(Input::Kind::Enter)) {
                return AskStep::Stay;
            }
            (start ? opts.start_tangent : opts.end_tangent) = tangent;
            // More points can follow a start tangent, so the machine returns to its point prompts;
            // an end tangent completes the curve, which SplineM then finishes as open.
            return start ? AskStep::Back : AskStep::Finish;
        }
        case Kind::Object: {
            auto fed = phase.feed(session, in);
            if (!fed) return std::unexpected(fed.error());
            if (fed->outcome == kit::SelectPhase::Outcome::Selecting) return AskStep::Stay;
            // Ending with nothing selected ends the command and converts nothing.
            if (fed->outcome == kit::SelectPhase::Outcome::Nothing) return AskStep::End;
            // Uses the options as they stand, including knots or a tolerance set earlier in the
            // same command.
            auto count = convert_objects(session, fed->handles, opts);
            if (!count) return std::unexpected(count.error());
            session.echo(fmt::format(msg::kConverted, *count));
            session.set_selection({});
            // End rather than Finish, because the result is the converted objects and no new
            // spline is to be added.
            return AskStep::End;
        }
    }
    return AskStep::Stay;
}

}  // namespace brivok_engine::cmd::spline_opts
