#include "doc/extents_context.hpp"

#include "doc/drawing.hpp"

namespace brivok_doc::extents {

namespace {

std::optional<header::HVal> var(const Drawing& d, std::string_view name) {
    if (const auto* v = d.header.get(name)) return *v;
    return std::nullopt;
}

bool same_var(const std::optional<header::HVal>& kept, const Drawing& d, std::string_view name) {
    const auto* v = d.header.get(name);
    if (v == nullptr) return !kept;
    return kept && *kept == *v;
}

}  // namespace

Context Context::of(const Drawing& d) {
    Context c;
    c.dimscale_ = var(d, "DIMSCALE");
    c.cannoscale_ = var(d, "CANNOSCALE");
    c.annoallvisible_ = var(d, "ANNOALLVISIBLE");
    c.hpannotative_ = var(d, "HPANNOTATIVE");
    c.attmode_ = var(d, "ATTMODE");
    c.scales_ = d.anno_scales;
    c.blocks_.assign(d.blocks.begin(), d.blocks.end());
    c.dim_styles_ = d.dim_styles;
    c.text_styles_ = d.text_styles;
    c.layers_.reserve(d.layers.size());
    for (const auto& l : d.layers) c.layers_.emplace_back(l.name, l.on, l.frozen);
    return c;
}

bool Context::same_scales(const Drawing& d) const {
    return same_var(dimscale_, d, "DIMSCALE") && same_var(cannoscale_, d, "CANNOSCALE") &&
           same_var(annoallvisible_, d, "ANNOALLVISIBLE") && same_var(hpannotative_, d, "HPANNOTATIVE") &&
           same_var(attmode_, d, "ATTMODE") &&
           scales_ == d.anno_scales;
}

std::int64_t Context::attmode() const {
    return attmode_ ? attmode_->as_i64().value_or(1) : 1;
}

bool Context::same_tables(const Drawing& d) const {
    if (blocks_.size() != d.blocks.size() || dim_styles_ != d.dim_styles || text_styles_ != d.text_styles ||
        layers_.size() != d.layers.size()) {
        return false;
    }
    auto it = d.blocks.begin();
    for (const auto& [name, block] : blocks_) {
        if (it->second != block || it->first != name) return false;
        ++it;
    }
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const auto& l = d.layers[i];
        if (std::get<0>(layers_[i]) != l.name || std::get<1>(layers_[i]) != l.on || std::get<2>(layers_[i]) != l.frozen) {
            return false;
        }
    }
    return true;
}

void KeptBoxes::bind(const Drawing& d) {
    if (context_ && context_->same_scales(d) && context_->same_tables(d)) return;
    context_ = Context::of(d);
    cache_ = BlockCache();
}

brivok_geom::Bounds2 KeptBoxes::entity_bounds(const Drawing& d, const entity::Entity& e) {
    return entity_bounds_in(d, e, cache_, context_ ? context_->attmode() : d.header.i64("ATTMODE", 1));
}

}  // namespace brivok_doc::extents
