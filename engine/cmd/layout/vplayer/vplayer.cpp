// The typed VPLAYER: per-viewport layer freezes, thaws, resets and colour overrides, a listing of
// one viewport's frozen layers, layers created frozen in every viewport and the layers' default
// visibility in new viewports. Viewports change only through `viewport.set`'s run function and
// layers only through `layer.new` and `layer.set`, so the typed and the JSON faces agree; the
// whole run is one undo step, recorded when the command ends.
#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "color/color.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/cmd/layout/viewports/viewports.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layout {

namespace vplayer {

using brivok_color::Color;

// `colour` has meaning for the Color kind alone; the other kinds carry a default `Color{}` that
// `apply` does not read.
struct LayerAction {
    enum class Kind : std::uint8_t { Color, Freeze, Thaw, Reset };
    Kind kind = Kind::Freeze;
    Color colour;
};

// Each stage type stands for one question and carries what the earlier answers gave. Replacing the
// stage therefore also discards data that no longer applies.
struct ChooseOption {};
struct ListPick {};
struct ColorValue {};
struct TrueColorValue {};
// The action travels with this stage until the layer names are known, and then moves to `action_`.
struct LayerNames {
    LayerAction action;
};
struct ViewportChoice {
    std::vector<std::string> names;
};
// `picked` keeps the order of the picks and holds no handle twice.
struct SelectViewports {
    std::vector<std::string> names;
    std::vector<Handle> picked;
};
struct NewFrozenNames {};
struct VisibilityNames {};
struct VisibilityDefault {
    std::vector<std::string> names;
};
using Stage = std::variant<ChooseOption, ListPick, ColorValue, TrueColorValue, LayerNames, ViewportChoice,
                           SelectViewports, NewFrozenNames, VisibilityNames, VisibilityDefault>;

namespace {

namespace ascii = brivok_base::ascii;
namespace unicode = brivok_base::unicode;
using brivok_doc::entity::EntityKind;

// Bounds the split of the names typed for Newfrz; the other name prompts go through `matching`
// instead.
constexpr std::size_t kMaxPieces = 1000;

// The trimmed text of a text or keyword input; none when empty or for any other input.
std::optional<std::string> text_of(const Input& in) {
    if (!in.is(Input::Kind::Text) && !in.is(Input::Kind::Keyword)) return std::nullopt;
    std::string t(unicode::trim(in.str()));
    if (t.empty()) return std::nullopt;
    return t;
}

// How `viewport.set` takes a colour override: null removes it, an index is a number, a true
// colour the text "r,g,b".
Json color_value(const Color& c) {
    switch (c.kind()) {
        case Color::Kind::ByLayer:
        case Color::Kind::ByBlock: return Json();
        case Color::Kind::Index: return Json(c.aci());
        case Color::Kind::True: break;
    }
    // A true colour with red 255, green 128 and blue 0 becomes the text "255,128,0".
    return Json(fmt::format("{},{},{}", c.rgb().r, c.rgb().g, c.rgb().b));
}

// A colour a viewport override may carry: an index or a true colour.
std::optional<Color> override_colour(std::string_view text) {
    auto c = Color::parse(text);
    // Unreadable text, ByLayer and ByBlock all give none, so `colour` refuses the three with one
    // message.
    if (!c || c->kind() == Color::Kind::ByLayer || c->kind() == Color::Kind::ByBlock) return std::nullopt;
    return c;
}

// None both when the session state can't be read and when no viewport is active, so callers treat
// the two alike.
std::optional<ActiveViewport> active(const Session& session) {
    auto state = session.state();
    if (!state) return std::nullopt;
    return (*state)->active_viewport();
}

// The usable viewport of the current layout under a pick. While model space is edited through a
// viewport, picks arrive in model coordinates and are taken back onto the paper first.
std::optional<Handle> viewport_at(const Session& session, Vec2 p) {
    if (!session.has_document()) return std::nullopt;
    // Only the centre of the converted view is used, so the height of 0 has no effect on the
    // result.
    if (auto vp = active(session)) p = vp->to_paper(View{p, 0}).center;
    // The qualifier is needed: a plain `viewport_at` would name this function and call itself
    // without end.
    return layout::viewport_at(session, p);
}

// The usable viewports of the current layout, or an empty list if they can't be read, in which
// case `apply` does nothing.
std::vector<Handle> candidates(const Session& session) {
    std::vector<Handle> out;
    if (auto usable = layout_viewports(session)) {
        for (const LayoutViewport& v : *usable) out.push_back(v.handle);
    }
    return out;
}

// Every viewport of every layout but the overall ones, on or off, layout by layout.
std::vector<Handle> every_viewport(const brivok_doc::Drawing& drawing) {
    std::vector<Handle> out;
    for (const auto& l : drawing.layouts) {
        for (const auto& e : l.entities) {
            const auto* vp = e->kind.get_if<EntityKind::Type::Viewport>();
            // Id 1 marks the overall viewport of a layout, which must not take part in the
            // freezing.
            if (vp != nullptr && vp->id != 1) out.push_back(e->handle);
        }
    }
    return out;
}

void echo_failure(Session& session, const EngineError& error) { session.echo(kit::layers::message(error)); }

// Runs `layer.new` or `layer.set` with the new-viewport freeze flag for each name; a failure is
// echoed and the others go on. The names that succeeded.
std::vector<std::string> set_new_vp_freeze(Session& session, std::string_view id, const std::vector<std::string>& names,
                                           bool flag) {
    // Names are handled one by one, so with A, B and C where B is refused, the result is A and C.
    // Newfrz relies on this to freeze only the layers that were really created.
    std::vector<std::string> done;
    for (const std::string& name : names) {
        auto r = kit::layers::call(session, id, Json{{"name", name}, {"newVpFreeze", flag}});
        if (r) {
            done.push_back(name);
        } else {
            session.echo(msg::layer_failed(name, kit::layers::message(r.error())));
        }
    }
    return done;
}

// Turns one action on several layers and viewports into a single `viewport.set` call. Failures are
// echoed and not returned, so the command goes back to its options instead of ending.
void apply(Session& session, const LayerAction& action, const std::vector<std::string>& names,
           const std::vector<Handle>& viewports) {
    // An unmatched name list or an empty choice of viewports is a quiet no-op, which lets callers
    // pass their lists on untested.
    if (names.empty() || viewports.empty()) return;
    Json params{{"handles", handles_json(viewports)}};
    switch (action.kind) {
        case LayerAction::Kind::Freeze: params["freeze"] = names; break;
        case LayerAction::Kind::Thaw: params["thaw"] = names; break;
        // Reset brings each layer back to its default for new viewports. If A has `vpFreezeNew`
        // set and B does not, the call freezes A and thaws B. A name not found among the layers
        // falls under thaw. Colour overrides are not part of this call.
        case LayerAction::Kind::Reset: {
            auto drawing = session.doc();
            if (!drawing) return;
            Json freeze = Json::array();
            Json thaw = Json::array();
            for (const std::string& name : names) {
                const auto& layers = (*drawing)->layers;
                // Names are compared without regard to case, so typed "walls" finds the layer
                // "Walls".
                const auto it = std::find_if(layers.begin(), layers.end(),
                                             [&](const auto& l) { return ascii::iequals(l.name, name); });
                (it != layers.end() && it->vpFreezeNew ? freeze : thaw).push_back(name);
            }
            params["freeze"] = std::move(freeze);
            params["thaw"] = std::move(thaw);
            break;
        }
        case LayerAction::Kind::Color: {
            // Members of a JSON object stay in byte order of their names.
            Json colours = Json::object();
            // All the names get the same colour. With index 1 and the layers A and B the object is
            // {"A": 1, "B": 1}, and a repeated name simply overwrites its own entry.
            for (const std::string& name : names) colours[name] = color_value(action.colour);
            params["colors"] = std::move(colours);
            break;
        }
    }
    // Going through the command table keeps the changes on the same path as the JSON command. A
    // missing entry is echoed like any other failure.
    const CommandSpec* set = session.commands().find("viewport.set");
    if (set == nullptr || set->run == nullptr) {
        echo_failure(session, EngineError::unknown_command("viewport.set"));
    } else if (auto r = set->run(session, params); !r) {
        echo_failure(session, r.error());
    }
}

// Looks the handle up among the usable viewports of the current layout; for one that isn't there
// nothing is echoed.
void list(Session& session, Handle handle) {
    auto usable = layout_viewports(session);
    if (!usable) return;
    const auto it = std::find_if(usable->begin(), usable->end(), [&](const auto& v) { return v.handle == handle; });
    if (it == usable->end()) return;
    session.echo(msg::frozen_in_viewport(it->record.id));
    // The heading is followed either by this line or by one line for each frozen layer, never by
    // both.
    if (it->record.frozenLayers.empty()) session.echo(std::string(msg::kNoneFrozen));
    for (const std::string& layer : it->record.frozenLayers) session.echo(msg::frozen_line(layer));
}

EngineError invalid_option() { return kit::message(msg::kInvalidOption); }
EngineError needs_point() { return kit::message(msg::kPointInViewport); }

// A question-and-answer loop driven by `stage_`. An option leads through colour, layer names and
// viewports as needed, then `apply` or `set_new_vp_freeze` makes the change and `back` returns to
// the options. Enter at the options ends the command. Handlers that return an error leave the
// stage alone unless they set it first, so the same question is asked again.
class VplayerM final : public Interactive {
public:
    std::string name() const override { return "VPLAYER"; }

