// The typed MVIEW (also the typed mview.polygonal and, in a layout, vports and vports.1 to 4):
// corners, counts and arrangements, polygons, objects, on, off and lock, each carried out by the
// JSON operations so both faces change drawings alike.
#include <algorithm>
#include <variant>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/cmd/layout/viewports/polygon_input.hpp"
#include "engine/cmd/layout/viewports/viewports.hpp"
#include "engine/interactive.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layout {

namespace ascii = brivok_base::ascii;
namespace unicode = brivok_base::unicode;
using brivok_doc::entity::EntityKind;

namespace viewports {

// The first-corner prompt, and also what the machine falls back to: input() puts it in place
// before each step, so a step that sets no stage returns here.
struct Start {};
// Asked only after the keywords 2 and 3; one and four viewports have a single layout each.
struct Arrangement {};
// Keeps the first corner for the prompt's base point, the preview and the final rectangle.
struct OppositeCorner {
    Vec2 first;
};
struct Polygon {
    PolygonInput input;
};
struct Object {};
// The lock value is asked before the selection, so it has to travel along in SelectViewports.
struct LockValue {};
// Picks gather here over several inputs until Enter carries out the operation. The lock value is
// read only when op is Lock.
struct SelectViewports {
    enum class Op : std::uint8_t { Off, On, Lock };
    Op op = Op::On;
    bool lock = false;
    std::vector<Handle> picked;
};
using Stage = std::variant<Start, Arrangement, OppositeCorner, Polygon, Object, LockValue, SelectViewports>;

}  // namespace viewports

namespace {

// MVIEW through its run entry, with the parameters the prompts gave.
std::expected<Json, EngineError> mview_call(Session& session, const Json& params) {
    // Looked up at each call and run like a JSON call, so the typed form gets the same checks and
    // refusals. Without a runnable entry the result is an unknown-command error.
    const CommandSpec* c = session.commands().find("mview");
    if (c == nullptr || c->run == nullptr) return std::unexpected(EngineError::unknown_command("mview"));
    return c->run(session, params);
}

using namespace viewports;

// Nothing means the input was not a word at all, whereas blank text gives an empty word. The
// difference matters in the arrangement step, which accepts the empty word.
std::optional<std::string> word_of(const Input& in) {
    if (!in.is(Input::Kind::Text) && !in.is(Input::Kind::Keyword)) return std::nullopt;
    return ascii::lower(unicode::trim(in.str()));
}

// Lets the user pick the corners in any order: (8, 1) and (2, 5) give (2, 1)-(8, 5).
Bounds2 span(Vec2 a, Vec2 b) {
    return Bounds2::of({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)});
}

// A state machine with one stage per prompt. The count and the arrangement live outside the stage
// because they are chosen before the corners and used after them. Each finished path ends in
// mview_call, so the machine itself never edits the drawing.
class MviewM final : public Interactive {
public:
    MviewM(Stage stage, int count, bool all) : stage_(std::move(stage)), count_(count), all_(all) {}

    std::string name() const override { return "MVIEW"; }

    Prompt prompt(const Session&) const override {
        const Accept point{.point = true, .enter = true};
        const Accept keys{.enter = true};
        Prompt p;
        std::visit(
            [&](const auto& st) {
                using T = std::decay_t<decltype(st)>;
                if constexpr (std::is_same_v<T, Start>) {
                    // The full keyword list shows only while no count has been chosen. After 2, 3
                    // or 4, or with a count fixed by the command, the prompt asks for a corner and
                    // offers Fit.
                    if (all_ && count_ == 1) {
                        p = Prompt(std::string(msg::kCornerOfViewport), point)
                                .kw({"ON", "OFF", "Fit", "Lock", "Object", "Polygonal", "Restore", "2", "3", "4"});
                    } else {
                        p = Prompt(std::string(msg::kFirstCorner), point).kw({"Fit"});
                    }
                    p = std::move(p).with_default("Fit");
                } else if constexpr (std::is_same_v<T, Arrangement>) {
                    // The defaults shown must agree with what split does with an empty
                    // arrangement, because Enter sends just that: Vertical for two, Right for
                    // three.
                    if (count_ == 2) {
                        p = Prompt(std::string(msg::kArrangement), keys).kw({"Horizontal", "Vertical"}).with_default("Vertical");
                    } else {
                        p = Prompt(std::string(msg::kArrangement), keys)
                                .kw({"Horizontal", "Vertical", "Above", "Below", "Left", "Right"})
                                .with_default("Right");
                    }
                } else if constexpr (std::is_same_v<T, OppositeCorner>) {
                    p = Prompt(std::string(msg::kOppositeCorner), point);
                    p.base = st.first;
                } else if constexpr (std::is_same_v<T, Polygon>) {
                    p = st.input.prompt();
                } else if constexpr (std::is_same_v<T, Object>) {
                    p = Prompt(std::string(msg::kObjectToClip), point);
                } else if constexpr (std::is_same_v<T, LockValue>) {
                    p = Prompt(std::string(msg::kLockView), keys).kw({"ON", "OFF"});
                } else {
                    p = Prompt(std::string(msg::kSelectViewports), point);
                }
            },
            stage_);
        // Set after the visit so that it also covers the prompt PolygonInput builds for itself.
        p.style = PromptStyle::OrColon;
        return p;
    }

