#include "engine/text_fit.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "doc/anno.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "engine/changed_runs.hpp"
#include "engine/dim_measure.hpp"
#include "fonts/shaped.hpp"
#include "render/text_draw.hpp"

namespace brivok_engine::text_fit {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using brivok_doc::store::EntityStore;

double baseline_length(const ent::Text& t) {
    if (!t.alignPt) return 0.0;
    return std::hypot(t.alignPt->x - t.insert.x, t.alignPt->y - t.insert.y);
}

// The styles whose font the command changed, so that their characters have other widths.
std::vector<std::string> refonted_styles(const brivok_doc::Drawing& now, const brivok_doc::Drawing& before) {
    std::vector<std::string> out;
    if (now.text_styles == before.text_styles) return out;
    for (const auto& s : now.text_styles) {
        const auto* was = before.text_style(s.name);
        if (was == nullptr || was->font != s.font || was->bigFont != s.bigFont) out.push_back(s.name);
    }
    return out;
}

// Whether the object holds an aligned text at all: most texts are not, and are passed over
// before anything is copied or looked up.
bool holds_aligned(const ent::EntityKind& kind) {
    const auto aligned = [](const ent::Text& t) { return t.halign == ent::HAlign::Aligned && t.alignPt.has_value(); };
    if (const auto* t = kind.get_if<Type::Text>()) return aligned(*t);
    if (const auto* d = kind.get_if<Type::AttDef>()) return aligned(d->text);
    if (const auto* ins = kind.get_if<Type::Insert>())
        return std::ranges::any_of(ins->attribs, [&](const ent::Attrib& a) { return aligned(a.text); });
    return false;
}

struct FitScan {
    const brivok_doc::Drawing& now;
    const brivok_doc::Drawing& before;
    std::vector<std::string> refonted;
    // The dimension styles whose length factor changed: their dimensions store what they show.
    std::vector<std::string> refactored;

    bool refonted_style(const std::string& name) const {
        for (const auto& s : refonted) {
            if (brivok_doc::tables::same_name(s, name)) return true;
        }
        return false;
    }

    // Whether the aligned text `t` (showing `shown`) was edited in what fits it, against its
    // former self `f` (showing `was_shown`). A baseline scaled with the height, as SCALE does,
    // leaves it as it was.
    bool refit_due(const ent::Text& t, std::string_view shown, const ent::Text* f, std::string_view was_shown) const {
        if (refonted_style(t.style)) return true;
        if (f == nullptr) return false;
        if (f->halign != ent::HAlign::Aligned || !f->alignPt) return true;
        if (shown != was_shown || !brivok_doc::tables::same_name(f->style, t.style) || f->widthFactor != t.widthFactor) {
            return true;
        }
        const double len = baseline_length(t);
        const double was_len = baseline_length(*f);
        if (std::fabs(len - was_len) <= 1e-9 * std::max(len, was_len)) return false;
        if (!(was_len > 0)) return true;
        return !(f->height > 0 && std::fabs(t.height / f->height - len / was_len) <= 1e-9 * (len / was_len));
    }

    // The height the aligned text `t` is now to store, or none when it keeps its own. An
    // annotative text keeps its height at paper size: it changes by the ratio its drawn height
    // changes by.
    std::optional<double> new_height(const ent::Text& t, std::string_view shown, const ent::Text* f,
                                     std::string_view was_shown, bool annotative) const {
        if (t.halign != ent::HAlign::Aligned || !t.alignPt || !refit_due(t, shown, f, was_shown)) return std::nullopt;
        const auto drawn = aligned_height(now, t, shown);
        if (!drawn) return std::nullopt;
        double h = *drawn;
        if (annotative) {
            const ent::Text& old = f != nullptr ? *f : t;
            const auto was_drawn = aligned_height(before, old, f != nullptr ? was_shown : shown);
            if (!was_drawn || !(*was_drawn > 0) || !(old.height > 0)) return std::nullopt;
            h = old.height * *drawn / *was_drawn;
        }
        if (!std::isfinite(h) || !(h > 0) || std::fabs(h - t.height) <= 1e-12 * h) return std::nullopt;
        return h;
    }

