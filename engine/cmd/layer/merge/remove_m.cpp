// LayerRemove: the typed face of LAYMRG and LAYDEL. Layers are chosen by picking objects on them
// or by name, then (merging) the target layer; after a warning and Yes the machine runs the
// command's run function with what was chosen. It never edits the drawing itself.
#include <utility>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/layer/merge/merge.hpp"
#include "engine/cmd/layer/msg.hpp"
#include "engine/cmd/layer/prompts/prompts.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layer::merge {

namespace {

namespace ascii = brivok_base::ascii;

constexpr std::size_t kMaxPieces = 1000;

enum class Stage : std::uint8_t { PickSources, TypeSources, PickTarget, TypeTarget, Confirm };

class LayerRemove final : public Interactive {
public:
    explicit LayerRemove(bool del) : del_(del) {}

    std::string name() const override { return del_ ? "LAYDEL" : "LAYMRG"; }

    Prompt prompt(const Session&) const override {
        const Accept picking{.point = true, .select = true, .enter = true};
        const Accept typing{.number = true, .text = true, .enter = true};
        switch (stage_) {
            case Stage::PickSources: {
                Prompt p(std::string(del_ ? msg::kPickDelete : msg::kPickMerge), picking);
                return sources_.empty() ? std::move(p).kw({"Name"}) : std::move(p).kw({"Name", "Undo"});
            }
            case Stage::TypeSources: return Prompt(std::string(msg::kEnterLayerName), typing);
            case Stage::PickTarget: return Prompt(std::string(msg::kPickTarget), picking).kw({"Name"});
            case Stage::TypeTarget: return Prompt(std::string(msg::kEnterTarget), typing);
            case Stage::Confirm: return Prompt("", Accept{.enter = true}).kw({"Yes", "No"}).with_default("No");
        }
        return Prompt();
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        switch (stage_) {
            case Stage::PickSources: {
                const auto k = keyword(session, in);
                if (k == "Name") {
                    stage_ = Stage::TypeSources;
                } else if (k == "Undo") {
                    if (!sources_.empty()) sources_.pop_back();
                    echo_selected(session);
                } else if (in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword)) {
                    session.echo(std::string(kit::msg::kInvalidSelection));
                } else if (in.is(Input::Kind::Handles)) {
                    for (const auto& n : layers_of(session, in.handle_list())) add_source(session, n);
                } else if (in.is(Input::Kind::Enter)) {
                    if (sources_.empty()) return Step::Done;
                    if (del_) {
                        confirm(session);
                    } else {
                        stage_ = Stage::PickTarget;
                    }
                }
                return Step::Continue;
            }
            case Stage::TypeSources:
                if (in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword)) {
                    for (const std::string_view piece : name_pieces(in.str(), kMaxPieces)) add_source(session, piece);
                    stage_ = Stage::PickSources;
                } else if (in.is(Input::Kind::Enter)) {
                    stage_ = Stage::PickSources;
                }
                return Step::Continue;
            case Stage::PickTarget: {
                if (keyword(session, in) == "Name") {
                    stage_ = Stage::TypeTarget;
                } else if (in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword)) {
                    session.echo(std::string(kit::msg::kInvalidSelection));
                } else if (in.is(Input::Kind::Handles)) {
                    const auto names = layers_of(session, in.handle_list());
                    if (!names.empty()) set_target(session, names.front());
                } else if (in.is(Input::Kind::Enter)) {
                    return Step::Done;
                }
                return Step::Continue;
            }
            case Stage::TypeTarget:
                if (in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword)) {
                    stage_ = Stage::PickTarget;
                    set_target(session, in.str());
                } else if (in.is(Input::Kind::Enter)) {
                    stage_ = Stage::PickTarget;
                }
                return Step::Continue;
            case Stage::Confirm:
                if (in.is_keyword("Yes")) return apply(session);
                if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Enter)) return Step::Done;
                session.echo(std::string(msg::kYesOrNo));
                return Step::Continue;
        }
        return Step::Continue;
    }

