// MatchPropM: the typed face of MATCHPROP. A source object is picked, then destinations, each
// pick applying the groups the session keeps; Settings turns groups on and off for this and
// later MATCHPROP commands of the session.
#include <memory>
#include <optional>
#include <string>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/props/matchprop/matchprop.hpp"
#include "engine/cmd/props/msg.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::props::matchprop {

namespace {

namespace ascii = brivok_base::ascii;

// The groups of the typed command, kept for the whole session.
struct SessionGroups {
    MatchProps groups;
};

enum class Stage : std::uint8_t { Source, Destination, Settings };

class MatchPropM final : public Interactive {
public:
    std::string name() const override { return "MATCHPROP"; }

    Prompt prompt(const Session&) const override {
        const Accept picking{.point = true, .select = true, .enter = true};
        switch (stage_) {
            case Stage::Source: return Prompt(std::string(msg::kSelectSource), picking);
            case Stage::Destination:
                return Prompt(std::string(msg::kSelectDestination), picking).kw({"Settings"});
            case Stage::Settings: {
                std::vector<std::string> keywords;
                for (const auto& f : kFields) keywords.emplace_back(f.keyword);
                keywords.emplace_back("ALL");
                keywords.emplace_back("None");
                return Prompt(std::string(msg::kToggleProperty), Accept{.text = true, .enter = true})
                    .kw(std::move(keywords))
                    .with_default("Done");
            }
        }
        return Prompt();
    }

    StepResult begin(Session& session) override {
        const auto selected = session.pickfirst_selection();
        if (selected.size() == 1) choose_source(session, selected.front());
        session.set_selection({});
        return Step::Continue;
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        switch (stage_) {
            case Stage::Source:
                if (in.is(Input::Kind::Handles) && !in.handle_list().empty()) {
                    choose_source(session, in.handle_list().front());
                    session.set_selection({});
                } else if (in.is(Input::Kind::Enter)) {
                    return Step::Done;
                }
                return Step::Continue;
            case Stage::Destination:
                if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) {
                    if (ascii::iequals(brivok_base::unicode::trim(in.str()), "Settings") || in.is_keyword("Settings")) {
                        stage_ = Stage::Settings;
                    } else {
                        session.echo(std::string(kit::msg::kInvalidSelection));
                    }
                } else if (in.is(Input::Kind::Handles)) {
                    auto before = session.doc();
                    if (!before) return std::unexpected(before.error());
                    auto changed = match_onto(session, *source_, in.handle_list(), groups(session));
                    session.set_selection({});
                    // Only a source that has gone fails here: nothing was changed, and the
                    // command ends with the failure shown.
                    if (!changed) {
                        session.echo(changed.error().text());
                        return Step::Done;
                    }
                    // Objects the drawing can't hold so are refused now: the check at the
                    // command's end would take back the objects matched before them as well.
                    if (auto kept = session.refuse_non_finite(*before); !kept) return std::unexpected(kept.error());
                } else if (in.is(Input::Kind::Enter)) {
                    return Step::Done;
                }
                return Step::Continue;
            case Stage::Settings:
                if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) {
                    toggle(session, brivok_base::unicode::trim(in.str()));
                } else if (in.is(Input::Kind::Enter)) {
                    stage_ = Stage::Destination;
                }
                return Step::Continue;
        }
        return Step::Continue;
    }

    // "Current active settings: " and the labels of the groups that are on, or None.
    static void echo_settings(Session& session) {
        std::string labels;
        const MatchProps& g = groups(session);
        for (std::size_t i = 0; i < kFields.size(); ++i) {
            if (!g.has(i)) continue;
            if (!labels.empty()) labels += ' ';
            labels += kFields[i].label;
        }
        session.echo(msg::active_settings(labels.empty() ? "None" : labels));
    }

private:
    static MatchProps& groups(Session& session) { return session.module_state<SessionGroups>().groups; }

    void choose_source(Session& session, Handle h) {
        source_ = h;
        stage_ = Stage::Destination;
        echo_settings(session);
    }

    void toggle(Session& session, std::string_view answer) {
        MatchProps& g = groups(session);
        if (ascii::iequals(answer, "done")) {
            stage_ = Stage::Destination;
            return;
        }
        if (ascii::iequals(answer, "none")) {
            g.set_all(false);
        } else if (ascii::iequals(answer, "all")) {
            g.set_all(true);
        } else {
            const auto index = MatchProps::index_of(answer);
            if (!index) {
                session.echo(std::string(msg::kInvalidOption));
                return;
            }
            g.on[*index] = !g.has(*index);
        }
        echo_settings(session);
    }

    std::optional<Handle> source_;
    Stage stage_ = Stage::Source;
};

}  // namespace

MachineResult matchprop_machine(Session&) { return std::make_unique<MatchPropM>(); }

}  // namespace brivok_engine::cmd::props::matchprop
