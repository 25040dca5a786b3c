// WIPEOUT: a polygonal area that masks what lies beneath it, from points or from a closed
// straight-sided polyline (optionally erased), and the drawing-wide frame mode WIPEOUTFRAME.
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/block_place.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/object_edit.hpp"
#include "engine/command.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "geom/polyline.hpp"

namespace brivok_engine::cmd::draw2 {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = draw::msg;
using brivok_geom::PolyVertex;
using kit::message;
using Type = ent::EntityKind::Type;

// The JSON face refuses a longer list; at the prompts a pick beyond this count is left out and the
// prompt stays.
constexpr std::size_t kMaxWipeoutPoints = 20000;

// The absolute value lets the outline run either way round. Points on one line, such as (0,0),
// (1,1), (2,2), sum to 0 and are refused, and so is a sum that is not a number, as it fails the
// comparison.
bool encloses_area(const std::vector<Vec2>& points) {
    return points.size() >= 3 && std::fabs(brivok_geom::curve::shoelace(points)) >= 1e-12;
}

// The frame mode a text names: 0 off, 1 on, 2 displayed but not plotted.
std::expected<std::int64_t, EngineError> set_frames(Session& session, std::string_view text) {
    const auto mode = frame_mode(text);
    if (!mode) return std::unexpected(message(msg::kFramesMode));
    // Asked for once the mode is known, so an unknown name leaves the drawing untouched.
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    (*drawing)->header.set_i64("WIPEOUTFRAME", *mode);
    return *mode;
}

// Both faces come here: run_wipeout with a given handle, WipeoutM with a picked polyline. Every
// check on the polyline is made before push_entity, so one that is refused leaves no wipeout
// behind.
std::expected<Handle, EngineError> wipeout_from_polyline(Session& session, Handle handle, bool erase) {
    auto e = curves::entity(session, handle);
    if (!e) return std::unexpected(e.error());
    const auto* poly = e->kind.get_if<Type::LwPolyline>();
    if (poly == nullptr) return std::unexpected(message(msg::kSelectClosedPolyline));
    // Closed means the flag: a polyline whose last vertex merely lies on its first is refused too.
    if (!poly->closed || poly->vertices.size() < 3) return std::unexpected(message(msg::kPolylineClosedThree));
    std::vector<Vec2> outline;
    outline.reserve(poly->vertices.size());
    for (const PolyVertex& v : poly->vertices) {
        // A bulge other than 0 makes the segment an arc (1 is a half circle), and only the vertex
        // points are passed on to the wipeout. The tolerance lets rounding residue count as
        // straight.
        if (std::fabs(v.bulge) > 1e-12) return std::unexpected(message(msg::kNoArcSegments));
        outline.push_back(v.p);
    }
    // A polyline without area would make a wipeout that masks nothing.
    if (!encloses_area(outline)) return std::unexpected(message(msg::kWipeoutNeedsArea));
    // The lock matters only when the polyline is to be erased; otherwise it is just read. Tested
    // before the wipeout is added, so that a refusal does not leave one.
    if (erase && curves::is_locked(session, handle)) return std::unexpected(message(kit::msg::kLockedLayer));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto space = (*doc)->space_of(handle);
    // Lets go of the read access before the drawing is changed below. The space has been taken out
    // by now, and doc must not be dereferenced after this.
    doc->reset();
    if (!space) return std::unexpected(message(brivok_engine::msg::kNoSuchObject));
    // In the polyline's own space, with the current properties.
    auto h = kit::push_entity(session, *space, session.current_common(), ent::Wipeout{std::move(outline)});
    if (!h) return std::unexpected(h.error());
    if (erase) {
        auto drawing = session.doc_mut();
        if (!drawing) return std::unexpected(drawing.error());
        // Needs the new wipeout's handle, so it can only come after push_entity.
        kit::stand_in(**drawing, {&handle, 1}, *h);
    }
    return *h;
}

// Without frames, the points or the handle are needed: either of the wrong form gets the same
// refusal as neither.
constexpr kit::Param kWipeoutParams[] = {
    kit::points("points").refused_as(msg::kWipeoutSources),
    kit::value("handle").refused_as(msg::kWipeoutSources),
    kit::boolean("erase"),
    kit::text("frames"),
};

// {points} | {handle, erase?} | {frames: on|off|display} -> {"handle"} or {"WIPEOUTFRAME"}
std::expected<kit::Answer, EngineError> run_wipeout(Session& session, const kit::Params& p) {
    // The forms are tried in the order frames, handle, points, and the first one given wins:
    // {frames: "off", points: [...]} sets the mode and adds no wipeout.
    auto frames = p.opt_text("frames");
    if (!frames) return std::unexpected(frames.error());
    if (*frames) {
        auto mode = set_frames(session, **frames);
        if (!mode) return std::unexpected(mode.error());
        kit::Answer out = kit::Answer::object();
        out.set("WIPEOUTFRAME", *mode);
        return out;
    }
    auto handle = p.opt_object_handle("handle");
    if (!handle) return std::unexpected(handle.error());
    if (*handle) {
        // Read only along with a handle; without it the polyline is kept.
        const auto erase = p.opt_boolean("erase");
        if (!erase) return std::unexpected(erase.error());
        auto made = wipeout_from_polyline(session, **handle, erase->value_or(false));
        if (!made) return std::unexpected(made.error());
        return kit::Answer::added(*made);
    }
    auto points = p.opt_points("points");
    if (!points) return std::unexpected(points.error());
    if (!*points) return std::unexpected(p.refuse("points"));
    // One refusal covers both cases: 20001 points are too many, and 2 points enclose nothing.
    if ((*points)->size() > kMaxWipeoutPoints || !encloses_area(**points)) {
        return std::unexpected(p.bad(msg::kWipeoutArea));
    }
    auto h = session.add_entity(ent::Wipeout{std::move(**points)});
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}

// The machine starts by collecting corners. From there it can turn to the frame mode, or to
// picking a polyline and then the erase question; no step leads back to the corners. prompt and
// input both branch on phase_, so a new phase needs a case in each.
class WipeoutM final : public Interactive {
public:
    std::string name() const override { return "WIPEOUT"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override;

private:
    StepResult points_input(Session& session, const Input& in);

    // Set before phase 2 is entered, which dereferences it without a test.
    std::optional<Handle> polyline_;
    std::vector<Vec2> points_;
    // 0 collects corners, 1 picks a polyline, 2 asks whether to erase it, 3 asks for the frame
    // mode.
    int phase_ = 0;
};

Prompt WipeoutM::prompt(const Session&) const {
    const auto make = [](std::string text, Accept accept) {
        Prompt p(std::move(text), accept);
        p.style = PromptStyle::Or;
        return p;
    };
    switch (phase_) {
        case 1: return make("Select a closed polyline", Accept{.point = true, .enter = true});
        case 2: {
            Prompt p = make("Erase polyline?", Accept{.enter = true});
            p.keywords = {"Yes", "No"};
            p.default_answer = "No";
            return p;
        }
        case 3: {
            Prompt p = make("Enter mode", Accept{.enter = true});
            p.keywords = {"ON", "OFF", "Display but not plot"};
            p.default_answer = "ON";
            return p;
        }
        default: break;
    }
    if (points_.empty()) {
        Prompt p = make("Specify first point", Accept{.point = true, .enter = true});
        p.keywords = {"Frames", "Polyline"};
        // Matches points_input, where Enter without any corner goes on to the polyline pick.
        p.default_answer = "Polyline";
        return p;
    }
    Prompt p = make("Specify next point", Accept{.point = true, .enter = true});
    p.base = points_.back();
    if (points_.size() >= 2) p.keywords = {"Undo"};
    return p;
}

StepResult WipeoutM::points_input(Session& session, const Input& in) {
    switch (in.kind()) {
        case Input::Kind::Point:
            if (points_.size() < kMaxWipeoutPoints) points_.push_back(in.where());
            return Step::Continue;
        case Input::Kind::Keyword:
            // Undoing the only corner empties the list, which brings back the first-point prompt.
            // The session's last point is then left as it was.
            if (in.str() == "Undo" && !points_.empty()) {
                points_.pop_back();
                if (!points_.empty()) session.set_last_point(points_.back());
            }
            if (in.str() == "Frames") phase_ = 3;
            if (in.str() == "Polyline") phase_ = 1;
            return Step::Continue;
        case Input::Kind::Enter: {
            if (points_.empty()) {
                phase_ = 1;
                return Step::Continue;
            }
            // The refusal keeps the corners and the phase: after two points and Enter, a third one
            // off their line makes the next Enter succeed.
            if (!encloses_area(points_)) return std::unexpected(message(msg::kWipeoutNeedsArea));
            // Copied, not moved, so the corners are still there if the entity is refused.
            auto h = session.add_entity(ent::Wipeout{points_});
            if (!h) return std::unexpected(h.error());
            return Step::Done;
        }
        default: return Step::Continue;
    }
}

StepResult WipeoutM::input(Session& session, const Input& in) {
    // An option may arrive as a keyword or as plain text; both count as an answer.
    const bool typed = in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text);
    switch (phase_) {
        case 1: {
            if (in.is(Input::Kind::Enter)) return Step::Cancel;
            if (!in.is(Input::Kind::Point)) return Step::Continue;
            auto h = curves::pick_at(session, in.where());
            if (!h) return std::unexpected(message(kit::msg::kInvalidSelection));
            auto e = curves::entity(session, *h);
            if (!e) return std::unexpected(e.error());
            const auto* poly = e->kind.get_if<Type::LwPolyline>();
            // Only the kind and the closed flag are tested at the pick. Vertex count, arcs and
            // area are tested by wipeout_from_polyline, after the erase question.
            if (poly == nullptr || !poly->closed) return std::unexpected(message(msg::kSelectClosedPolyline));
            polyline_ = *h;
            phase_ = 2;
            return Step::Continue;
        }
        case 2: {
            if (!typed && !in.is(Input::Kind::Enter)) return Step::Continue;
            // The first letter decides: "y" and "Yes" erase, while Enter and any other text keep
            // the polyline.
            const bool erase = typed && !in.str().empty() && (in.str()[0] == 'y' || in.str()[0] == 'Y');
            auto made = wipeout_from_polyline(session, *polyline_, erase);
            if (!made) {
                // No answer here can make this polyline usable: ask for another one.
                polyline_.reset();
                phase_ = 1;
                return std::unexpected(made.error());
            }
            return Step::Done;
        }
        case 3: {
            std::string text;
            if (in.is(Input::Kind::Enter)) {
                text = "on";
            } else if (typed) {
                // A shortened answer such as "disp" is unknown to frame_mode, so a leading d is
                // turned into the full name. Other text goes on unchanged, and an unknown one
                // leaves phase 3 open.
                text = !in.str().empty() && (in.str()[0] == 'd' || in.str()[0] == 'D') ? "display" : in.str();
            } else {
                return Step::Continue;
            }
            auto mode = set_frames(session, text);
            if (!mode) return std::unexpected(mode.error());
            return Step::Done;
        }
        default: return points_input(session, in);
    }
}

void WipeoutM::preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    // Only corner picking has an outline to show, and only from the first corner on.
    if (phase_ != 0 || points_.empty()) return;
    ent::LwPolyline outline;
    for (Vec2 p : points_) outline.vertices.push_back(PolyVertex{p});
    // The cursor stands as the next corner and the outline is closed, as Enter would close it: two
    // corners and the cursor show a triangle.
    outline.vertices.push_back(PolyVertex{cursor});
    outline.closed = true;
    out.push_back(std::move(outline));
}

