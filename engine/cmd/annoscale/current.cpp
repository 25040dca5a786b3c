// The current annotation scale (CANNOSCALE, set through SETVAR), ANNORESET, ANNOUPDATE and the
// display of annotative objects of other scales (ANNOALLVISIBLE).
#include <memory>
#include <string>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "doc/anno.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/annoscale/annoscale.hpp"
#include "engine/cmd/annoscale/msg.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::annoscale {

namespace {

// A layer missing from the table counts as usable.
bool usable_layer(const brivok_doc::Drawing& drawing, std::string_view name) {
    const auto* layer = drawing.layer(name);
    return layer == nullptr || (layer->on && !layer->frozen && !layer->locked);
}

}  // namespace

std::expected<void, EngineError> set_current(Session& session, std::string_view name) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    auto scale = find_scale(**doc, "setvar", name);
    if (!scale) return std::unexpected(scale.error());
    std::vector<Handle> gaining;
    if (session.settings().annoautoscale) {
        for (const auto& e : (*doc)->model) {
            if (brivok_doc::anno::is_annotative(*e) && usable_layer(**doc, e->common.layer) &&
                !e->common.supports_scale(scale->name) && e->common.annoScales.size() < kMaxScales) {
                gaining.push_back(e->handle);
            }
        }
    }
    const brivok_doc::header::HVal* now = (*doc)->header.get("CANNOSCALE");
    const bool same = now != nullptr && now->if_text() != nullptr && *now->if_text() == scale->name;
    if (same && gaining.empty()) return {};
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    (*d)->header.set_str("CANNOSCALE", scale->name);
    for (Handle h : gaining) add_scale(**d, h, *scale);
    return {};
}

std::expected<Json, EngineError> run_annoreset(Session& session, const Json& params) {
    auto found = annotative_targets(session, params, "annoreset");
    if (!found) return std::unexpected(found.error());
    const std::size_t n = found->annotative.size();
    return Json{{"message", fmt::format("{} annotative object(s) synchronized", n)}, {"objects", n}};
}

std::expected<Json, EngineError> run_annoupdate(Session& session, const Json& params) {
    auto given = targets(session, params);
    if (!given) return std::unexpected(given.error());
    if (given->empty()) return std::unexpected(bad("annoupdate", msg::kNothingSelected));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const AnnoScale current = (*doc)->current_anno_scale();
    using T = brivok_doc::entity::EntityKind::Type;
    std::vector<std::pair<Handle, bool>> taking_part;
    for (Handle h : *given) {
        const auto e = (*doc)->entity(h);
        if (!e) continue;
        const T type = e->kind.type();
        if (type != T::Text && type != T::MText && type != T::Insert && type != T::Dimension && type != T::MLeader) {
            continue;
        }
        const bool wanted = (*doc)->annotative_by_style(e->kind);
        if (wanted != !e->common.annoScales.empty()) taking_part.emplace_back(h, wanted);
    }
    if (!taking_part.empty()) {
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        for (const auto& [h, wanted] : taking_part) {
            auto r = (*d)->modify_entity(
                h, [&](brivok_doc::entity::Entity& e) { brivok_doc::anno::set_annotative(e, wanted, current); });
            if (!r) return std::unexpected(EngineError::from(r.error()));
        }
    }
    const std::size_t n = taking_part.size();
    return Json{{"message", fmt::format("{} object(s) updated", n)}, {"updated", n}};
}

std::expected<Json, EngineError> set_all_visible(Session& session, Visibility mode) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    std::int64_t value = mode == Visibility::All ? 1 : 0;
    const brivok_doc::header::HVal* now = (*doc)->header.get("ANNOALLVISIBLE");
    const auto old = now != nullptr ? now->as_i64() : std::nullopt;
    if (mode == Visibility::Toggle) value = old && *old == 0 ? 1 : 0;
    // Written only when it changes, so that setting the same value records no undo step.
    const bool same = now != nullptr && now->if_int() != nullptr && *now->if_int() == value;
    if (!same) {
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        (*d)->header.set_i64("ANNOALLVISIBLE", value);
    }
    return Json{{"annoallvisible", value}};
}

std::expected<Json, EngineError> run_visible_current(Session& session, const Json&) {
    return set_all_visible(session, Visibility::CurrentOnly);
}

std::expected<Json, EngineError> run_visible_all(Session& session, const Json&) {
    return set_all_visible(session, Visibility::All);
}

std::expected<Json, EngineError> run_visible_toggle(Session& session, const Json&) {
    return set_all_visible(session, Visibility::Toggle);
}

MachineResult annoreset_machine(Session&) { return std::make_unique<kit::SelectRun>("annoreset", "ANNORESET"); }

MachineResult annoupdate_machine(Session&) { return std::make_unique<kit::SelectRun>("annoupdate", "ANNOUPDATE"); }

sysvars::TableVar cannoscale_variable() {
    sysvars::TableVar v;
    v.name = "CANNOSCALE";
    v.get = [](const Session& session) -> std::optional<Json> {
        auto doc = session.doc();
        if (!doc) return std::nullopt;
        const brivok_doc::header::HVal* now = (*doc)->header.get("CANNOSCALE");
        if (now != nullptr && now->if_text() != nullptr) return Json(*now->if_text());
        return Json((*doc)->current_anno_scale().name);
    };
    v.set = [](Session& session, const Json& value) -> std::expected<void, EngineError> {
        if (!value.is_string()) return std::unexpected(bad("setvar", brivok_engine::msg::invalid_value("CANNOSCALE")));
        return set_current(session, value.get_ref<const std::string&>());
    };
    return v;
}

}  // namespace brivok_engine::cmd::annoscale
