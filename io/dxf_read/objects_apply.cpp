// Applying the collected objects after the sections: table styles and their references, the
// payload records, multileader styles, groups, and (objects_order.cpp) draw order and dimension
// associations. Each record is named by the dictionary entry of its handle.
#include <cmath>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/table_style.hpp"
#include "dxf/caret.hpp"
#include "dxf/number.hpp"
#include "io/dxf_read/ext.hpp"
#include "io/dxf_read/names.hpp"
#include "io/dxf_read/objects.hpp"
#include "io/dxf_read/objects_ext.hpp"

namespace brivok_io::dxf_read {

using brivok_doc::Drawing;
using brivok_doc::entity::EntityKind;

namespace {

constexpr std::size_t kMaxMembers = 1'000'000;

// The entry name of a record's handle; null when no entry names it or the name is empty.
const std::string* entry_name(const Objects& o, const std::string& handle) {
    const std::string* name = o.dictionary_entries.find(handle);
    return name == nullptr || name->empty() ? nullptr : name;
}

brivok_doc::tables::MLeaderStyle mleader_style(std::string name, Tags tags, const Rx& rx) {
    brivok_doc::tables::MLeaderStyle s;
    s.name = std::move(name);
    const T g(tags);
    std::string buf;
    if (const Tag* t = g.find(342)) {
        auto it = rx.text_styles_by_handle.find(handle_key(text_view(*t, buf)));
        if (it != rx.text_styles_by_handle.end() && !it->second.empty()) s.textStyle = it->second;
    }
    auto at_least_zero = [&](std::int32_t code, double& field) {
        if (const Tag* t = g.find(code); t != nullptr && num(*t) >= 0.0) field = num(*t);
    };
    at_least_zero(44, s.arrowSize);
    at_least_zero(42, s.landingGap);
    at_least_zero(43, s.dogleg);
    if (const Tag* t = g.find(45); t != nullptr && num(*t) > 0.0) s.textHeight = num(*t);
    const Tag* anno = g.find(296);
    s.annotative = anno != nullptr && anno->i64() != 0;
    return s;
}

bool in_a_space(const Drawing& d, Handle h) {
    if (d.model.contains(h)) return true;
    for (const auto& l : d.layouts)
        if (l.entities.contains(h)) return true;
    return false;
}

brivok_doc::tables::Group group(std::string name, Tags tags, const Drawing& d) {
    brivok_doc::tables::Group grp;
    grp.name = std::move(name);
    const T g(tags);
    grp.description = brivok_dxf::caret_decoded(g.s(300).value_or(""));
    const Tag* sel = g.find(71);
    grp.selectable = sel == nullptr || sel->i64() != 0;
    std::string buf;
    for (const Tag& t : tags) {
        if (t.code != 340) continue;
        if (grp.members.size() >= kMaxMembers) break;
        if (auto h = parse_handle(text_view(t, buf)); h && in_a_space(d, *h)) grp.members.push_back(*h);
    }
    return grp;
}

// The text of a payload record, when there is one of at most 64 MiB.
std::optional<std::string> payload(const Objects& o, std::string_view name) {
    std::optional<std::string> text = xrecord_text(o, name);
    if (text && text->size() > kPayloadLimit) return std::nullopt;
    return text;
}

}  // namespace

namespace ext {

void apply_table_styles_and_constraints(Drawing& d, Objects& objects, Rx& rx) {
    if (!objects.dictionary_entries.empty()) {
        NameIndex styles(d.table_styles);
        for (const auto& [handle, tags] : objects.table_styles) {
            const std::string* name = entry_name(objects, handle);
            if (name == nullptr) continue;
            if (auto style = table_style(*name, tags)) styles.replace_or_append(std::move(*style));
        }
        for (const auto& [table, style_handle] : rx.table_style_refs) {
            const std::string* name = entry_name(objects, style_handle);
            if (name == nullptr) continue;
            (void)d.modify_entity(table, [&](brivok_doc::entity::Entity& e) {
                if (auto* t = e.kind.get_if<EntityKind::Type::Table>()) t->style = *name;
            });
        }
    }
    if (auto text = payload(objects, "BRIVOK_CONSTRAINTS")) install_constraints(*text, d);
}

void apply_annotation_to_mleaders(Drawing& d, Objects& objects, Rx& rx) {
    if (auto text = payload(objects, "BRIVOK_ANNOTATION")) install_annotation(*text, d);
    if (auto text = payload(objects, "BRIVOK_LAYERSTATES")) install_layer_states(*text, d);
    if (auto text = payload(objects, "BRIVOK_PLOTSTYLES")) install_plot_styles(*text, d);
    if (auto text = payload(objects, "BRIVOK_VARIABLES")) install_variables(*text, d);
    if (!objects.dictionary_entries.empty()) {
        NameIndex styles(d.mleader_styles);
        for (const auto& [handle, tags] : objects.mleader_styles) {
            const std::string* name = entry_name(objects, handle);
            if (name != nullptr) styles.replace_or_append(mleader_style(*name, tags, rx));
        }
    }
    apply_mleaders(d, rx.pending_mleaders, objects.dictionary_entries);
}

void apply_groups_and_associations(Drawing& d, Objects& objects, Rx& /*rx*/) {
    if (!objects.dictionary_entries.empty()) {
        NameIndex groups(d.groups);
        for (const auto& [handle, tags] : objects.groups) {
            const std::string* name = entry_name(objects, handle);
            if (name != nullptr) groups.replace_or_append(group(*name, tags, d));
        }
    }
    apply_dimassoc(d, objects);
}

void apply_sort_tables(Drawing& d, const Objects& objects, const Rx& rx, const Placement& placement) {
    apply_sortents(d, objects, rx, placement);
}

}  // namespace ext

}  // namespace brivok_io::dxf_read
