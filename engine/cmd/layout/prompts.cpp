// The typed LAYOUT: an option, then one or two layout names, carried out by the layout commands'
// own run functions so the typed and the JSON faces change drawings alike.
#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command_call.hpp"
#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/cmd/kit/names.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layout::prompts {

namespace ascii = brivok_base::ascii;
namespace unicode = brivok_base::unicode;

namespace {

constexpr int kMaxCopyNumber = 10000;
constexpr std::size_t kMaxPatterns = 1000;

struct ChooseOption {};
struct CopySource {};
struct CopyTarget {
    std::string source;
};
struct DeleteName {};
struct NewName {};
struct RenameSource {};
struct RenameTarget {
    std::string source;
};
struct SetName {};
struct ListPattern {};
using Stage = std::variant<ChooseOption, CopySource, CopyTarget, DeleteName, NewName, RenameSource, RenameTarget,
                           SetName, ListPattern>;

// The trimmed text of a text or keyword input; none when empty or for any other input.
std::optional<std::string> text_of(const Input& in) {
    if (!in.is(Input::Kind::Text) && !in.is(Input::Kind::Keyword)) return std::nullopt;
    std::string t(unicode::trim(in.str()));
    if (t.empty()) return std::nullopt;
    return t;
}

bool taken(const brivok_doc::Drawing& drawing, std::string_view name) {
    return std::any_of(drawing.layouts.begin(), drawing.layouts.end(),
                       [&](const auto& l) { return ascii::iequals(l.name, name); });
}

std::string current_or_model(const Session& session) {
    auto state = session.state();
    return state && (*state)->layout ? *(*state)->layout : std::string("Model");
}

class LayoutM final : public Interactive {
public:
    std::string name() const override { return "LAYOUT"; }

    Prompt prompt(const Session& session) const override {
        const Accept names{.text = true, .enter = true};
        Prompt p;
        auto named = [&](std::string_view text, std::optional<std::string> def) {
            Prompt q(std::string(text), names);
            if (def) q = std::move(q).with_default(std::move(*def));
            return q;
        };
        std::visit(
            [&](const auto& st) {
                using T = std::decay_t<decltype(st)>;
                if constexpr (std::is_same_v<T, ChooseOption>) {
                    p = Prompt(std::string(msg::kLayoutOption), Accept{.enter = true})
                            .kw({"Copy", "Delete", "New", "Template", "Rename", "SAveas", "Set", "?"})
                            .with_default("set");
                } else if constexpr (std::is_same_v<T, CopySource>) {
                    p = named(msg::kCopySource, current_layout(session));
                } else if constexpr (std::is_same_v<T, CopyTarget>) {
                    p = named(msg::kCopyTarget, copy_default(session, st.source));
                } else if constexpr (std::is_same_v<T, DeleteName>) {
                    p = named(msg::kDeleteName, current_layout(session));
                } else if constexpr (std::is_same_v<T, NewName>) {
                    auto drawing = session.doc();
                    p = named(msg::kNewLayoutPrompt, drawing ? next_layout_name(**drawing) : std::string("Layout1"));
                } else if constexpr (std::is_same_v<T, RenameSource>) {
                    p = named(msg::kRenameSource, current_layout(session));
                } else if constexpr (std::is_same_v<T, RenameTarget>) {
                    p = named(msg::kRenameTarget, std::nullopt);
                } else if constexpr (std::is_same_v<T, SetName>) {
                    p = named(msg::kSetName, current_or_model(session));
                } else {
                    p = named(msg::kListPattern, std::string("*"));
                }
            },
            stage_);
        p.style = PromptStyle::OrColon;
        return p;
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        const std::optional<std::string> text = text_of(in);
        return std::visit(
            [&](auto& st) -> StepResult {
                using T = std::decay_t<decltype(st)>;
                if constexpr (std::is_same_v<T, ChooseOption>) {
                    if (in.is(Input::Kind::Enter)) return option("Set", session);
                    if (!in.is(Input::Kind::Keyword)) return std::unexpected(kit::message(msg::kInvalidOption));
                    return option(in.str(), session);
                } else if constexpr (std::is_same_v<T, CopySource> || std::is_same_v<T, RenameSource>) {
                    constexpr bool copy = std::is_same_v<T, CopySource>;
                    auto source = resolve(session, text, copy ? "layout.copy" : "layout.rename");
                    if (!source) return std::unexpected(source.error());
                    if constexpr (copy) {
                        stage_ = CopyTarget{std::move(*source)};
                    } else {
                        stage_ = RenameTarget{std::move(*source)};
                    }
                    return Step::Continue;
                } else if constexpr (std::is_same_v<T, CopyTarget>) {
                    auto made = copy_layout(session, st.source, text);
                    if (!made) return std::unexpected(retry(made.error()));
                    session.echo(msg::layout_copied(st.source, *made));
                    return Step::Done;
                } else if constexpr (std::is_same_v<T, DeleteName>) {
                    const std::optional<std::string> name = text ? text : current_layout(session);
                    if (!name) return std::unexpected(kit::message(msg::kRequiresName));
                    auto gone = delete_layout(session, *name);
                    if (!gone) return std::unexpected(retry(gone.error()));
                    session.echo(msg::layout_deleted(*gone));
                    return Step::Done;
                } else if constexpr (std::is_same_v<T, NewName>) {
                    auto made = new_layout(session, text, true);
                    if (!made) return std::unexpected(retry(made.error()));
                    return Step::Done;
                } else if constexpr (std::is_same_v<T, RenameTarget>) {
                    if (!text) return std::unexpected(kit::message(msg::kRequiresName));
                    auto renamed = rename_layout(session, st.source, text);
                    if (!renamed) return std::unexpected(retry(renamed.error()));
                    return Step::Done;
                } else if constexpr (std::is_same_v<T, SetName>) {
                    const std::string name = text ? *text : current_or_model(session);
                    const CommandSpec* set = session.commands().find("layout.set");
                    if (set == nullptr || set->run == nullptr) return std::unexpected(EngineError::unknown_command("layout.set"));
                    const kit::TextArg args[] = {{"name", name}};
                    auto done = kit::call_with_texts(session, *set, args);
                    if (!done) return std::unexpected(retry(done.error()));
                    return Step::Done;
                } else {
                    auto listed = list(session, text.value_or("*"));
                    if (!listed) return std::unexpected(listed.error());
                    return Step::Done;
                }
            },
            stage_);
    }

