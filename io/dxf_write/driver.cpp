// The order of a whole write: planning, the sections, the closing steps. The handle values of the
// file follow from this order, since every handle that is not an entity's own is drawn in it.
#include <algorithm>
#include <bit>
#include <memory>

#include "dxf/tag_writer.hpp"
#include "io/dxf_write/plan.hpp"
#include "io/dxf_write/tags.hpp"

namespace brivok_io::dxf_write {

using brivok_doc::entity::EntityKind;
using brivok_doc::tables::Layout;

namespace {

constexpr std::uint64_t kWriterGap = 0x1000;  // writer handles start this far above the drawing's

std::uint64_t first_handle(const Drawing& d) {
    if (d.next_handle.exhausted()) return W::kLastHandle;
    std::uint64_t n = std::max<std::uint64_t>(d.next_handle.next(), 256);
    return n > W::kLastHandle - kWriterGap ? W::kLastHandle : n + kWriterGap;
}

std::optional<std::uint64_t> parse_hex(std::string_view s) {
    if (s.empty() || s.size() > 16) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else return std::nullopt;
        v = v << 4 | d;
    }
    return v;
}

// The first handle that two records of the list carry (groups 5 and 105; the $HANDSEED value is
// not a record's). An open-addressing set: a million entities are checked in a few milliseconds.
std::optional<std::string> first_duplicate(const TagList& tags, std::size_t seed_pos) {
    std::size_t n = 0;
    for (const Tag& t : tags) n += (t.code == 5 || t.code == 105) ? 1 : 0;
    std::size_t cap = std::bit_ceil(std::max<std::size_t>(16, n * 2));
    const int shift = 64 - std::countr_zero(cap);
    std::vector<std::uint64_t> slots(cap, 0);  // value + 1; 0 is free
    bool seen_last = false;  // the last value of the range, whose value + 1 would be 0
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        if ((t.code != 5 && t.code != 105) || i == seed_pos) continue;
        auto v = parse_hex(t.value.is_text() ? t.text() : std::string_view());
        // A handle that is no hexadecimal number cannot collide with the ones made here.
        if (!v) continue;
        if (*v == W::kLastHandle) {
            if (seen_last) return hex(*v);
            seen_last = true;
            continue;
        }
        std::uint64_t key = *v + 1;
        std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
        while (slots[at] != 0) {
            if (slots[at] == key) return hex(*v);
            at = (at + 1) & (cap - 1);
        }
        slots[at] = key;
    }
    return std::nullopt;
}

std::size_t estimated_tags(const Plan& plan) { return 4096 + plan.all_entities.size() * 16; }

}  // namespace

std::expected<TagList, IoError> tags(const Drawing& given, brivok_dxf::Version version) {
    W w(first_handle(given));

    std::vector<const Layout*> sorted;
    sorted.reserve(given.layouts.size());
    for (const Layout& l : given.layouts) sorted.push_back(&l);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Layout* a, const Layout* b) { return a->tabOrder < b->tabOrder; });

    Plan plan;
    plan.model_record = w.h();

    std::optional<Drawing> view = saved_view(given);
    const Drawing& d = view ? *view : given;
    if (view) {
        // The copy holds the same layouts in the same order: point at its own.
        for (const Layout*& l : sorted) l = &d.layouts[static_cast<std::size_t>(l - given.layouts.data())];
    }

    for (std::size_t i = 0; i < sorted.size(); ++i) {
        LayoutEntry e;
        e.record_name = i == 0 ? "*Paper_Space" : "*Paper_Space" + std::to_string(i - 1);
        e.record_handle = w.h();
        e.layout = sorted[i];
        plan.layouts.push_back(std::move(e));
    }

    DimBlockPlan dims = dim_block_plan(d);
    for (const auto& [name, block] : d.blocks) {
        if (dims.dropped.contains(upper(name))) continue;
        plan.user_blocks.push_back(UserBlock{name, w.h(), block.get()});
    }

    Ctx ctx;
    for (std::size_t k = 0; k < d.layouts.size(); ++k) {
        std::optional<std::uint64_t> first;
        bool main_view = false;
        for (const auto& ep : d.layouts[k].entities) {
            const auto* vp = ep->kind.get_if<EntityKind::Type::Viewport>();
            if (vp == nullptr) continue;
            if (vp->id == 1) {
                main_view = true;
                break;
            }
            if (!first) first = ep->handle.value();
        }
        if (!main_view && first) ctx.paper_views[*first] = k;
    }
    for (const UserBlock& b : plan.user_blocks) ctx.block_record_handles.emplace(upper(b.name), b.record_handle);

    plan_dim_blocks(d, dims, w, ctx, plan);

    std::size_t count = d.model.len();
    for (const Layout& l : d.layouts) count += l.entities.len();
    for (const auto& [name, block] : d.blocks) count += block->entities.len();
    plan.all_entities.reserve(count);
    for (const auto& ep : d.model) plan.all_entities.push_back(ep.get());
    for (const Layout& l : d.layouts) {
        for (const auto& ep : l.entities) plan.all_entities.push_back(ep.get());
    }
    for (const auto& [name, block] : d.blocks) {
        for (const auto& ep : block->entities) plan.all_entities.push_back(ep.get());
    }

    plan_objects(d, w, ctx, plan);
    plan.extents = model_extents(d);

    w.tags.reserve(estimated_tags(plan));
    std::size_t seed_pos = header_section(w, d, version, plan);
    classes_section(w, ctx, plan);
    vport_table(w, d, plan);
    ltype_layer_style_tables(w, d, ctx, plan);
    view_ucs_appid_dimstyle_tables(w, d, ctx);
    block_record_table(w, plan);
    blocks_section(w, d, ctx, plan);
    entities_section(w, d, ctx, plan);
    objects_section(w, d, ctx, plan);
    w.s(0, "EOF");

    if (seed_pos < w.tags.size()) w.tags[seed_pos] = Tag::text(5, hex(w.next_handle));
    round_trip_finish(w, d);
    mark_xrefs(w.tags, d);

    if (auto dup = first_duplicate(w.tags, seed_pos)) return std::unexpected(IoError::duplicate_handle(*dup));
    return std::move(w.tags);
}

std::expected<std::string, IoError> write(const Drawing& drawing) {
    auto list = tags(drawing, brivok_dxf::Version::AC1015);
    if (!list) return std::unexpected(list.error());
    return brivok_dxf::write_ascii_as(*list, false);
}

}  // namespace brivok_io::dxf_write