MachineResult wipeout_machine(Session&) { return std::make_unique<WipeoutM>(); }

}  // namespace

// Shared by the JSON frames value, the mode prompt and the WIPEOUTFRAME variable, so a name added
// here works in all three. The whole trimmed text must match, ignoring ASCII case: " OFF " gives
// 0, while "of" and an empty text give none.
std::optional<std::int64_t> frame_mode(std::string_view text) {
    const std::string t = brivok_base::ascii::lower(brivok_base::ascii::trim(text));
    if (t == "0" || t == "off") return 0;
    if (t == "1" || t == "on") return 1;
    if (t == "2" || t == "d" || t == "display" || t == "display but not plot") return 2;
    return std::nullopt;
}

// The prompts run through the machine and the JSON parameters through run_wipeout; the area test,
// the polyline route and the frame setting are common to both.
const kit::Register wipeout_commands{
    kit::Command("wipeout", "Wipeout", draw::kRowDefaults)
        .menu({"Draw", "Wipeout"})
        .params(
            "{points: [[x,y],...]} | {handle (closed polyline), erase?: bool} | {frames: "
            "on|off|display}")
        .schema(kWipeoutParams)
        .machine(&wipeout_machine)
        .run(&run_wipeout),
};

}  // namespace brivok_engine::cmd::draw2
