#include "io/dxf_xref/saved_view.hpp"

#include <algorithm>
#include <memory>

#include "doc/drawing.hpp"

namespace brivok_io::dxf_xref {

using brivok_doc::Drawing;

namespace {

template <class R>
bool any_dependent(const std::vector<R>& records) {
    return std::any_of(records.begin(), records.end(), [](const R& r) { return dependent(r.name); });
}

template <class R>
void drop_dependent(std::vector<R>& records) {
    std::erase_if(records, [](const R& r) { return dependent(r.name); });
}

}  // namespace

bool dependent(std::string_view name) { return name.find('|') != std::string_view::npos; }

std::optional<Drawing> saved_view(const Drawing& d) {
    const bool blocks = std::any_of(d.blocks.begin(), d.blocks.end(), [](const auto& entry) {
        return dependent(entry.first) || (entry.second && entry.second->xrefPath.has_value());
    });
    if (!blocks && !any_dependent(d.layers) && !any_dependent(d.linetypes) && !any_dependent(d.text_styles) &&
        !any_dependent(d.dim_styles) && !any_dependent(d.mleader_styles) && !any_dependent(d.table_styles))
        return std::nullopt;

    Drawing view = d;
    std::erase_if(view.blocks, [](const auto& entry) { return dependent(entry.first); });
    for (auto& [name, block] : view.blocks) {
        if (!block || !block->xrefPath || block->entities.empty()) continue;
        auto emptied = std::make_shared<brivok_doc::tables::Block>(*block);
        emptied->entities = brivok_doc::store::EntityStore();
        block = std::move(emptied);
    }
    drop_dependent(view.layers);
    drop_dependent(view.linetypes);
    drop_dependent(view.text_styles);
    drop_dependent(view.dim_styles);
    drop_dependent(view.mleader_styles);
    drop_dependent(view.table_styles);
    return view;
}

}  // namespace brivok_io::dxf_xref
