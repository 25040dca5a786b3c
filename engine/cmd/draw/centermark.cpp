// CENTERMARK and CENTERLINE: crosses through the centres of circles and arcs, and the centre
// line between two lines, as plain lines on the CENTER linetype (loaded from the built-in
// linetypes the first time it is missing). The lines keep no link to what they were made from.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/linetypes_builtin.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/in_range.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/object_edit.hpp"
#include "engine/cmd/kit/plane.hpp"
#include "engine/command.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::draw2 {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = draw::msg;
using Type = ent::EntityKind::Type;
using kit::message;

constexpr std::string_view kCenterLinetype = "CENTER";

// How far marks reach beyond the circle and centre lines beyond the ends: CENTEREXE, else 3.5
// in a metric drawing and 0.12 in an imperial one. Zero and negative values are used as given.
double extension(const Session& session) {
    auto doc = session.doc();
    if (!doc) return 0.12;
    const auto& header = (*doc)->header;
    const double start = header.is_metric() ? 3.5 : 0.12;
    return header.f64("CENTEREXE", start);
}

// A centre line from a to b at the height of the object it marks.
std::expected<Handle, EngineError> add_center_line(Session& session, const ent::EntityKind& source, Vec2 a, Vec2 b) {
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    auto& linetypes = (*drawing)->linetypes;
    const bool loaded = std::any_of(linetypes.begin(), linetypes.end(), [](const auto& lt) {
        return brivok_base::ascii::iequals(lt.name, kCenterLinetype);
    });
    if (!loaded) {
        for (auto& lt : brivok_doc::library::standard_linetypes_for(**drawing)) {
            if (lt.name == kCenterLinetype) {
                linetypes.push_back(std::move(lt));
                break;
            }
        }
    }
    auto h = session.add_entity(curves::on_plane_of(source, ent::Line{a.to3(), b.to3()}));
    if (!h) return std::unexpected(h.error());
    auto again = session.doc_mut();
    if (!again) return std::unexpected(again.error());
    auto set = (*again)->modify_entity(*h, [](ent::Entity& e) { e.common.linetype = std::string(kCenterLinetype); });
    if (!set) return std::unexpected(EngineError::from(set.error()));
    return *h;
}

std::expected<std::vector<Handle>, EngineError> center_mark(Session& session, Handle handle) {
    auto e = curves::entity(session, handle);
    if (!e) return std::unexpected(e.error());
    const auto circle = curves::circle_of(e->kind);
    if (!circle) return std::unexpected(message(msg::kSelectCircleOrArc));
    const Vec2 c = circle->center;
    const double l = circle->radius + extension(session);
    auto across = add_center_line(session, e->kind, {c.x - l, c.y}, {c.x + l, c.y});
    if (!across) return std::unexpected(across.error());
    auto up = add_center_line(session, e->kind, {c.x, c.y - l}, {c.x, c.y + l});
    if (!up) return std::unexpected(up.error());
    std::vector<Handle> made{*across, *up};
    if (auto moved = kit::beside_source(session, handle, made); !moved) return std::unexpected(moved.error());
    return made;
}

std::expected<ent::Line, EngineError> line_of(const Session& session, Handle handle) {
    auto e = curves::entity(session, handle);
    if (!e) return std::unexpected(e.error());
    const auto* line = e->kind.get_if<Type::Line>();
    if (line == nullptr) return std::unexpected(message(msg::kSelectLine));
    return *line;
}

std::expected<Handle, EngineError> center_line(Session& session, Handle first, Handle second) {
    auto l1 = line_of(session, first);
    if (!l1) return std::unexpected(l1.error());
    auto l2 = line_of(session, second);
    if (!l2) return std::unexpected(l2.error());
    const Vec2 s1 = l1->a.xy(), e1 = l1->b.xy();
    Vec2 s2 = l2->a.xy(), e2 = l2->b.xy();
    // Both lines run the same way before their ends are paired.
    if ((e1 - s1).dot(e2 - s2) < 0) std::swap(s2, e2);
    const Vec2 p = (s1 + s2) * 0.5, q = (e1 + e2) * 0.5;
    const double len = p.dist(q);
    const Vec2 u = len > 1e-9 ? (q - p) / len : Vec2{};
    if (u.x == 0 && u.y == 0) return std::unexpected(message(msg::kNoCenterLine));
    const double l = extension(session);
    auto h = add_center_line(session, *l1, p - u * l, q + u * l);
    if (!h) return std::unexpected(h.error());
    if (auto moved = kit::beside_source(session, first, {&*h, 1}); !moved) return std::unexpected(moved.error());
    return *h;
}

