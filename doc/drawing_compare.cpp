// Content equality of two drawings, for telling a command that changed nothing from one that did.
#include "doc/constraint.hpp"
#include "doc/drawing.hpp"
#include "doc/foreign.hpp"
#include "doc/plot_style.hpp"

namespace brivok_doc {

namespace {

// Records held shared: the same pointer is equal without a look inside.
template <class T>
bool same_shared(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

template <class T>
bool same_records(const SharedRecords<T>& a, const SharedRecords<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same_shared(a[i], b[i])) return false;
    }
    return true;
}

bool same_block(const tables::Block& a, const tables::Block& b) {
    return a.name == b.name && a.description == b.description && a.xrefPath == b.xrefPath && a.array == b.array &&
           a.base == b.base && a.annotative == b.annotative && a.overlay == b.overlay && a.anonymous == b.anonymous &&
           a.explodable == b.explodable && a.xrefStatus == b.xrefStatus && a.units == b.units &&
           a.uniformScale == b.uniformScale &&
           a.entities.same_entities(b.entities);
}

bool same_blocks(const Drawing& a, const Drawing& b) {
    if (a.blocks.size() != b.blocks.size()) return false;
    for (auto x = a.blocks.begin(), y = b.blocks.begin(); x != a.blocks.end(); ++x, ++y) {
        if (x->first != y->first) return false;
        if (x->second == y->second) continue;
        if (!x->second || !y->second || !same_block(*x->second, *y->second)) return false;
    }
    return true;
}

bool same_layouts(const Drawing& a, const Drawing& b) {
    if (a.layouts.size() != b.layouts.size()) return false;
    for (std::size_t i = 0; i < a.layouts.size(); ++i) {
        const tables::Layout& x = a.layouts[i];
        const tables::Layout& y = b.layouts[i];
        if (x.name != y.name || x.tabOrder != y.tabOrder || !(x.pageSetup == y.pageSetup) ||
            x.limits != y.limits || x.paperView != y.paperView || !x.entities.same_entities(y.entities)) {
            return false;
        }
    }
    return true;
}

// The header variables, the one named `ignored` (normalised; none when empty) left out.
bool same_header(const header::Header& a, const header::Header& b, std::string_view ignored) {
    if (ignored.empty()) return a == b;
    auto x = a.vars.begin();
    auto y = b.vars.begin();
    for (;;) {
        while (x != a.vars.end() && x->first == ignored) ++x;
        while (y != b.vars.end() && y->first == ignored) ++y;
        if (x == a.vars.end() || y == b.vars.end()) return x == a.vars.end() && y == b.vars.end();
        if (x->first != y->first || !(x->second == y->second)) return false;
        ++x;
        ++y;
    }
}

// Every member but the handle counter (and the header variable `ignored`).
bool same_apart_from_counter(const Drawing& a, const Drawing& b, std::string_view ignored = {}) {
    return a.model.same_entities(b.model) && same_layouts(a, b) && same_header(a.header, b.header, ignored) &&
           same_blocks(a, b) &&
           a.layers == b.layers && a.groups == b.groups && a.hidden_objects == b.hidden_objects &&
           a.last_dimension == b.last_dimension &&
           a.linetypes == b.linetypes && a.text_styles == b.text_styles && a.dim_styles == b.dim_styles &&
           a.mleader_styles == b.mleader_styles && a.table_styles == b.table_styles &&
           a.mline_styles == b.mline_styles && a.views == b.views &&
           a.vport_configs == b.vport_configs && a.ucss == b.ucss && a.layer_states == b.layer_states &&
           same_records(a.plot_style_tables, b.plot_style_tables) && same_records(a.constraints, b.constraints) &&
           same_shared(a.parametric, b.parametric) && a.anno_scales == b.anno_scales &&
           same_shared(a.foreign, b.foreign);
}

bool below_counter(const store::EntityStore& store, std::uint64_t next) {
    for (const auto& e : store) {
        if (e->handle.value() >= next) return false;
    }
    return true;
}

}  // namespace

bool same_content(const Drawing& a, const Drawing& b) {
    if (&a == &b) return true;
    return a.next_handle == b.next_handle && same_apart_from_counter(a, b);
}

bool same_but_header_var(const Drawing& a, const Drawing& b, std::string_view name) {
    if (&a == &b) return true;
    return a.next_handle == b.next_handle && same_apart_from_counter(a, b, header::Header::normalize(name));
}

bool same_but_spent_handles(const Drawing& before, const Drawing& after) {
    if (&before == &after || before.next_handle.exhausted()) return false;
    const std::uint64_t next = before.next_handle.next();
    if (!after.next_handle.exhausted() && after.next_handle.next() <= next) return false;
    if (!same_apart_from_counter(before, after)) return false;
    // A counter that a repair moved past handles in use must stay moved.
    if (!below_counter(before.model, next)) return false;
    for (const auto& layout : before.layouts) {
        if (!below_counter(layout.entities, next)) return false;
    }
    for (const auto& [name, block] : before.blocks) {
        if (block && !below_counter(block->entities, next)) return false;
    }
    return true;
}

}  // namespace brivok_doc
