#include "doc/array_params.hpp"

#include <cmath>
#include <limits>

#include "base/json_sink.hpp"
#include "base/unicode.hpp"
#include "doc/entity/entity.hpp"
#include "doc/internal/array_items.hpp"
#include "doc/internal/json_write.hpp"
#include "doc/store.hpp"
#include "doc/tables/name.hpp"

namespace brivok_doc {

namespace {

using internal::Counts;
using internal::counts_of;
using internal::for_each_item;
using internal::ReplacedIndex;

bool finite_all(std::initializer_list<double> values) {
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

}  // namespace

std::uint64_t ArrayParams::item_count() const {
    const Counts c = counts_of(kind);
    const std::uint64_t per_level = std::uint64_t{c.cols} * c.rows;  // fits: both below 2^32
    std::uint64_t n;
    if (__builtin_mul_overflow(per_level, std::uint64_t{levels}, &n)) return std::numeric_limits<std::uint64_t>::max();
    return n;
}

bool ArrayParams::is_valid() const {
    const Counts c = counts_of(kind);
    if (c.cols < 1 || c.rows < 1 || levels < 1 || item_count() > kMaxItems) return false;
    if (brivok_base::unicode::trim(source).empty()) return false;
    if (const auto* r = std::get_if<RectArray>(&kind)) {
        if (!finite_all({r->colSpacing, r->rowSpacing, r->axisAngle, r->rowElevation})) return false;
    } else {
        const auto& p = std::get<PolarArray>(kind);
        if (!finite_all({p.center.x, p.center.y, p.fill, p.rowSpacing, p.rowElevation})) return false;
    }
    return std::isfinite(levelSpacing) && replaced.size() <= kMaxItems;
}

bool ArrayParams::fits_a_file() const {
    const std::string text = brivok_base::json::to_text(*this);
    std::size_t weight = 0;
    for (const char c : text) {
        weight += c == '\\' ? 6 : static_cast<unsigned char>(c) < 0x80 ? 1 : 7;
        if (weight > kMaxFileWeight) return false;
    }
    return true;
}

std::optional<std::vector<ArrayItem>> ArrayParams::items() const {
    if (!is_valid()) return std::nullopt;
    std::vector<ArrayItem> out;
    out.reserve(static_cast<std::size_t>(item_count()));
    for_each_item(*this, [&](const ArrayItem& it) {
        out.push_back(it);
        return true;
    });
    return out;
}

const std::string& ArrayParams::block_for(std::uint32_t i, std::uint32_t j, std::uint32_t level) const {
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
        if (it->i == i && it->j == j && it->level == level) return it->block;
    }
    return source;
}

std::optional<ArrayItem> ArrayParams::item(std::uint32_t i, std::uint32_t j, std::uint32_t level) const {
    if (!is_valid()) return std::nullopt;
    const internal::ItemLayout layout(*this);
    if (i >= layout.counts().cols || j >= layout.counts().rows || level >= levels) return std::nullopt;
    return layout.make(i, j, level);
}

void ArrayParams::visit_items(brivok_base::FunctionRef<bool(const ArrayItem&, const std::string&)> f) const {
    if (!is_valid()) return;
    const ReplacedIndex index(replaced);
    for_each_item(*this, [&](const ArrayItem& item) {
        const auto r = index.find(item.i, item.j, item.level);
        return f(item, r ? replaced[*r].block : source);
    });
}

void ArrayParams::each_block(brivok_base::FunctionRef<void(const std::string&)> f) const {
    f(source);
    for (const auto& r : replaced) f(r.block);
}

bool ArrayParams::sync_names(const store::EntityStore& block_entities) {
    const std::uint64_t n = item_count();
    if (block_entities.len() != n || !is_valid()) return false;
    // Names are gathered on a copy and taken over only when the whole block agrees.
    std::vector<ReplacedItem> names = replaced;
    const ReplacedIndex index(replaced);
    const std::string* first_source = nullptr;
    auto entity = block_entities.begin();
    bool ok = true;
    for_each_item(*this, [&](const ArrayItem& item) {
        const auto* ref = (*entity)->kind.as<entity::Insert>();
        ++entity;
        if (ref == nullptr) {
            ok = false;
        } else if (const auto r = index.find(item.i, item.j, item.level)) {
            names[*r].block = ref->block;
        } else if (first_source == nullptr) {
            first_source = &ref->block;
        } else if (!tables::same_name(*first_source, ref->block)) {
            ok = false;
        }
        return ok;
    });
    if (!ok) return false;
    replaced = std::move(names);
    if (first_source != nullptr) source = *first_source;
    return true;
}

void serialize(brivok_base::json::Sink& s, const ArrayKind& k) {
    s.begin_object();
    if (const auto* r = std::get_if<RectArray>(&k)) {
        s.member("type", "rect");
        s.member_uint("cols", r->cols);
        s.member_uint("rows", r->rows);
        s.member("colSpacing", r->colSpacing);
        s.member("rowSpacing", r->rowSpacing);
        s.member("axisAngle", r->axisAngle);
        s.member("rowElevation", r->rowElevation);
    } else {
        const auto& p = std::get<PolarArray>(k);
        s.member("type", "polar");
        internal::write_member(s, "center", p.center);
        s.member_uint("items", p.items);
        s.member("fill", p.fill);
        s.member("rotate", p.rotate);
        s.member_uint("rows", p.rows);
        s.member("rowSpacing", p.rowSpacing);
        s.member("rowElevation", p.rowElevation);
    }
    s.end_object();
}

void serialize(brivok_base::json::Sink& s, const ReplacedItem& r) {
    s.begin_object();
    s.member_uint("i", r.i);
    s.member_uint("j", r.j);
    s.member_uint("level", r.level);
    s.member("block", r.block);
    s.end_object();
}

void serialize(brivok_base::json::Sink& s, const ArrayParams& p) {
    s.begin_object();
    s.member("source", p.source);
    internal::write_member(s, "kind", p.kind);
    s.member_uint("levels", p.levels);
    s.member("levelSpacing", p.levelSpacing);
    if (!p.replaced.empty()) {
        s.key("replaced");
        internal::write_list(s, p.replaced);
    }
    s.end_object();
}

}  // namespace brivok_doc