    // The step a chosen keyword leads to; Template and SAveas end the command.
    StepResult option(std::string_view keyword, Session& session) {
        if (keyword == "Copy") {
            stage_ = CopySource{};
        } else if (keyword == "Delete") {
            stage_ = DeleteName{};
        } else if (keyword == "New") {
            stage_ = NewName{};
        } else if (keyword == "Rename") {
            stage_ = RenameSource{};
        } else if (keyword == "Set") {
            stage_ = SetName{};
        } else if (keyword == "?") {
            stage_ = ListPattern{};
        } else if (keyword == "Template" || keyword == "SAveas") {
            session.echo(msg::not_available(keyword));
            return Step::Done;
        } else {
            return std::unexpected(kit::message(msg::kInvalidOption));
        }
        return Step::Continue;
    }

private:
    static std::optional<std::string> copy_default(const Session& session, const std::string& source) {
        auto drawing = session.doc();
        if (!drawing) return std::nullopt;
        for (int n = 2; n <= kMaxCopyNumber; ++n) {
            std::string candidate = fmt::format("{} ({})", source, n);
            if (!taken(**drawing, candidate)) return candidate;
        }
        return std::nullopt;
    }

    static std::expected<std::string, EngineError> resolve(Session& session, const std::optional<std::string>& text,
                                                           std::string_view id) {
        const std::optional<std::string> name = text ? text : current_layout(session);
        if (!name) return std::unexpected(kit::message(msg::kRequiresName));
        auto drawing = session.doc();
        if (!drawing) return std::unexpected(drawing.error());
        auto stored = layout_name(id, **drawing, *name);
        if (!stored) return std::unexpected(retry(stored.error()));
        return *stored;
    }

    static std::expected<void, EngineError> list(Session& session, std::string_view typed) {
        auto drawing = session.doc();
        if (!drawing) return std::unexpected(drawing.error());
        std::vector<const brivok_doc::tables::Layout*> order;
        for (const auto& l : (*drawing)->layouts) order.push_back(&l);
        std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->tabOrder < b->tabOrder; });
        std::vector<std::string_view> pieces = kit::layers::name_pieces(typed, kMaxPatterns);
        if (pieces.empty()) pieces.emplace_back("*");
        const kit::NamePatterns patterns(pieces);
        session.echo(msg::active_layout(current_or_model(session)));
        std::vector<std::string> lines;
        for (const auto* l : order) {
            if (patterns.matches(l->name)) lines.push_back(msg::listed_layout(l->name));
        }
        if (lines.empty()) session.echo(msg::no_layout_matches(typed));
        for (std::string& line : lines) session.echo(std::move(line));
        return {};
    }

    Stage stage_;
};

}  // namespace

bool refuse_model_tab(Session& session) {
    auto state = session.state();
    if (state && (*state)->layout) return false;
    session.echo(std::string(msg::kModelTabSwitch));
    return true;
}

MachineResult layout_machine(Session&) { return std::make_unique<LayoutM>(); }

}  // namespace brivok_engine::cmd::layout::prompts
