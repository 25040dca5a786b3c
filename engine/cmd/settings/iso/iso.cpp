// ISODRAFT and ISOPLANE: the session's isometric drafting mode and plane.
#include "engine/cmd/settings/iso/iso.hpp"

#include <memory>
#include <string>

#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/isocircle.hpp"
#include "engine/cmd/settings/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::settings::iso {

using kit::iso::display_name;
using kit::iso::PlaneParam;
using kit::iso::plane_word;

IsoPlane next(IsoPlane plane) {
    switch (plane) {
        case IsoPlane::Left: return IsoPlane::Top;
        case IsoPlane::Top: return IsoPlane::Right;
        case IsoPlane::Right: return IsoPlane::Left;
    }
    return IsoPlane::Left;
}

namespace {

constexpr kit::Param kIsodraftParams[] = {kit::boolean("on"), kit::text("plane")};
constexpr kit::Param kIsoplaneParams[] = {kit::text("plane")};

// The message a mode change echoes; "plane" of the answer is the display name.
struct IsoReport {
    bool on = false;
    IsoPlane plane = IsoPlane::Left;
    std::string message;
};

kit::Answer report_answer(const IsoReport& r) {
    kit::Answer a = kit::Answer::object();
    a.set("on", r.on)
        .set("plane", display_name(r.plane))
        .set("snapstyl", r.on ? 1 : 0)
        .set("snapisopair", static_cast<int>(r.plane))
        .set("message", r.message);
    return a;
}

PlaneParam plane_of(const std::optional<std::string>& text) {
    return text ? plane_word(*text) : PlaneParam{};
}

// Orthographic or a plane sets the mode; neither sets it from `on`, else flips it.
std::expected<IsoReport, EngineError> set_isodraft(Session& session, const std::optional<std::string>& text,
                                                   std::optional<bool> on) {
    const PlaneParam plane = plane_of(text);
    Settings& s = session.settings();
    switch (plane.kind) {
        case PlaneParam::Kind::Unreadable: return std::unexpected(bad("isodraft", msg::kIsodraftPlane));
        case PlaneParam::Kind::Orthographic: s.isodraft = false; break;
        case PlaneParam::Kind::Plane:
            s.isodraft = true;
            s.isoplane = plane.plane;
            break;
        case PlaneParam::Kind::Absent: s.isodraft = on.value_or(!s.isodraft); break;
    }
    session.touch();
    return IsoReport{s.isodraft, s.isoplane, msg::isodraft(display_name(s.isoplane), s.isodraft)};
}

// A plane sets it; none gives the next.
std::expected<IsoReport, EngineError> set_isoplane(Session& session, const std::optional<std::string>& text) {
    const PlaneParam plane = plane_of(text);
    Settings& s = session.settings();
    if (plane.kind == PlaneParam::Kind::Plane) {
        s.isoplane = plane.plane;
    } else if (plane.kind == PlaneParam::Kind::Absent) {
        s.isoplane = next(s.isoplane);
    } else {
        return std::unexpected(bad("isoplane", msg::kIsoplanePlane));
    }
    session.touch();
    return IsoReport{s.isodraft, s.isoplane, msg::isoplane(display_name(s.isoplane))};
}

// {on?: bool, plane?: "left"|"top"|"right"|"orthographic"} (neither: toggle) -> {"on", "plane",
// "snapstyl", "snapisopair", "message"}.
std::expected<kit::Answer, EngineError> run_isodraft(Session& session, const kit::Params& p) {
    auto plane = p.opt_text("plane");
    if (!plane) return std::unexpected(plane.error());
    auto on = p.opt_boolean("on");
    if (!on) return std::unexpected(on.error());
    auto r = set_isodraft(session, *plane, *on);
    if (!r) return std::unexpected(r.error());
    return report_answer(*r);
}

// {plane?: "left"|"top"|"right"} (none: the next plane), answered as ISODRAFT.
std::expected<kit::Answer, EngineError> run_isoplane(Session& session, const kit::Params& p) {
    auto plane = p.opt_text("plane");
    if (!plane) return std::unexpected(plane.error());
    auto r = set_isoplane(session, *plane);
    if (!r) return std::unexpected(r.error());
    return report_answer(*r);
}

using SetFn = std::expected<IsoReport, EngineError> (*)(Session&, const std::optional<std::string>&);

// A keyword or text is the plane, Enter gives none; success echoes the message and ends, a
// failure stays at the prompt.
StepResult iso_answer(Session& session, const Input& in, SetFn set) {
    std::optional<std::string> plane;
    if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) {
        plane = in.str();
    } else if (!in.is(Input::Kind::Enter)) {
        return Step::Continue;
    }
    auto r = set(session, plane);
    if (!r) return std::unexpected(r.error());
    session.echo(r->message);
    return Step::Done;
}

std::expected<IsoReport, EngineError> isodraft_typed(Session& session, const std::optional<std::string>& plane) {
    return set_isodraft(session, plane, std::nullopt);
}

Accept keywords_only() {
    Accept a;
    a.enter = true;
    return a;
}

class IsodraftM final : public Interactive {
public:
    std::string name() const override { return "ISODRAFT"; }
    Prompt prompt(const Session& session) const override {
        const Settings& s = session.settings();
        Prompt p(std::string(msg::kDraftingMode), keywords_only());
        p.keywords = {"Orthographic", "Left", "Top", "Right"};
        p.style = PromptStyle::Or;
        p.default_answer = s.isodraft ? std::string("Orthographic") : std::string(display_name(s.isoplane));
        return p;
    }
    StepResult input(Session& session, const Input& in) override { return iso_answer(session, in, &isodraft_typed); }
};

class IsoplaneM final : public Interactive {
public:
    std::string name() const override { return "ISOPLANE"; }
    Prompt prompt(const Session& session) const override {
        Prompt p(std::string(msg::kIsometricPlane), keywords_only());
        p.keywords = {"Left", "Top", "Right"};
        p.style = PromptStyle::Or;
        p.default_answer = std::string(display_name(next(session.settings().isoplane)));
        return p;
    }
    StepResult input(Session& session, const Input& in) override { return iso_answer(session, in, &set_isoplane); }
};

MachineResult isodraft_machine(Session&) { return std::make_unique<IsodraftM>(); }
MachineResult isoplane_machine(Session&) { return std::make_unique<IsoplaneM>(); }

}  // namespace

const kit::Register iso_commands{
    kit::Command("isodraft", "Isometric Drafting", {.transparent = true})
        .params("{on?: bool, plane?: \"left\"|\"top\"|\"right\"|\"orthographic\"} (neither: toggle)")
        .schema(kIsodraftParams)
        .machine(&isodraft_machine)
        .run(&run_isodraft),
    kit::Command("isoplane", "Isometric Plane", {.transparent = true})
        .shortcut("F5")
        .params("{plane?: \"left\"|\"top\"|\"right\"} (none: the next plane)")
        .schema(kIsoplaneParams)
        .machine(&isoplane_machine)
        .run(&run_isoplane),
};

}  // namespace brivok_engine::cmd::settings::iso