private:
    // The keyword an input names: a keyword the session matched, or typed text the prompt's
    // keywords match (at a picking prompt text may reach the machine unmatched).
    std::optional<std::string> keyword(const Session& session, const Input& in) const {
        if (in.is(Input::Kind::Keyword)) return in.str();
        if (in.is(Input::Kind::Text)) return prompt(session).match_keyword(in.str());
        return std::nullopt;
    }

    // The layers of the picked objects in model space and the layouts, ASCII case ignored.
    static std::vector<std::string> layers_of(const Session& session, const std::vector<Handle>& handles) {
        std::vector<std::string> out;
        auto doc = session.doc();
        if (!doc) return out;
        NameSet seen;
        for (Handle h : handles) {
            if (auto e = (*doc)->entity(h); e && seen.insert(ascii::lower(e->common.layer)).second) {
                out.push_back(e->common.layer);
            }
        }
        return out;
    }

    void echo_selected(Session& session) const {
        std::string joined;
        for (const auto& n : sources_) {
            if (!joined.empty()) joined += ", ";
            joined += brivok_base::quote::text(n);
        }
        session.echo(msg::selected_layers(joined));
    }

    // The layer a typed or picked name finds (find_given); echoes when none does.
    static const brivok_doc::tables::Layer* find_typed(Session& session, const brivok_doc::Drawing& d,
                                                       std::string_view typed) {
        const auto* layer = find_given(d, typed);
        if (layer == nullptr) session.echo(msg::layer_not_found(brivok_base::unicode::trim(typed)));
        return layer;
    }

    void add_source(Session& session, std::string_view typed) {
        auto doc = session.doc();
        if (!doc) return;
        const auto* layer = find_typed(session, **doc, typed);
        if (layer == nullptr) return;
        if (auto refusal = source_refusal(**doc, layer->name, del_)) {
            session.echo(std::move(*refusal));
            return;
        }
        if (std::ranges::none_of(sources_, [&](const std::string& s) { return ascii::iequals(s, layer->name); })) {
            sources_.push_back(layer->name);
        }
        echo_selected(session);
    }

    void set_target(Session& session, std::string_view typed) {
        auto doc = session.doc();
        if (!doc) return;
        const auto* layer = find_typed(session, **doc, typed);
        if (layer == nullptr) {
            return;
        } else if (brivok_doc::tables::xref_dependent(layer->name)) {
            session.echo(msg::merge_into_xref_echo(layer->name));
        } else if (std::ranges::any_of(sources_, [&](const std::string& s) { return ascii::iequals(s, layer->name); })) {
            session.echo(msg::merge_into_itself_echo(layer->name));
        } else {
            target_ = layer->name;
            confirm(session);
        }
    }

    void confirm(Session& session) {
        session.echo(std::string(msg::kWarning));
        session.echo(!del_ && target_ ? msg::about_to_merge(quoted(sources_), *target_) : msg::about_to_delete(quoted(sources_)));
        session.echo(std::string(msg::kContinue));
        stage_ = Stage::Confirm;
    }

    StepResult apply(Session& session) {
        const std::string_view id = del_ ? "laydel" : "laymrg";
        Json params = !del_ && target_ ? Json{{"from", sources_}, {"to", *target_}} : Json{{"names", sources_}};
        auto result = prompts::call(session, id, params);
        if (!result) return std::unexpected(result.error());
        if (const Json* m = member(*result, "message"); m != nullptr && m->is_string()) {
            std::string_view rest = m->get_ref<const std::string&>();
            while (true) {
                const std::size_t nl = rest.find('\n');
                std::string_view line = rest.substr(0, nl);
                if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
                session.echo(std::string(line));
                if (nl == std::string_view::npos) break;
                rest.remove_prefix(nl + 1);
            }
        }
        return Step::Done;
    }

    bool del_ = false;
    Stage stage_ = Stage::PickSources;
    std::vector<std::string> sources_;
    std::optional<std::string> target_;
};

}  // namespace

MachineResult laymrg_machine(Session&) { return std::make_unique<LayerRemove>(false); }
MachineResult laydel_machine(Session&) { return std::make_unique<LayerRemove>(true); }

}  // namespace brivok_engine::cmd::layer::merge
