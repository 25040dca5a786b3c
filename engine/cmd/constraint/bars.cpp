// CONSTRAINTBAR and DCDISPLAY with their show-all and hide-all rows: the constraint bars and the
// dynamic dimensions shown or hidden, for chosen objects (the exceptions) or for all.
#include <memory>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "doc/constraint.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/constraint/msg.hpp"
#include "engine/cmd/constraint/refs.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

using brivok_doc::constraint::Parametric;
using brivok_doc::constraint::ParametricSettings;

constexpr std::size_t kMaxBarExceptions = 100000;

struct DisplayInfo {
    std::string_view id;
    std::string_view name;
    std::string_view label;
};

DisplayInfo bar_info(Display d) {
    if (d == Display::Bars) return {"constraintbar", "CONSTRAINTBAR", "Constraint bars"};
    return {"dcdisplay", "DCDISPLAY", "Dynamic constraints"};
}

// Mode "show", "hide" (with handles), "showall" or "hideall"; the drawing is written only when
// the display settings change.
std::expected<kit::Answer, EngineError> set_bars(Session& session, Display display, std::string_view mode,
                                                 const std::vector<Handle>& handles) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& drawing = **doc;
    const DisplayInfo about = bar_info(display);
    ParametricSettings next = drawing.parametric ? drawing.parametric->settings : ParametricSettings{};
    bool& visible = display == Display::Bars ? next.barsVisible : next.dimsVisible;
    std::vector<Handle>& exceptions = display == Display::Bars ? next.barExceptions : next.dimExceptions;
    if (mode == "showall" || mode == "hideall") {
        visible = mode == "showall";
        exceptions.clear();
    } else if (mode == "show" || mode == "hide") {
        const bool against = (mode == "hide") == visible;
        for (Handle h : handles) {
            std::erase(exceptions, h);
            if (against) exceptions.push_back(h);
        }
        if (exceptions.size() > kMaxBarExceptions) exceptions.resize(kMaxBarExceptions);
    } else {
        return std::unexpected(bad(about.id, msg::unknown_mode(mode)));
    }
    const ParametricSettings& current = drawing.parametric ? drawing.parametric->settings : ParametricSettings{};
    kit::Answer out = kit::Answer::object();
    out.set("exceptions", std::span<const Handle>(exceptions))
        .set("message", msg::display_mode(about.label, mode))
        .set("visible", visible);
    // A switch that changes nothing leaves the drawing (and the undo history) alone.
    if (!(next == current)) {
        auto copy = std::make_shared<brivok_doc::Drawing>(drawing);
        auto parametric = drawing.parametric ? std::make_shared<Parametric>(*drawing.parametric)
                                             : std::make_shared<Parametric>();
        parametric->settings = std::move(next);
        copy->parametric = std::move(parametric);
        if (auto done = adopt(session, std::move(copy)); !done) return std::unexpected(done.error());
    }
    return out;
}

constexpr kit::Param kBarParams[] = {kit::text("mode"), kit::handles()};

std::expected<kit::Answer, EngineError> bar_cmd(Session& session, const kit::Params& p, Display display) {
    auto given = p.opt_text("mode");
    if (!given) return std::unexpected(given.error());
    const std::string mode = brivok_base::ascii::lower(given->value_or("show"));
    auto objects = p.handles();
    if (!objects) return std::unexpected(objects.error());
    if ((mode == "show" || mode == "hide") && objects->empty()) {
        return std::unexpected(bad(bar_info(display).id, msg::kSelectObjects));
    }
    return set_bars(session, display, mode, *objects);
}

template <Display D>
std::expected<kit::Answer, EngineError> run_bars_of(Session& session, const kit::Params& p) {
    return bar_cmd(session, p, D);
}
template <Display D, bool Show>
std::expected<kit::Answer, EngineError> run_bars_all_of(Session& session, const kit::Params&) {
    return set_bars(session, D, Show ? "showall" : "hideall", {});
}
template <Display D>
MachineResult bar_machine_of(Session&) {
    const DisplayInfo about = bar_info(D);
    return std::make_unique<kit::SelectRun>(std::string(about.id), std::string(about.name), std::nullopt,
                                            kit::SelectRun::Refusal::Ends);
}

constexpr std::string_view kBarRowParams = "{mode?: show|hide|showall|hideall, handles?}";

}  // namespace

const kit::Register bars_commands{
    kit::Command("constraintbar", "Constraint Bars", kRowDefaults)
        .menu({"Tools", "Parametric", "Constraint Bars", "Select Objects"})
        .params(kBarRowParams)
        .schema(kBarParams)
        .machine(&bar_machine_of<Display::Bars>)
        .run(&run_bars_of<Display::Bars>),
    kit::Command("constraintbar.showall", "Show All Constraint Bars", kRowDefaults)
        .menu({"Tools", "Parametric", "Constraint Bars", "Show All"})
        .machine(nullptr)
        .run(&run_bars_all_of<Display::Bars, true>),
    kit::Command("constraintbar.hideall", "Hide All Constraint Bars", kRowDefaults)
        .menu({"Tools", "Parametric", "Constraint Bars", "Hide All"})
        .machine(nullptr)
        .run(&run_bars_all_of<Display::Bars, false>),
    kit::Command("dcdisplay", "Dynamic Dimensions", kRowDefaults)
        .menu({"Tools", "Parametric", "Dynamic Dimensions", "Select Objects"})
        .params(kBarRowParams)
        .schema(kBarParams)
        .machine(&bar_machine_of<Display::Dims>)
        .run(&run_bars_of<Display::Dims>),
    kit::Command("dcdisplay.showall", "Show All Dynamic Dimensions", kRowDefaults)
        .menu({"Tools", "Parametric", "Dynamic Dimensions", "Show All"})
        .machine(nullptr)
        .run(&run_bars_all_of<Display::Dims, true>),
    kit::Command("dcdisplay.hideall", "Hide All Dynamic Dimensions", kRowDefaults)
        .menu({"Tools", "Parametric", "Dynamic Dimensions", "Hide All"})
        .machine(nullptr)
        .run(&run_bars_all_of<Display::Dims, false>),
};

}  // namespace brivok_engine::cmd::constraints