    // The entity with its aligned texts refitted, or none when none changes: the heights are
    // found first, so an entity that keeps them is not copied.
    std::optional<ent::EntityKind> refitted(const ent::Entity& e, const ent::Entity* former) const {
        const bool annotative = brivok_doc::anno::is_annotative(e);
        const ent::EntityKind* fk = former != nullptr && former->kind.type() == e.kind.type() ? &former->kind : nullptr;
        if (const auto* t = e.kind.get_if<Type::Text>()) {
            const auto* f = fk != nullptr ? fk->get_if<Type::Text>() : nullptr;
            const auto h = new_height(*t, t->value, f, f != nullptr ? std::string_view(f->value) : std::string_view(), annotative);
            if (!h) return std::nullopt;
            ent::EntityKind kind = e.kind;
            kind.get_if<Type::Text>()->height = *h;
            return kind;
        }
        if (const auto* d = e.kind.get_if<Type::AttDef>()) {
            // A definition shows its tag.
            const auto* f = fk != nullptr ? fk->get_if<Type::AttDef>() : nullptr;
            const auto h = new_height(d->text, d->tag, f != nullptr ? &f->text : nullptr,
                                      f != nullptr ? std::string_view(f->tag) : std::string_view(), annotative);
            if (!h) return std::nullopt;
            ent::EntityKind kind = e.kind;
            kind.get_if<Type::AttDef>()->text.height = *h;
            return kind;
        }
        const auto* ins = e.kind.get_if<Type::Insert>();
        if (ins == nullptr) return std::nullopt;
        const auto* f = fk != nullptr ? fk->get_if<Type::Insert>() : nullptr;
        std::vector<std::optional<double>> heights(ins->attribs.size());
        bool any = false;
        for (std::size_t i = 0; i < ins->attribs.size(); ++i) {
            const ent::Text& a = ins->attribs[i].text;
            const ent::Text* fa = nullptr;
            if (f != nullptr && f->attribs.size() == ins->attribs.size() && f->attribs[i].tag == ins->attribs[i].tag) {
                fa = &f->attribs[i].text;
            }
            heights[i] = new_height(a, a.value, fa, fa != nullptr ? std::string_view(fa->value) : std::string_view(), annotative);
            any |= heights[i].has_value();
        }
        if (!any) return std::nullopt;
        ent::EntityKind kind = e.kind;
        auto& attribs = kind.get_if<Type::Insert>()->attribs;
        for (std::size_t i = 0; i < attribs.size(); ++i)
            if (heights[i]) attribs[i].text.height = *heights[i];
        return kind;
    }

    // What one store's objects are to store anew: those of chunks the command changed (all of
    // them when a style's font changed), each against its former self. The aligned texts and the
    // dimensions among them are found over the cores in one reading of every entity; the texts
    // are few, and refitted in turn.
    void scan(const EntityStore* old, const EntityStore& store, Refreshed& out) const {
        const bool every = !refonted.empty() || !refactored.empty();
        if (old != nullptr && old->same_as(store) && !every) return;
        struct Candidate {
            const ent::Entity* entity;
            const ent::Entity* former;
            brivok_doc::store::EntityPtr keep;  // the former record when looked up by handle
        };
        struct Found {
            std::vector<Candidate> texts;
            std::vector<std::pair<Handle, double>> measures;
        };
        const auto changed = store.changed_chunks(old, every);
        const auto found = changed::by_runs<Found>(changed, [&](std::size_t from, std::size_t to, Found& mine) {
            changed::each_entity(changed, from, to, [&](const ent::Entity& e, const auto& chunk, const auto* was,
                                                        std::size_t j) {
                const bool dimension = e.kind.type() == Type::Dimension;
                if (!dimension && !holds_aligned(e.kind)) return false;
                Candidate k{&e, nullptr, nullptr};
                k.former = old != nullptr ? old->former_entity(was, chunk, j, k.keep) : nullptr;
                if (dimension) {
                    std::optional<double> m;
                    if (k.former != k.entity) m = dim_measure::new_measurement(now, e, k.former);
                    if (!m && !refactored.empty()) m = dim_measure::remeasured(now, before, e, refactored);
                    if (m) mine.measures.emplace_back(e.handle, *m);
                } else if (k.former != k.entity || !refonted.empty()) {
                    mine.texts.push_back(std::move(k));
                }
                return false;
            });
        });
        for (const auto& run : found) {
            for (const Candidate& k : run.texts)
                if (auto kind = refitted(*k.entity, k.former)) out.refits.emplace_back(k.entity->handle, std::move(*kind));
            out.measures.insert(out.measures.end(), run.measures.begin(), run.measures.end());
        }
    }
};

}  // namespace

std::optional<double> aligned_height(const brivok_doc::Drawing& drawing, const ent::Text& text, std::string_view shown) {
    if (text.halign != ent::HAlign::Aligned) return std::nullopt;
    const double len = baseline_length(text);
    if (!std::isfinite(len) || !(len > 0)) return std::nullopt;
    // The advance of the string at height 1, as drawn from its first point.
    ent::Text unit = text;
    unit.height = 1.0;
    unit.halign = ent::HAlign::Left;
    unit.valign = ent::VAlign::Baseline;
    unit.alignPt.reset();
    const double advance = brivok_render::place_text_entity(drawing, unit, shown).advance;
    if (!std::isfinite(advance) || !(advance > 0)) return std::nullopt;
    return len / advance;
}

Refreshed refreshes(const brivok_doc::Drawing& now, const brivok_doc::Drawing& before) {
    FitScan fits{now, before, refonted_styles(now, before), dim_measure::refactored_styles(now, before)};
    Refreshed out;
    fits.scan(&before.model, now.model, out);
    for (const auto& layout : now.layouts) {
        const auto* was = before.layout(layout.name);
        fits.scan(was != nullptr ? &was->entities : nullptr, layout.entities, out);
    }
    return out;
}

}  // namespace brivok_engine::text_fit