    // In the Model tab the command ends with a message rather than an error. In a layout it leaves
    // the active viewport before the first prompt.
    StepResult begin(Session& session) override {
        auto state = session.state();
        if (!state) return std::unexpected(state.error());
        if (!(*state)->layout) {
            session.echo(std::string(msg::kModelTabSwitch));
            return Step::Done;
        }
        (*state)->viewport.reset();
        return Step::Continue;
    }

    StepResult input(Session& session, const Input& in) override {
        // The stage is moved out before the visit, since the steps assign stage_ while they still
        // use their own stage by reference; visiting stage_ directly would destroy that object
        // under them. The price is that a step which wants to ask again must put its stage back.
        Stage stage = std::exchange(stage_, Start{});
        return std::visit([&](auto& st) { return step(session, in, st); }, stage);
    }

    // Uses the same split, count and arrangement as the final call, so the outlines under the
    // cursor are the viewports a click would make. Stages other than the opposite corner and the
    // polygon draw nothing.
    void preview(const Session&, Vec2 cursor, std::vector<EntityKind>& out) const override {
        if (const auto* corner = std::get_if<OppositeCorner>(&stage_)) {
            for (const Bounds2& piece : split(span(corner->first, cursor), count_, arrangement_)) {
                brivok_doc::entity::LwPolyline pl;
                // Walks the corners around the box, from the lower left by way of the lower right;
                // taking them in another order would cross the outline.
                for (Vec2 v : {piece.min, Vec2{piece.max.x, piece.min.y}, piece.max, Vec2{piece.min.x, piece.max.y}}) {
                    pl.vertices.push_back({v, 0.0, 0.0, 0.0});
                }
                pl.closed = true;
                out.emplace_back(std::move(pl));
            }
        } else if (const auto* polygon = std::get_if<Polygon>(&stage_)) {
            polygon->input.preview(cursor, out);
        }
    }

private:
    StepResult step(Session& session, const Input& in, Start&) {
        if (in.is(Input::Kind::Point)) {
            stage_ = OppositeCorner{in.where()};
            return Step::Continue;
        }
        // Enter is Fit: without a rectangle the call carries no corners, and mview uses the
        // printable area.
        if (in.is(Input::Kind::Enter)) return create(session, std::nullopt);
        const auto word = word_of(in);
        // Input that is neither a point, Enter nor a word is ignored, and the same prompt comes
        // again because stage_ is already Start.
        if (!word) return Step::Continue;
        if (*word == "f" || *word == "fit") return create(session, std::nullopt);
        // With a count fixed by the command, the words below are refused like any unknown word.
        if (all_) {
            if (*word == "2" || *word == "3") {
                count_ = *word == "2" ? 2 : 3;
                stage_ = Arrangement{};
                return Step::Continue;
            }
            // Four has no arrangement to ask for, so the machine stays at Start and goes on to the
            // first corner.
            if (*word == "4") {
                count_ = 4;
                return Step::Continue;
            }
            if (*word == "p" || *word == "polygonal") {
                stage_ = Polygon{};
                return Step::Continue;
            }
            if (*word == "o" || *word == "object") {
                stage_ = Object{};
                return Step::Continue;
            }
            if (*word == "l" || *word == "lock") {
                stage_ = LockValue{};
                return Step::Continue;
            }
            if (*word == "on" || *word == "off") {
                stage_ = SelectViewports{*word == "on" ? SelectViewports::Op::On : SelectViewports::Op::Off, false, {}};
                return Step::Continue;
            }
            if (*word == "r" || *word == "restore") return std::unexpected(kit::message(msg::kNoConfigurations));
        }
        return std::unexpected(kit::message(msg::kPointOrKeyword));
    }

