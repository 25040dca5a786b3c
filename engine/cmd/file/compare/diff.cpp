// Object lists, pairing, change boxes and regions.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "engine/cmd/file/compare/diff.hpp"

namespace brivok_engine::cmd::file::compare {

std::vector<Obj> objects(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space, Cut& cut) {
    std::vector<Obj> out;
    const brivok_doc::store::EntityStore* store = drawing.space(space);
    if (store == nullptr) return out;
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(store->len(), kMaxObjects)));
    Signer signer(drawing);
    for (const auto& e : *store) {
        if (out.size() >= kMaxObjects) {
            cut.objects = true;
            break;
        }
        const std::uint64_t geom = signer.geometry(e->kind, 0);
        out.push_back(Obj{e, geom, properties(*e)});
    }
    if (signer.budget_spent()) cut.blocks = true;
    return out;
}

namespace {

struct PairHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& k) const {
        // The signatures are already well-mixed hashes.
        return static_cast<std::size_t>(k.first ^ (k.second * 0x9E3779B97F4A7C15ULL));
    }
};

}  // namespace

Outcome diff(std::span<const Obj> a, std::span<const Obj> b) {
    Outcome out;
    std::vector<bool> taken_a(a.size(), false);
    std::vector<bool> taken_b(b.size(), false);

    std::unordered_map<Handle, std::uint32_t> by_handle;
    by_handle.reserve(b.size());
    for (std::size_t j = 0; j < b.size(); ++j) by_handle.insert_or_assign(b[j].entity->handle, static_cast<std::uint32_t>(j));
    auto index_of = [&](Handle h) -> std::optional<std::size_t> {
        auto it = by_handle.find(h);
        if (it == by_handle.end()) return std::nullopt;
        return it->second;
    };

    // Same handle, same content.
    std::size_t free_a = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto j = index_of(a[i].entity->handle);
        if (j && !taken_b[*j] && b[*j].geom == a[i].geom && b[*j].props == a[i].props) {
            taken_a[i] = true;
            taken_b[*j] = true;
            ++out.common;
        } else {
            ++free_a;
        }
    }

    // Same content under another handle: equal objects matched first to first in list order.
    const std::size_t free_b = b.size() - static_cast<std::size_t>(out.common);
    if (free_a > 0 && free_b > 0) {
        std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::vector<std::uint32_t>, PairHash> by_content;
        by_content.reserve(free_b);
        for (std::size_t j = b.size(); j-- > 0;) {
            if (!taken_b[j]) by_content[{b[j].geom, b[j].props}].push_back(static_cast<std::uint32_t>(j));
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (taken_a[i]) continue;
            auto it = by_content.find({a[i].geom, a[i].props});
            if (it == by_content.end() || it->second.empty()) continue;
            const std::size_t j = it->second.back();
            it->second.pop_back();
            taken_a[i] = true;
            taken_b[j] = true;
            ++out.common;
        }
    }

    // Same handle and kind, other content.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (taken_a[i]) continue;
        auto j = index_of(a[i].entity->handle);
        if (!j || taken_b[*j] || b[*j].entity->kind.type() != a[i].entity->kind.type()) continue;
        out.changed.push_back(Changed{a[i].entity->handle, b[*j].entity->handle, a[i].geom != b[*j].geom,
                                      a[i].props != b[*j].props});
        taken_a[i] = true;
        taken_b[*j] = true;
    }

    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!taken_a[i]) out.added.push_back(a[i].entity->handle);
    }
    for (std::size_t j = 0; j < b.size(); ++j) {
        if (!taken_b[j]) out.removed.push_back(b[j].entity->handle);
    }
    return out;
}

std::vector<Bounds2> change_boxes(const brivok_doc::Drawing& here, const brivok_doc::Drawing& there,
                                  const Outcome& outcome) {
    std::vector<Bounds2> out;
    // One measurer per drawing, made on first use, so that each block is measured once however
    // many of its references changed.
    std::unique_ptr<brivok_doc::extents::Measurer> measure_here;
    std::unique_ptr<brivok_doc::extents::Measurer> measure_there;
    auto add = [&](const brivok_doc::Drawing& d, std::unique_ptr<brivok_doc::extents::Measurer>& m, Handle h) {
        auto e = d.entity(h);
        if (!e) return;
        if (!m) m = std::make_unique<brivok_doc::extents::Measurer>(d);
        const Bounds2 b = m->entity_bounds(*e);
        if (b.is_empty() || !std::isfinite(b.min.x) || !std::isfinite(b.min.y) || !std::isfinite(b.max.x) ||
            !std::isfinite(b.max.y)) {
            return;
        }
        out.push_back(b);
    };
    for (Handle h : outcome.added) add(here, measure_here, h);
    for (Handle h : outcome.removed) add(there, measure_there, h);
    for (const Changed& c : outcome.changed) {
        add(here, measure_here, c.here);
        add(there, measure_there, c.there);
    }
    return out;
}

namespace {

// The centre of a box per axis, without overflow where the ends have different signs.
double middle(double lo, double hi) {
    if ((lo < 0) != (hi < 0)) return hi * 0.5 + lo * 0.5;
    return lo + (hi - lo) * 0.5;
}

// The grid cell of a coordinate: a negative or undefined value counts as 0, above 31 as 31.
int cell(double offset, double extent) {
    const double v = std::floor(offset / extent * kGrid);
    if (!(v >= 0)) return 0;
    if (v > kGrid - 1) return kGrid - 1;
    return static_cast<int>(v);
}

}  // namespace

std::vector<Bounds2> regions(std::span<const Bounds2> boxes) {
    std::vector<Bounds2> out;
    if (boxes.empty()) return out;
    Bounds2 all = boxes.front();
    for (const Bounds2& b : boxes.subspan(1)) all = all.union_with(b);
    const double w = std::max(all.max.x - all.min.x, kMinExtent);
    const double h = std::max(all.max.y - all.min.y, kMinExtent);

    std::array<Bounds2, kGrid * kGrid> cells{};
    std::array<bool, kGrid * kGrid> used{};
    for (const Bounds2& b : boxes) {
        const int col = cell(middle(b.min.x, b.max.x) - all.min.x, w);
        const int row = cell(middle(b.min.y, b.max.y) - all.min.y, h);
        const std::size_t k = static_cast<std::size_t>(row * kGrid + col);
        cells[k] = used[k] ? cells[k].union_with(b) : b;
        used[k] = true;
    }
    for (int row = kGrid - 1; row >= 0; --row) {
        for (int col = 0; col < kGrid; ++col) {
            const std::size_t k = static_cast<std::size_t>(row * kGrid + col);
            if (used[k]) out.push_back(cells[k]);
        }
    }
    return out;
}

}  // namespace brivok_engine::cmd::file::compare