    Prompt prompt(const Session& session) const override {
        // Three kinds of question share these settings: typed names or values, picked points, and
        // plain keywords. Enter is accepted in all of them, since it either takes a default or
        // steps back.
        const Accept names{.number = true, .text = true, .enter = true};
        const Accept points{.point = true, .enter = true};
        const Accept keys{.enter = true};
        Prompt p;
        std::visit(
            [&](const auto& st) {
                using T = std::decay_t<decltype(st)>;
                if constexpr (std::is_same_v<T, ChooseOption>) {
                    p = Prompt(std::string(msg::kEnterOption), keys)
                            .kw({"?", "Color", "Freeze", "Thaw", "Reset", "Newfrz", "Vpvisdflt"});
                } else if constexpr (std::is_same_v<T, ListPick>) {
                    p = Prompt(std::string(msg::kSelectAViewport), points);
                } else if constexpr (std::is_same_v<T, ColorValue>) {
                    p = Prompt(std::string(msg::kColorValue), names).kw({"Truecolor"});
                } else if constexpr (std::is_same_v<T, TrueColorValue>) {
                    p = Prompt(std::string(msg::kTrueColorValue), names);
                } else if constexpr (std::is_same_v<T, LayerNames>) {
                    p = Prompt(msg::layer_names_to(action_words(st.action)), names);
                } else if constexpr (std::is_same_v<T, ViewportChoice>) {
                    // The keywords depend on whether a viewport is active, as Current and Except
                    // current need one. The defaults must agree with the Enter case in the
                    // `ViewportChoice` handler, which makes the same test.
                    if (active(session)) {
                        p = Prompt(std::string(msg::kEnterOption), keys)
                                .kw({"All", "Select", "Current", "Except current"})
                                .with_default("Current");
                    } else {
                        p = Prompt(std::string(msg::kEnterOption), keys).kw({"All", "Select"}).with_default("Select");
                    }
                } else if constexpr (std::is_same_v<T, SelectViewports>) {
                    p = Prompt(std::string(msg::kSelectViewports), points);
                } else if constexpr (std::is_same_v<T, NewFrozenNames>) {
                    p = Prompt(std::string(msg::kNewFrozenNames), names);
                } else if constexpr (std::is_same_v<T, VisibilityNames>) {
                    p = Prompt(std::string(msg::kVisibilityNames), names);
                } else {
                    // This last branch serves `VisibilityDefault`. A stage type added to the
                    // variant would end up here too unless it gets a branch of its own above.
                    p = Prompt(std::string(msg::kVisibilityDefault), keys).kw({"Frozen", "Thawed"}).with_default("Thawed");
                }
            },
            stage_);
        p.style = PromptStyle::OrColon;
        return p;
    }