constexpr kit::Param kCentermarkParams[] = {kit::handles()};
constexpr kit::Param kCenterlineParams[] = {
    kit::value("h1").required().bare_refusal(),
    kit::value("h2").required().bare_refusal(),
};

// {handle | handles} -> {"handles"}: two lines per circle or arc, the horizontal one first
std::expected<kit::Answer, EngineError> run_centermark(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    if (targets->empty()) return std::unexpected(p.bad(msg::kHandleOrHandles));
    std::vector<Handle> made;
    for (Handle h : *targets) {
        auto pair = center_mark(session, h);
        if (!pair) return std::unexpected(pair.error());
        made.insert(made.end(), pair->begin(), pair->end());
    }
    return kit::Answer::added(made);
}

// {h1, h2} -> {"handle"}
std::expected<kit::Answer, EngineError> run_centerline(Session& session, const kit::Params& p) {
    auto h1 = p.object_handle("h1");
    if (!h1) return std::unexpected(h1.error());
    auto h2 = p.object_handle("h2");
    if (!h2) return std::unexpected(h2.error());
    auto h = center_line(session, *h1, *h2);
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}

class CenterM final : public Interactive {
public:
    explicit CenterM(bool marks) : marks_(marks) {}

    std::string name() const override { return marks_ ? "CENTERMARK" : "CENTERLINE"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    StepResult begin(Session& session) override;

private:
    std::optional<Handle> first_;
    bool marks_;
};

StepResult CenterM::begin(Session& session) {
    session.set_selection({});
    return Step::Continue;
}

Prompt CenterM::prompt(const Session&) const {
    Prompt p(marks_   ? "Select circle or arc to add center mark"
             : first_ ? "Select second line"
                      : "Select first line",
             Accept{.point = true, .enter = true});
    p.style = PromptStyle::Or;
    return p;
}

StepResult CenterM::input(Session& session, const Input& in) {
    if (in.is(Input::Kind::Enter)) return Step::Done;
    if (!in.is(Input::Kind::Point)) return Step::Continue;
    auto h = curves::pick_at(session, in.where());
    if (!h) return std::unexpected(message(kit::msg::kInvalidSelection));
    if (marks_) {
        // A mark the drawing can't hold is refused now; the marks placed before it stay.
        auto made = kit::in_range(session, [&] { return center_mark(session, *h); });
        if (!made) return std::unexpected(made.error());
        return Step::Continue;
    }
    if (first_) {
        auto made = center_line(session, *first_, *h);
        if (!made) return std::unexpected(made.error());
        return Step::Done;
    }
    auto line = line_of(session, *h);
    if (!line) return std::unexpected(line.error());
    first_ = *h;
    return Step::Continue;
}

MachineResult centermark_machine(Session&) { return std::make_unique<CenterM>(true); }
MachineResult centerline_machine(Session&) { return std::make_unique<CenterM>(false); }

}  // namespace

const kit::Register centermark_commands{
    kit::Command("centermark", "Center Mark", draw::kRowDefaults)
        .menu({"Draw", "Center Mark"})
        .params("{handle | handles} (circles/arcs; lines on the CENTER linetype)")
        .schema(kCentermarkParams)
        .machine(&centermark_machine)
        .run(&run_centermark),
    kit::Command("centerline", "Center Line", draw::kRowDefaults)
        .menu({"Draw", "Center Line"})
        .params("{h1, h2} (two lines)")
        .schema(kCenterlineParams)
        .machine(&centerline_machine)
        .run(&run_centerline),
};

}  // namespace brivok_engine::cmd::draw2
