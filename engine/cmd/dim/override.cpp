// DIMOVERRIDE and DIMSTYLE's update: per-dimension style overrides (stored by the property
// module's override function, which `dimstyle.override` runs as well), the text override, and
// moving dimensions onto the current dimension style.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "doc/dim_style.hpp"
#include "doc/dim_vars.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/dimedit.hpp"
#include "engine/cmd/dim/msg.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/typed_input.hpp"

namespace brivok_engine::cmd::annotate {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

// A typed value: a JSON number when the text reads as a real (null when not finite), else the
// text itself. A whole number stays an integer: a colour takes only an integer (DIMCLRD 1), and a
// text variable keeps "5" rather than "5.0".
Json typed_value(const std::string& text) {
    const char* end = text.data() + text.size();
    std::int64_t whole = 0;
    if (const auto [p, e] = std::from_chars(text.data(), end, whole); !text.empty() && e == std::errc() && p == end) {
        return Json(whole);
    }
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (!text.empty() && ec == std::errc() && ptr == end) return std::isfinite(v) ? Json(v) : Json(nullptr);
    if (ec == std::errc::result_out_of_range && ptr == end) return Json(nullptr);
    return Json(text);
}

class OverrideM final : public Interactive {
public:
    std::string name() const override { return "DIMOVERRIDE"; }

    Prompt prompt(const Session&) const override {
        if (select_) return select_->prompt();
        const Accept words{.text = true, .enter = true};
        if (!name_) return Prompt(std::string(msg::kVariableToOverride), words).kw({std::string(msg::kClearOverrides)});
        const auto* field = brivok_doc::tables::dim_field(brivok_doc::tables::DimStyle::field_name(*name_).value_or(""));
        return Prompt(msg::new_value_for(brivok_base::ascii::upper(*name_)), words)
            .whole_line(field != nullptr && field->type == brivok_doc::tables::DimFieldType::Text);
    }

    StepResult input(Session& session, const Input& in) override {
        if (select_) return selecting(session, in);
        if (!name_) {
            if (in.is_keyword(msg::kClearOverrides)) return start_selection(true);
            if (in.is(Input::Kind::Enter)) return values_.empty() ? Step::Cancel : start_selection(false);
            if (!in.is(Input::Kind::Text)) return Step::Continue;
            const std::string text(brivok_base::unicode::trim(in.str()));
            if (text == "c" || text == "C") return start_selection(true);
            if (brivok_doc::tables::DimStyle::field_name(text)) {
                name_ = text;
            } else {
                session.echo(msg::unknown_variable(text));
            }
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Text)) return Step::Continue;
        const auto* field = brivok_doc::tables::dim_field(brivok_doc::tables::DimStyle::field_name(*name_).value_or(""));
        const bool text_field = field != nullptr && field->type == brivok_doc::tables::DimFieldType::Text;
        values_[*name_] = text_field && brivok_engine::prompt::is_empty_text(in.str())
                              ? Json(std::string())
                              : typed_value(std::string(brivok_base::unicode::trim(in.str())));
        name_.reset();
        return Step::Continue;
    }

private:
    StepResult start_selection(bool clear) {
        clear_ = clear_ || clear;
        select_.emplace();
        select_->reset();
        return Step::Continue;
    }

    StepResult selecting(Session& session, const Input& in) {
        auto fed = select_->feed(session, in);
        if (!fed) return std::unexpected(fed.error());
        switch (fed->outcome) {
            case kit::SelectPhase::Outcome::Selecting: return Step::Continue;
            case kit::SelectPhase::Outcome::Nothing: return Step::Done;
            case kit::SelectPhase::Outcome::Finished: break;
        }
        Json params = values_;
        params["handles"] = dimedit::handles_json(fed->handles);
        if (clear_) params["clear"] = true;
        auto r = kit::dim_override(session, params);
        if (!r) {
            // The objects are chosen: a refusal ends the command, or Enter would only repeat it.
            session.echo(r.error().text());
            return Step::Done;
        }
        std::uint64_t n = 0;
        if (const Json* c = member(*r, "changed"); c != nullptr && c->is_number_unsigned()) n = c->get<std::uint64_t>();
        session.echo(msg::dims_changed(n));
        // A value its variable does not take is left out; say so rather than drop it unseen.
        if (const Json* ignored = member(*r, "ignored"); ignored != nullptr && ignored->is_array() && !ignored->empty()) {
            std::string names;
            for (const Json& k : *ignored) {
                if (!k.is_string()) continue;
                if (!names.empty()) names += ", ";
                names += brivok_base::quote::text(k.get<std::string>());
            }
            session.echo(msg::values_not_taken(names));
        }
        return Step::Done;
    }