    StepResult begin(Session& session) override {
        if (prompts::refuse_model_tab(session)) return Step::Done;
        return Step::Continue;
    }

    StepResult input(Session& session, const Input& in) override {
        // Escape is tested before the stage is looked at, so it cancels from any question and not
        // just from the options.
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        // The handlers read the stage from this copy and may replace `stage_`.
        const Stage now = stage_;
        // The stage's type selects the matching `sub` overload, so each alternative of the variant
        // needs one. Visiting `stage_` directly would leave `st` referring to a destroyed value as
        // soon as a handler assigned a new stage, for example while `st.names` is still to be
        // passed to `apply`.
        return std::visit([&](const auto& st) { return sub(session, in, st); }, now);
    }

private:
    // Gives the phrase put into the layer name prompt. Color leaves the switch and takes the final
    // return, so every kind yields text.
    static std::string_view action_words(const LayerAction& action) {
        switch (action.kind) {
            case LayerAction::Kind::Freeze: return "to freeze";
            case LayerAction::Kind::Thaw: return "to thaw";
            case LayerAction::Kind::Reset: return "to reset";
            case LayerAction::Kind::Color: break;
        }
        return "to change color";
    }

    // Resets the stage alone. `action_` keeps its old value, which does no harm because the
    // `LayerNames` handler sets it again before the next viewport choice.
    StepResult back() {
        stage_ = ChooseOption{};
        return Step::Continue;
    }

