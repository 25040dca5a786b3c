// The typed VIEW: an option, then view names, a window or the Layer snapshot setting, carried out
// by the named-view operations so that the typed and the JSON faces change drawings alike.

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/cmd/view/msg.hpp"
#include "engine/cmd/view/named_views/named_views.hpp"
#include "engine/cmd/view/outline.hpp"
#include "engine/echo.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::view::named_views {

namespace ascii = brivok_base::ascii;
namespace unicode = brivok_base::unicode;
using brivok_doc::entity::EntityKind;
using brivok_geom::Bounds2;
using brivok_geom::Vec2;

namespace {

// The machine is always at exactly one of these steps, and the step decides both the prompt shown
// and how the next input is read. SaveName and WindowName ask the same question and check the name
// the same way; they stay apart because the first saves at once while the second goes on to two
// corners.
enum class ViewStep : std::uint8_t {
    Option,
    ListNames,
    DeleteNames,
    RestoreName,
    SaveName,
    WindowName,
    FirstCorner,
    OppositeCorner,
    SettingsOption,
    LayerSnapshot,
};

// The trimmed text of a keyword or text input; none for any other input.
std::optional<std::string> text_of(const Input& in) {
    // Enter gives none rather than an empty string, so callers that end on a blank answer test for
    // both.
    if (!in.is(Input::Kind::Keyword) && !in.is(Input::Kind::Text)) return std::nullopt;
    return std::string(unicode::trim(in.str()));
}

// The names typed at a prompt, as the `names` of VIEW take them.
std::vector<std::string> typed_names(std::string_view text) {
    std::vector<std::string> out;
    // Each piece is copied into its own string because list and remove take a vector of strings.
    for (std::string_view piece : kit::layers::name_pieces(text, 1000)) out.emplace_back(piece);
    return out;
}

// The result's message, one echo per line; then the command ends.
StepResult shown(Session& session, std::expected<kit::Answer, EngineError> r) {
    // A failure is handed on without Done, and nothing is echoed for it.
    if (!r) return std::unexpected(r.error());
    kit::echo_answer(session, std::move(*r));
    return Step::Done;
}

// Control runs from Option to one branch; input moves step_ forward and prompt follows it. Only
// the Window branch carries data between inputs: the name goes into name_, the first pick into
// first_corner_, and the second pick saves with both. An input that is refused leaves step_ as it
// was.
class ViewM final : public Interactive {
public:
    std::string name() const override { return "VIEW"; }

    Prompt prompt(const Session& session) const override {
        const Accept text{.text = true, .enter = true};
        const Accept point{.point = true, .enter = true};
        switch (step_) {
            case ViewStep::Option:
                return Prompt(std::string(msg::kEnterOption), text)
                    .kw({"?", "Delete", "Orthographic", "Restore", "Save", "sEttings", "Window"});
            case ViewStep::ListNames: return Prompt(std::string(msg::kListViews), text).with_default("*");
            case ViewStep::DeleteNames: return Prompt(std::string(msg::kDeleteViews), text);
            case ViewStep::RestoreName: return Prompt(std::string(msg::kRestoreView), text);
            case ViewStep::SaveName:
            case ViewStep::WindowName: return Prompt(std::string(msg::kSaveView), text);
            case ViewStep::FirstCorner: return Prompt(std::string(msg::kFirstCorner), point);
            case ViewStep::OppositeCorner: {
                Prompt p(std::string(msg::kOppositeCorner), point);
                // The base ties this prompt to the corner already picked.
                p.base = first_corner_;
                return p;
            }
            case ViewStep::SettingsOption: return Prompt(std::string(msg::kEnterOption), text).kw({"Layer snapshot"});
            case ViewStep::LayerSnapshot:
                // The default shows the current setting, which matches Enter leaving it unchanged.
                return Prompt(std::string(msg::kLayerSnapshotQuestion), text)
                    .kw({"Yes", "No"})
                    .with_default(session.settings().view_layer_snapshot ? "Yes" : "No");
        }
        return {};
    }