    // A valid answer sets no stage and so leads back to Start, which now asks for the first corner
    // with the chosen count.
    StepResult step(Session&, const Input& in, Arrangement&) {
        if (in.is(Input::Kind::Enter)) {
            arrangement_.clear();
            return Step::Continue;
        }
        // Whole words and single letters only, and for two just the horizontal and vertical ones:
        // "above" is refused there although it is valid for three. The empty word passes and has
        // the effect of Enter.
        static constexpr std::string_view kTwo[] = {"", "h", "v", "horizontal", "vertical"};
        static constexpr std::string_view kThree[] = {"",     "h",     "v",     "a",     "b",        "l",
                                                      "r",    "left",  "above", "below", "right",    "vertical",
                                                      "horizontal"};
        const auto word = word_of(in);
        const bool ok = word && (count_ == 2 ? std::find(std::begin(kTwo), std::end(kTwo), *word) != std::end(kTwo)
                                             : std::find(std::begin(kThree), std::end(kThree), *word) != std::end(kThree));
        if (!ok) {
            // Without this the refusal would drop the user to the corner prompt with the
            // arrangement unset.
            stage_ = Arrangement{};
            return std::unexpected(kit::message(msg::kInvalidOption));
        }
        arrangement_ = *word;
        return Step::Continue;
    }

    StepResult step(Session& session, const Input& in, OppositeCorner& st) {
        // There is no default rectangle at this point, so Enter and words leave the first corner
        // standing and the prompt is repeated.
        if (!in.is(Input::Kind::Point)) {
            stage_ = st;
            return Step::Continue;
        }
        return create(session, span(st.first, in.where()));
    }

    // PolygonInput answers in three ways: an error, nothing while the outline is still open, or
    // the finished points. The first two put the stage back, so the points entered so far are
    // kept.
    StepResult step(Session& session, const Input& in, Polygon& st) {
        auto got = st.input.input(in);
        if (!got) {
            stage_ = std::move(st);
            return std::unexpected(got.error());
        }
        if (!*got) {
            // Input other than a point can also leave the path with an end, which then becomes the
            // session's last point. The end must be read before st is moved away on the next line.
            if (auto end = st.input.end(); end && !in.is(Input::Kind::Point)) session.set_last_point(*end);
            stage_ = std::move(st);
            return Step::Continue;
        }
        auto made = mview_call(session, with(points_json(**got), "option", "polygonal"));
        if (!made) return std::unexpected(made.error());
        session.echo(std::string(msg::kViewportCreated));
        return Step::Done;
    }

    StepResult step(Session& session, const Input& in, Object&) {
        if (in.is(Input::Kind::Point)) {
            // Set before the pick, so both a miss and an object that is refused as a boundary
            // leave the machine asking for an object.
            stage_ = Object{};
            auto object = curves::pick_at(session, in.where());
            if (!object) {
                session.echo(std::string(msg::kNoObjectFound));
                return Step::Continue;
            }
            auto made = mview_call(session, Json{{"option", "object"}, {"object", object->hex()}});
            if (!made) return std::unexpected(made.error());
            session.echo(std::string(msg::kViewportCreated));
            return Step::Done;
        }
        // A selection made elsewhere counts only when it holds exactly one object; none or several
        // repeat the prompt.
        if (in.is(Input::Kind::Handles) && in.handle_list().size() == 1) {
            auto made = mview_call(session, Json{{"option", "object"}, {"object", in.handle_list().front().hex()}});
            if (!made) return std::unexpected(made.error());
            return Step::Done;
        }
        stage_ = Object{};
        return Step::Continue;
    }