    // Options are compared with the exact spelling of the prompt's keywords; typed text that did
    // not arrive as a keyword is an invalid option.
    StepResult sub(Session& session, const Input& in, const ChooseOption&) {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (!in.is(Input::Kind::Keyword)) return std::unexpected(invalid_option());
        const std::string& k = in.str();
        if (k == "?") {
            // With a viewport active, "?" lists it at once and stays at the options; without one,
            // a pick is asked for first.
            if (auto vp = active(session)) {
                list(session, vp->handle);
            } else {
                stage_ = ListPick{};
            }
        } else if (k == "Color") {
            stage_ = ColorValue{};
        } else if (k == "Freeze" || k == "Thaw" || k == "Reset") {
            const auto kind = k == "Freeze" ? LayerAction::Kind::Freeze
                              : k == "Thaw" ? LayerAction::Kind::Thaw
                                            : LayerAction::Kind::Reset;
            // Freeze, Thaw and Reset need no value, so they go straight to the layer names, while
            // Color asks for its colour first.
            stage_ = LayerNames{{kind, Color{}}};
        } else if (k == "Newfrz") {
            stage_ = NewFrozenNames{};
        } else if (k == "Vpvisdflt") {
            stage_ = VisibilityNames{};
        } else {
            return std::unexpected(invalid_option());
        }
        return Step::Continue;
    }

    // One pick finishes this question, whether it hits a viewport or not; other input apart from
    // Enter is refused and the question stays.
    StepResult sub(Session& session, const Input& in, const ListPick&) {
        if (in.is(Input::Kind::Enter)) return back();
        if (!in.is(Input::Kind::Point)) return std::unexpected(needs_point());
        if (auto h = viewport_at(session, in.where())) {
            list(session, *h);
        } else {
            session.echo(std::string(msg::kNoViewportThere));
        }
        return back();
    }

    // Both colour prompts end in `colour`, so a true colour that `Color::parse` can read may be
    // typed here as well, without Truecolor first.
    StepResult sub(Session&, const Input& in, const ColorValue&) {
        if (in.is_keyword("Truecolor")) {
            stage_ = TrueColorValue{};
            return Step::Continue;
        }
        return colour(in);
    }

    StepResult sub(Session&, const Input& in, const TrueColorValue&) { return colour(in); }

    StepResult colour(const Input& in) {
        const auto text = text_of(in);
        // An empty answer steps back to the options, whereas an unusable colour is an error that
        // keeps the current prompt for another try.
        if (!text) return back();
        const auto c = override_colour(*text);
        if (!c) return std::unexpected(kit::message(msg::kColourRequired));
        stage_ = LayerNames{{LayerAction::Kind::Color, *c}};
        return Step::Continue;
    }

    StepResult sub(Session& session, const Input& in, const LayerNames& st) {
        const auto text = text_of(in);
        if (!text) return back();
        std::vector<std::string> names = kit::layers::matching(session, *text);
        // Text that matches no layer returns to the options without a viewport question, as there
        // would be nothing to apply.
        if (names.empty()) return back();
        // The next two stages carry just the names, so the action is kept in the member until
        // `apply` needs it.
        action_ = st.action;
        stage_ = ViewportChoice{std::move(names)};
        return Step::Continue;
    }

    StepResult sub(Session& session, const Input& in, const ViewportChoice& st) {
        const std::optional<ActiveViewport> current = active(session);
        std::string choice;
        if (in.is(Input::Kind::Enter)) {
            // Enter takes the default that `prompt` showed for the same state.
            choice = current ? "Current" : "Select";
        } else if (in.is(Input::Kind::Keyword)) {
            choice = in.str();
        } else {
            return std::unexpected(invalid_option());
        }
        if (choice == "Select") {
            // Select begins with no picks and leaves the change to the next handler; the other
            // choices are applied right here.
            stage_ = SelectViewports{st.names, {}};
            return Step::Continue;
        }
        std::vector<Handle> chosen;
        if (choice == "All") {
            // All means the usable viewports of the current layout, unlike Newfrz, which reaches
            // every layout.
            chosen = candidates(session);
        } else if (choice == "Current") {
            // Without an active viewport the list stays empty and `apply` changes nothing.
            if (current) chosen.push_back(current->handle);
        } else if (choice == "Except current") {
            chosen = candidates(session);
            // Takes the active viewport out of the full list; without one, the list would stay
            // complete.
            if (current) std::erase(chosen, current->handle);
        } else {
            return std::unexpected(invalid_option());
        }
        apply(session, action_, st.names, chosen);
        return back();
    }

