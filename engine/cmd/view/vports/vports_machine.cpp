// The typed -VPORTS on the Model tab (also New Viewports and 1 to 4 Viewports there): an option,
// then an arrangement, a configuration name, name patterns or the two tiles to join, each carried
// out by `-vports` itself.
#include <variant>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/view/msg.hpp"
#include "engine/cmd/view/vports/vports.hpp"
#include "engine/echo.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::view::vports {

namespace ascii = brivok_base::ascii;
namespace unicode = brivok_base::unicode;

namespace {

// -VPORTS through its run entry, with the parameters the prompts gave.
std::expected<Json, EngineError> vports_run(Session& session, const Json& params) {
    // Goes through the command table instead of calling a function directly, so a typed answer
    // meets the same parameter checks and messages as a call of the command with parameters. A
    // command that is registered but has no run entry counts as unknown.
    const CommandSpec* c = session.commands().find("-vports");
    if (c == nullptr || c->run == nullptr) return std::unexpected(EngineError::unknown_command("-vports"));
    return c->run(session, params);
}

// One type for each question the machine can be waiting on. A step with data carries what earlier
// answers settled, so no answer is held outside the step itself.
struct OptionStep {};
struct ArrangementStep {
    // Only 2 or 3 get here; 1 and 4 tiles have no arrangement to ask for.
    int count = 2;
};
struct SaveName {};
struct RestoreName {};
struct DeleteNames {};
struct ListNames {};
struct DominantTile {};
struct JoinedTile {
    // Counted from 0, unlike the numbers that are typed and that -vports takes.
    std::size_t dominant = 0;
};
using Step_ = std::variant<OptionStep, ArrangementStep, SaveName, RestoreName, DeleteNames, ListNames, DominantTile, JoinedTile>;

// The typed text of a keyword or text input, trimmed; none for any other input.
std::optional<std::string> raw_text(const Input& in) {
    // A bare Enter gives none, which lets each step put its own default in place.
    if (!in.is(Input::Kind::Keyword) && !in.is(Input::Kind::Text)) return std::nullopt;
    return std::string(unicode::trim(in.str()));
}

EngineError invalid_option() { return kit::message(msg::kInvalidOption); }

// Holds one current step: prompt() words its question, input() hands the answer to the on()
// overload for that step, and on() either moves to another step or runs -vports and ends. A
// refused answer returns before the step is changed.
class VportsM final : public Interactive {
public:
    explicit VportsM(std::optional<int> preset) : preset_(preset) {}

    std::string name() const override { return "VPORTS"; }

    Prompt prompt(const Session&) const override {
        const Accept text{.text = true, .enter = true};
        const Accept pick{.point = true, .number = true, .enter = true};
        // The last branch serves JoinedTile without testing for it, so a new step added to the
        // variant needs its own branch here or it would show the join question.
        return std::visit(
            [&](const auto& st) -> Prompt {
                using T = std::decay_t<decltype(st)>;
                if constexpr (std::is_same_v<T, OptionStep>) {
                    // Single needs two letters because S alone means Save; the comparison in on()
                    // follows the same split.
                    return Prompt(std::string(msg::kEnterOption), text)
                        .kw({"Save", "Restore", "Delete", "Join", "SIngle", "?", "2", "3", "4"})
                        .with_default("3");
                } else if constexpr (std::is_same_v<T, ArrangementStep>) {
                    Prompt p(std::string(msg::kConfigurationOption), text);
                    if (st.count == 2) return p.kw({"Horizontal", "Vertical"}).with_default("Vertical");
                    return p.kw({"Horizontal", "Vertical", "Above", "Below", "Left", "Right"}).with_default("Right");
                } else if constexpr (std::is_same_v<T, SaveName>) {
                    return Prompt(std::string(msg::kSaveConfigName), text).kw({"?"});
                } else if constexpr (std::is_same_v<T, RestoreName>) {
                    return Prompt(std::string(msg::kRestoreConfigName), text).kw({"?"});
                } else if constexpr (std::is_same_v<T, DeleteNames>) {
                    return Prompt(std::string(msg::kDeleteConfigNames), text).with_default("none");
                } else if constexpr (std::is_same_v<T, ListNames>) {
                    return Prompt(std::string(msg::kListConfigNames), text).with_default("*");
                } else if constexpr (std::is_same_v<T, DominantTile>) {
                    return Prompt(std::string(msg::kDominantViewport), pick).with_default("current viewport");
                } else {
                    return Prompt(std::string(msg::kJoinViewport), pick);
                }
            },
            step_);
    }

    StepResult begin(Session& session) override {
        // A preset skips the option question: 2 and 3 open at the arrangement, 1 and 4 run at once
        // without asking anything.
        if (preset_) return count(session, *preset_);
        return Step::Continue;
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        // The visit works on a copy because the handlers assign step_; visiting step_ itself would
        // destroy the step that the handler still holds by reference.
        const Step_ now = step_;
        return std::visit([&](const auto& st) { return on(session, in, st); }, now);
    }

private:
    StepResult count(Session& session, int n) {
        // Four tiles have a single layout, so nothing is left to ask.
        if (n == 4) return run(session, Json{{"option", "4"}});
        if (n == 2 || n == 3) {
            step_ = ArrangementStep{n};
            return Step::Continue;
        }
        // Any other count, such as a preset of 1, means a single tile.
        return run(session, Json{{"option", "single"}});
    }

    // Runs -vports; its message, line by line, then the command ends.
    static StepResult run(Session& session, const Json& params) {
        auto r = vports_run(session, params);
        if (!r) return std::unexpected(r.error());
        brivok_engine::echo_result(session, *r);
        return Step::Done;
    }