    std::optional<std::string> name_;
    std::optional<kit::SelectPhase> select_;
    bool clear_ = false;
    Json values_ = Json::object();
};

}  // namespace

namespace {

// Any other key is a dimension style field or DIM* variable: the call is read whole and handed to
// the property commands' override. A `text` of null clears the text override.
constexpr kit::Param kOverrideParams[] = {kit::handles(), kit::value("clear"), kit::value("text")};

std::expected<kit::Answer, EngineError> answer_of(std::expected<Json, EngineError> r) {
    if (!r) return std::unexpected(r.error());
    return kit::Answer::value(std::move(*r));
}

std::expected<kit::Answer, EngineError> run_override(Session& session, const kit::Params& p) {
    const Json& params = p.whole();
    if (member(params, "text") == nullptr) return answer_of(kit::dim_override(session, params));
    auto given = cmd::targets(session, params);
    if (!given) return std::unexpected(given.error());
    const auto targets = std::optional<std::vector<Handle>>(kit::unlocked(session, *given));
    const Json* t = member(params, "text");
    const std::string text = t->is_string() ? t->get<std::string>() : std::string();
    Json overrides = Json::object();
    for (const auto& [key, value] : params.items()) {
        if (key != "text" && key != "handle" && key != "handles") overrides[key] = value;
    }
    std::optional<Json> ignored;
    if (!overrides.empty()) {
        overrides["handles"] = dimedit::handles_json(*targets);
        auto stored = kit::dim_override(session, overrides);
        if (!stored) return std::unexpected(stored.error());
        if (const Json* i = member(*stored, "ignored")) ignored = *i;
    }
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    const brivok_doc::Drawing& drawing = **d;
    // Only the dimensions whose text was set count, not every handle given.
    std::uint64_t changed = 0;
    for (Handle h : *targets) {
        (void)(*d)->modify_entity(h, [&](ent::Entity& e) {
            auto* dim = e.kind.get_if<Type::Dimension>();
            if (dim == nullptr) return;
            const ent::Dimension was = *dim;
            dim->text = text;
            kit::redrawn(drawing, e, *dim, was);
            ++changed;
        });
    }
    Json out{{"changed", changed}};
    if (ignored) out["ignored"] = std::move(*ignored);
    return kit::Answer::value(std::move(out));
}


constexpr kit::Param kUpdateParams[] = {kit::handles()};

std::expected<kit::Answer, EngineError> run_dimstyle_update(Session& session, const kit::Params& p) {
    auto given = p.handles();
    if (!given) return std::unexpected(given.error());
    const auto targets = kit::unlocked(session, *given);
    const std::string name = style(session);
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    const brivok_doc::Drawing& drawing = **d;
    std::uint64_t updated = 0;
    for (Handle h : targets) {
        (void)(*d)->modify_entity(h, [&](ent::Entity& e) {
            auto* dim = e.kind.get_if<Type::Dimension>();
            if (dim == nullptr) return;
            const ent::Dimension was = *dim;
            dim->style = name;
            kit::redrawn(drawing, e, *dim, was);
            ++updated;
        });
    }
    kit::Answer a = kit::Answer::object();
    a.set("updated", updated);
    return a;
}

MachineResult update_machine(Session&) { return std::make_unique<kit::SelectRun>("dimstyle.update", "DIMSTYLE"); }

}  // namespace

MachineResult override_machine(Session&) { return std::make_unique<OverrideM>(); }

const kit::Register update_commands{
    kit::Command("dimoverride", "Override", kRowDefaults)
        .menu({"Dimension", "Override"})
        .aliases({"dov", "dimover"})
        .params("{handles?, <DimStyle fields or DIM* variables: values>, clear?: bool, text?: override text}")
        .schema(kOverrideParams)
        .machine(&override_machine)
        .run(&run_override),
    kit::Command("dimstyle.update", "Update", kRowDefaults)
        .menu({"Dimension", "Update"})
        .params("{handles?}")
        .schema(kUpdateParams)
        .machine(&update_machine)
        .run(&run_dimstyle_update),
};

}  // namespace brivok_engine::cmd::annotate