    StepResult sub(Session& session, const Input& in, const SelectViewports& st) {
        if (in.is(Input::Kind::Enter)) {
            // Enter applies what has been picked so far. With no picks `apply` returns at once, so
            // this also serves as a way back.
            apply(session, action_, st.names, st.picked);
            return back();
        }
        if (!in.is(Input::Kind::Point)) return std::unexpected(needs_point());
        const auto h = viewport_at(session, in.where());
        if (!h) {
            // A viewport picked twice is ignored without a message. Picking A, A and B leaves A
            // and B, with a count echoed after the first and third picks.
            session.echo(std::string(msg::kNoViewportThere));
        } else if (std::find(st.picked.begin(), st.picked.end(), *h) == st.picked.end()) {
            // `st` is a constant view of the copy made in `input`, so the longer list is built as
            // a new value and then stored as the stage.
            SelectViewports next = st;
            next.picked.push_back(*h);
            session.echo(msg::viewports_selected(next.picked.size()));
            stage_ = std::move(next);
        }
        return Step::Continue;
    }

    // Creates layers and freezes them in two ways: the flag given to `layer.new` covers viewports
    // made later, and the `apply` call covers those that exist already in every layout.
    StepResult sub(Session& session, const Input& in, const NewFrozenNames&) {
        const auto text = text_of(in);
        if (!text) return back();
        auto drawing = session.doc();
        if (!drawing) {
            // The error return bypasses `back`, so the stage is put back by hand; otherwise the
            // names question would be asked again.
            stage_ = ChooseOption{};
            return std::unexpected(drawing.error());
        }
        // Collected while the drawing just read is still unchanged, before the `layer.new` calls
        // edit it.
        const std::vector<Handle> viewports = every_viewport(**drawing);
        std::vector<std::string> names;
        for (std::string_view piece : kit::layers::name_pieces(*text, kMaxPieces)) names.emplace_back(piece);
        const std::vector<std::string> created = set_new_vp_freeze(session, "layer.new", names, true);
        // Works on the names that `layer.new` accepted, so a refused name has no effect on any
        // viewport. The action is passed directly and `action_` is not touched.
        apply(session, {LayerAction::Kind::Freeze, Color{}}, created, viewports);
        return back();
    }

    StepResult sub(Session& session, const Input& in, const VisibilityNames&) {
        const auto text = text_of(in);
        if (!text) return back();
        std::vector<std::string> names = kit::layers::matching(session, *text);
        // As with the other layer prompts, names without a match lead back to the options, so the
        // next stage is never entered with an empty list.
        if (names.empty()) return back();
        stage_ = VisibilityDefault{std::move(names)};
        return Step::Continue;
    }

    StepResult sub(Session& session, const Input& in, const VisibilityDefault& st) {
        bool frozen = false;
        if (in.is_keyword("Frozen")) {
            // Frozen has to be asked for by keyword; Enter and Thawed both leave the flag false,
            // in line with the default in the prompt.
            frozen = true;
        } else if (!in.is(Input::Kind::Enter) && !in.is_keyword("Thawed")) {
            return std::unexpected(invalid_option());
        }
        // Sets the layers' own default and makes no `viewport.set` call. The returned names are
        // not needed here, as failures have already been echoed one by one.
        set_new_vp_freeze(session, "layer.set", st.names, frozen);
        return back();
    }

    // A default-built variant holds its first alternative, so the command opens with the options;
    // `ChooseOption` must stay first in `Stage`.
    Stage stage_;
    // Valid during `ViewportChoice` and `SelectViewports`, after the `LayerNames` handler has set
    // it.
    LayerAction action_;
};

}  // namespace

}  // namespace vplayer

// Each start gets a fresh machine, so no stage or picks carry over from an earlier run.
MachineResult vplayer_machine(Session&) { return std::make_unique<vplayer::VplayerM>(); }

}  // namespace brivok_engine::cmd::layout
