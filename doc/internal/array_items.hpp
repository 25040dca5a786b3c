// Item generation shared by the array parameter operations: item counts, the items in order,
// and the index of replaced entries by item.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <vector>

#include "doc/array_params.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::internal {

struct Counts {
    std::uint32_t cols;  // columns, or items per ring
    std::uint32_t rows;
};

inline Counts counts_of(const ArrayKind& k) {
    if (const auto* r = std::get_if<RectArray>(&k)) return {r->cols, r->rows};
    const auto& p = std::get<PolarArray>(k);
    return {p.items, p.rows};
}

// The items' indices to the replaced entry that decides them (the last one given), built once so
// that matching a whole array costs one lookup per item.
class ReplacedIndex {
public:
    explicit ReplacedIndex(const std::vector<ReplacedItem>& replaced) {
        map_.reserve(replaced.size());
        for (std::size_t n = 0; n < replaced.size(); ++n) {
            map_[key(replaced[n].i, replaced[n].j, replaced[n].level)] = n;
        }
    }
    // The position of the entry in the replaced list.
    std::optional<std::size_t> find(std::uint32_t i, std::uint32_t j, std::uint32_t level) const {
        if (map_.empty()) return std::nullopt;
        const auto it = map_.find(key(i, j, level));
        if (it == map_.end()) return std::nullopt;
        return it->second;
    }

private:
    struct Key {
        std::uint64_t ij;
        std::uint32_t level;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Hash {
        std::size_t operator()(const Key& k) const noexcept {
            return std::hash<std::uint64_t>{}(k.ij * 0x9E3779B97F4A7C15ull ^ k.level);
        }
    };
    static Key key(std::uint32_t i, std::uint32_t j, std::uint32_t level) {
        return {(std::uint64_t{i} << 32) | j, level};
    }
    std::unordered_map<Key, std::size_t, Hash> map_;
};

// The placement of items from a record's numbers, worked out once per record so that each item
// costs a few multiplications.
class ItemLayout {
public:
    explicit ItemLayout(const ArrayParams& p) : p_(p), counts_(counts_of(p.kind)) {
        if (const auto* r = std::get_if<RectArray>(&p.kind)) {
            rect_ = r;
            const brivok_geom::Vec2 axis = brivok_geom::Vec2::from_angle(r->axisAngle);
            cs_ = axis.x;
            sn_ = axis.y;
            return;
        }
        polar_ = &std::get<PolarArray>(p.kind);
        const double fill = polar_->fill * std::numbers::pi / 180.0;
        if (std::fabs(std::fabs(fill) - 2.0 * std::numbers::pi) <= 1e-9) {
            step_ = fill / polar_->items;  // a full circle: the last item does not repeat the first
        } else if (polar_->items > 1) {
            step_ = fill / (polar_->items - 1);
        } else {
            step_ = fill;
        }
        to_origin_ = -polar_->center;
        const double dist = to_origin_.len();
        dir_ = dist <= 1e-9 ? brivok_geom::Vec2{1.0, 0.0} : to_origin_ / dist;
    }

    const Counts& counts() const { return counts_; }

    // Item i (column or ring position) of row j on a level; the indices must lie within the counts.
    ArrayItem make(std::uint32_t i, std::uint32_t j, std::uint32_t level) const {
        ArrayItem item;
        item.i = i;
        item.j = j;
        item.level = level;
        if (rect_ != nullptr) {
            const double u = i * rect_->colSpacing, v = j * rect_->rowSpacing;
            item.position = {u * cs_ - v * sn_, u * sn_ + v * cs_};
            item.elevation = j * rect_->rowElevation + level * p_.levelSpacing;
            item.rotation = 0.0;
            return item;
        }
        const brivok_geom::Vec2 w = to_origin_ + dir_ * (j * polar_->rowSpacing);
        const double a = i * step_;
        const brivok_geom::Vec2 turn = brivok_geom::Vec2::from_angle(a);  // quarter turns exact
        const double cs = turn.x, sn = turn.y;
        item.position = polar_->center + brivok_geom::Vec2{w.x * cs - w.y * sn, w.x * sn + w.y * cs};
        item.elevation = j * polar_->rowElevation + level * p_.levelSpacing;
        // On the exact turn where the steps add up to a multiple of 30° or 45°: i × step rounds,
        // and a file would show 150° as 149.99999999999997.
        item.rotation = polar_->rotate ? brivok_geom::exact_turn(brivok_geom::norm_angle(a)) : 0.0;
        return item;
    }

private:
    const ArrayParams& p_;
    Counts counts_;
    const RectArray* rect_ = nullptr;
    const PolarArray* polar_ = nullptr;
    double cs_ = 1.0, sn_ = 0.0, step_ = 0.0;
    brivok_geom::Vec2 to_origin_, dir_;
};

// Calls f(const ArrayItem&) for every item of a valid record, in item order, while it answers true.
template <class F>
void for_each_item(const ArrayParams& p, F&& f) {
    const ItemLayout layout(p);
    const Counts c = layout.counts();
    for (std::uint32_t level = 0; level < p.levels; ++level) {
        for (std::uint32_t j = 0; j < c.rows; ++j) {
            for (std::uint32_t i = 0; i < c.cols; ++i) {
                if (!f(layout.make(i, j, level))) return;
            }
        }
    }
}

}  // namespace brivok_doc::internal