    StepResult input(Session& session, const Input& in) override {
        // Tested before any step looks at the input, so Escape cancels from every prompt.
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        const std::optional<std::string> text = text_of(in);
        switch (step_) {
            case ViewStep::Option: return option(session, in, text);
            case ViewStep::ListNames: {
                std::vector<std::string> patterns = typed_names(text.value_or(""));
                // Enter and blank text both end up as "*", so a bare answer lists every view.
                if (patterns.empty()) patterns.emplace_back("*");
                return shown(session, list(session, patterns));
            }
            case ViewStep::DeleteNames: {
                // Unlike listing, a blank answer here ends the command with nothing deleted; it
                // must not turn into "*".
                if (!text || text->empty()) return Step::Done;
                const std::vector<std::string> patterns = typed_names(*text);
                // Text that is not empty can still split into no names, so the list is checked
                // again before remove gets it.
                if (patterns.empty()) return std::unexpected(EngineError::bad_params("view", std::string(msg::kNamesRequired)));
                return shown(session, remove(session, patterns));
            }
            case ViewStep::RestoreName:
                if (!text || text->empty()) return Step::Done;
                // The whole text is one name here; it is not split into pieces as for listing and
                // deleting.
                return shown(session, restore(session, *text));
            case ViewStep::SaveName:
            case ViewStep::WindowName: {
                if (!text || text->empty()) return Step::Done;
                // Checked before the corners are asked for, so a bad name is refused before the
                // user picks a window.
                if (!valid_name(*text)) return std::unexpected(kit::message(msg::invalid_view_name(*text)));
                if (step_ == ViewStep::SaveName) {
                    // No window is passed, so the view shown is what gets saved.
                    return shown(session, save(session, *text, std::nullopt, session.settings().view_layer_snapshot));
                }
                // The following inputs carry only points, so the name has to be kept until the
                // second corner arrives.
                name_ = *text;
                step_ = ViewStep::FirstCorner;
                return Step::Continue;
            }
            case ViewStep::FirstCorner:
            case ViewStep::OppositeCorner: return corner(session, in);
            case ViewStep::SettingsOption: {
                if (in.is(Input::Kind::Enter)) return Step::Done;
                const std::string word = text ? ascii::lower(*text) : std::string();
                // Any beginning of the phrase is taken in either case: "L" and "layer s" pass,
                // "snapshot" does not. The empty word is ruled out first because every string
                // starts with it.
                if (word.empty() || !std::string_view("layer snapshot").starts_with(word)) {
                    return std::unexpected(kit::message(msg::kInvalidOption));
                }
                step_ = ViewStep::LayerSnapshot;
                return Step::Continue;
            }
            case ViewStep::LayerSnapshot: {
                if (in.is(Input::Kind::Enter)) return Step::Done;
                const std::string word = text ? ascii::lower(*text) : std::string();
                if (word == "y" || word == "yes" || word == "n" || word == "no") {
                    // The test above leaves four possible words, so the first letter settles it:
                    // "y" and "yes" turn the setting on, "n" and "no" turn it off.
                    session.settings().view_layer_snapshot = word.starts_with('y');
                    return Step::Done;
                }
                return std::unexpected(kit::message(msg::kRequiresYesNo));
            }
        }
        return Step::Continue;
    }

    void preview(const Session&, Vec2 q, std::vector<EntityKind>& out) const override {
        if (step_ != ViewStep::OppositeCorner) return;
        // The corners go round the edge, so the outline does not cross itself. From (1,2) with the
        // cursor at (5,4) they are (1,2), (5,2), (5,4), (1,4).
        add_closed(out, {first_corner_, {q.x, first_corner_.y}, q, {first_corner_.x, q.y}});
    }

private:
    // Matches only the full word or its one letter, ignoring case, so "del" is refused. "s" means
    // Save, which is why Settings answers to "e".
    StepResult option(Session& session, const Input& in, const std::optional<std::string>& text) {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        const std::string word = text ? ascii::lower(*text) : std::string();
        if (word == "?") {
            step_ = ViewStep::ListNames;
        } else if (word == "d" || word == "delete") {
            step_ = ViewStep::DeleteNames;
        } else if (word == "r" || word == "restore") {
            step_ = ViewStep::RestoreName;
        } else if (word == "s" || word == "save") {
            step_ = ViewStep::SaveName;
        } else if (word == "w" || word == "window") {
            step_ = ViewStep::WindowName;
        } else if (word == "e" || word == "settings") {
            step_ = ViewStep::SettingsOption;
        } else if (word == "o" || word == "orthographic") {
            // This option only echoes a message and ends; the view stays as it is.
            session.echo(std::string(msg::kOrthographic));
            return Step::Done;
        } else {
            return std::unexpected(kit::message(msg::kInvalidOption));
        }
        return Step::Continue;
    }

    // Serves both corner steps, using step_ to tell the first pick from the second. Input other
    // than a point or Enter is refused without losing a corner already picked.
    StepResult corner(Session& session, const Input& in) {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (!in.is(Input::Kind::Point)) return std::unexpected(kit::message(msg::kRequiresPoint));
        if (step_ == ViewStep::FirstCorner) {
            first_corner_ = in.where();
            step_ = ViewStep::OppositeCorner;
            return Step::Continue;
        }
        const Bounds2 window = Bounds2::from_points({first_corner_, in.where()});
        // The snapshot setting is read at the moment of saving, not when the command starts.
        return shown(session, save(session, name_, window, session.settings().view_layer_snapshot));
    }

    ViewStep step_ = ViewStep::Option;
    // Holds a picked point only once step_ is OppositeCorner.
    Vec2 first_corner_;
    std::string name_;
};

}  // namespace

// Each call makes a new machine, so every VIEW starts at Option with no name or corner left over.
MachineResult view_machine(Session&) { return std::make_unique<ViewM>(); }

}  // namespace brivok_engine::cmd::view::named_views