    // A tile: the current one for a point or Enter, else a typed tile number.
    static std::expected<std::size_t, EngineError> tile(Session& session, const Input& in) {
        auto state = session.state();
        if (!state) return std::unexpected(state.error());
        // The position of the point is not looked at: any point stands for the current tile. The
        // window size is needed because live() works out the tiles for a given size in pixels.
        if (in.is(Input::Kind::Point) || in.is(Input::Kind::Enter)) {
            const Vec2 px = session.viewport_size();
            return live(**state, px.x, px.y).current;
        }
        if (!in.is(Input::Kind::Text)) return std::unexpected(kit::message(msg::kRequiresViewport));
        // The text is wrapped as a parameter so that tile_param does the reading, the range check
        // and the refusal. With three tiles, typing 3 gives index 2 and typing 4 is refused.
        auto n = tile_param(Json{{"tile", std::string(unicode::trim(in.str()))}}, "tile", tile_count(session), "-vports");
        if (!n) return std::unexpected(n.error());
        return **n;
    }

    StepResult on(Session& session, const Input& in, const OptionStep&) {
        std::string word;
        if (in.is(Input::Kind::Enter)) {
            // Must stay the same as the default shown by the prompt.
            word = "3";
        } else if (auto t = raw_text(in)) {
            word = ascii::lower(*t);
        } else {
            return std::unexpected(invalid_option());
        }
        // The word is a single digit here, so subtracting the character 0 gives the count: "4"
        // becomes 4.
        if (word == "2" || word == "3" || word == "4") return count(session, word[0] - '0');
        if (word == "si" || word == "single") return run(session, Json{{"option", "single"}});
        if (word == "s" || word == "save") {
            step_ = SaveName{};
        } else if (word == "r" || word == "restore") {
            step_ = RestoreName{};
        } else if (word == "d" || word == "delete") {
            step_ = DeleteNames{};
        } else if (word == "?") {
            step_ = ListNames{};
        } else if (word == "j" || word == "join") {
            // Checked before the tiles are asked for, so a layout refuses at once and not after
            // two more answers.
            if (auto m = model_only(session); !m) return std::unexpected(m.error());
            step_ = DominantTile{};
        } else {
            return std::unexpected(invalid_option());
        }
        return Step::Continue;
    }

    StepResult on(Session& session, const Input& in, const ArrangementStep& st) {
        std::string arrangement;
        if (in.is(Input::Kind::Enter)) {
            // Repeats the prompt's defaults by tile count; the two places have to change together.
            arrangement = st.count == 2 ? "vertical" : "right";
        } else if (auto t = raw_text(in)) {
            arrangement = ascii::lower(*t);
        } else {
            return std::unexpected(invalid_option());
        }
        // The word is only lower-cased here; whether it fits the count is left to -vports.
        return run(session, Json{{"option", std::to_string(st.count)}, {"arrangement", arrangement}});
    }

    // Save and Restore differ only in the option word, so they share this handler. Enter or blank
    // text ends the command without running anything.
    template <typename T>
        requires std::is_same_v<T, SaveName> || std::is_same_v<T, RestoreName>
    StepResult on(Session& session, const Input& in, const T&) {
        const auto t = raw_text(in);
        if (!t || t->empty()) return Step::Done;
        if (*t == "?") {
            auto listed = vports_run(session, Json{{"option", "list"}});
            if (!listed) return std::unexpected(listed.error());
            brivok_engine::echo_result(session, *listed);
            // The step is left as it was, so the name is asked for again after the list.
            return Step::Continue;
        }
        return run(session, Json{{"option", std::is_same_v<T, SaveName> ? "save" : "restore"}, {"name", *t}});
    }

    StepResult on(Session& session, const Input& in, const DeleteNames&) {
        const auto t = raw_text(in);
        // Enter takes the "none" default here, which means ending without a deletion.
        if (!t || t->empty()) return Step::Done;
        return run(session, Json{{"option", "delete"}, {"names", *t}});
    }

    StepResult on(Session& session, const Input& in, const ListNames&) {
        const auto t = raw_text(in);
        // Enter and blank text both list every configuration through the pattern "*".
        return run(session, Json{{"option", "list"}, {"names", t && !t->empty() ? *t : std::string("*")}});
    }

    StepResult on(Session& session, const Input& in, const DominantTile&) {
        auto d = tile(session, in);
        if (!d) return std::unexpected(d.error());
        step_ = JoinedTile{*d};
        return Step::Continue;
    }

    StepResult on(Session& session, const Input& in, const JoinedTile& st) {
        auto j = tile(session, in);
        if (!j) return std::unexpected(j.error());
        // Both indexes go back to numbers from 1: dominant index 0 and joined index 2 are sent as
        // 1 and 3.
        return run(session, Json{{"option", "join"}, {"join", *j + 1}, {"dominant", st.dominant + 1}});
    }

    // Starts as the variant's first alternative, OptionStep, so that type has to stay first.
    Step_ step_;
    std::optional<int> preset_;
};

}  // namespace

// None is no failure here: it tells the caller that a layout is current and the tiled viewports do
// not apply.
std::optional<MachineResult> model_vports(Session& session, std::optional<int> preset) {
    if (auto m = model_only(session); !m) return std::nullopt;
    return MachineResult(std::make_unique<VportsM>(preset));
}

MachineResult vports_factory(Session& session) {
    // The model test comes first; only when it yields no machine does the command turn to MVIEW,
    // whose own factory then decides what is asked.
    if (auto machine = model_vports(session, std::nullopt)) return std::move(*machine);
    const CommandSpec* mview = session.commands().find("mview");
    if (mview == nullptr || mview->machine == nullptr) return std::unexpected(EngineError::unknown_command("mview"));
    return mview->machine(session);
}

}  // namespace brivok_engine::cmd::view::vports