    StepResult step(Session&, const Input& in, LockValue&) {
        const auto word = word_of(in);
        if (word && (*word == "on" || *word == "off")) {
            // Carries "on" or "off" over as the value to set; the selection that follows starts
            // empty.
            stage_ = SelectViewports{SelectViewports::Op::Lock, *word == "on", {}};
            return Step::Continue;
        }
        stage_ = LockValue{};
        return std::unexpected(kit::message(msg::kInvalidOption));
    }

    // Each point or selection adds to the picks, and Enter ends the step. Enter with nothing
    // picked finishes the command without a call.
    StepResult step(Session& session, const Input& in, SelectViewports& st) {
        if (in.is(Input::Kind::Enter)) {
            if (st.picked.empty()) return Step::Done;
            const Json params{{"handles", handles_json(st.picked)}};
            const char* option = st.op == SelectViewports::Op::Lock ? "lock"
                                 : st.op == SelectViewports::Op::On ? "on"
                                                                    : "off";
            Json call = with(params, "option", option);
            // The lock option refuses a call without "locked", while on and off do not read it, so
            // it is added for lock alone.
            if (st.op == SelectViewports::Op::Lock) call = with(call, "locked", st.lock);
            auto done = mview_call(session, call);
            if (!done) return std::unexpected(done.error());
            return Step::Done;
        }
        std::vector<Handle> found;
        auto drawing = session.doc();
        auto state = session.state();
        // Without a drawing, a state or a layout nothing is found, and the input is reported as
        // hitting no viewport.
        if (drawing && state && (*state)->layout) {
            if (in.is(Input::Kind::Point)) {
                const auto* store = (*drawing)->space(session.layout_space());
                if (store != nullptr) {
                    if (auto h = any_viewport_at(**drawing, *store, in.where())) found.push_back(*h);
                }
            } else if (in.is(Input::Kind::Handles)) {
                // A selection may name a clip boundary in place of its viewport, whereas a point
                // counts when it lies inside the viewport.
                found = viewports_in(**drawing, *(*state)->layout, in.handle_list());
            }
        }
        // Remembered to tell whether this input added anything. The message gives the running
        // total, so a second new pick reports 2; picking the same viewport again reports that none
        // was there.
        const std::size_t before = st.picked.size();
        for (Handle h : found) {
            if (std::find(st.picked.begin(), st.picked.end(), h) == st.picked.end()) st.picked.push_back(h);
        }
        session.echo(st.picked.size() > before ? msg::viewports_selected(st.picked.size())
                                               : std::string(msg::kNoViewportThere));
        // Moved last, since the message above still reads st.picked.
        stage_ = std::move(st);
        return Step::Continue;
    }

    // Final step of the rectangle path. It sends both corners or neither, because mview ignores a
    // single one, and passes the count and the arrangement in either case.
    StepResult create(Session& session, std::optional<Bounds2> rect) {
        Json params{{"count", count_}, {"arrangement", arrangement_}};
        if (rect) {
            params = with(params, "p1", Json::array({rect->min.x, rect->min.y}));
            params = with(params, "p2", Json::array({rect->max.x, rect->max.y}));
        }
        auto made = mview_call(session, params);
        if (!made) return std::unexpected(made.error());
        // The number reported is that of the handles in the answer, not count_; an answer without
        // a list counts as 0.
        const Json* list = member(*made, "viewports");
        session.echo(msg::viewports_created(list != nullptr && list->is_array() ? list->size() : 0));
        return Step::Done;
    }

    // Empty unless the user named an arrangement; split then applies its own default for the
    // count.
    std::string arrangement_;
    Stage stage_;
    int count_ = 1;
    // True offers the whole of MVIEW. False limits the machine to corners and Fit for a count
    // fixed by the command.
    bool all_ = true;
};

}  // namespace

MachineResult mview_machine(Session&) { return std::make_unique<MviewM>(Start{}, 1, true); }
// Starts inside the polygon stage, so the first prompt already asks for the outline and the option
// keywords are passed over.
MachineResult mview_polygonal_machine(Session&) { return std::make_unique<MviewM>(Polygon{}, 1, true); }
// A given count also switches off the other keywords. The arrangement is not asked for then, so a
// typed vports.2 in a layout places its two side by side, and vports.3 puts the large one on the
// right.
MachineResult layout_vports_machine(std::optional<int> count) {
    return std::make_unique<MviewM>(Start{}, count.value_or(1), !count.has_value());
}

}  // namespace brivok_engine::cmd::layout
