// The blocks module's start-up, kept with the external references it loads: the external
// references of a drawing load when it is opened, and their relative paths follow a save to
// another folder, their dependent names a rename.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "doc/drawing.hpp"
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/xref/xref.hpp"
#include "engine/hooks.hpp"

namespace brivok_engine::cmd::blocks {

namespace {

hooks::DrawingPtr rebase_xrefs(const brivok_doc::Drawing& drawing, const std::optional<std::string>& from_path,
                               std::string_view to_path) {
    auto r = xref::load::rebased(drawing, from_path, to_path);
    if (!r) return nullptr;
    return std::make_shared<const brivok_doc::Drawing>(std::move(*r));
}

std::vector<std::string> load_xrefs(brivok_doc::Drawing& drawing, const std::vector<std::string>& names,
                                    const std::optional<std::string>& host_path) {
    std::vector<std::string> loaded;
    for (const std::string& name : names) {
        const auto block = drawing.block(name);
        if (block && xref::is_xref(*block) && block->xrefStatus != xref::Unloaded) loaded.push_back(name);
    }
    std::vector<std::string> out;
    for (const auto& outcome : xref::load::load_each(drawing, loaded, host_path)) {
        for (std::string& line : outcome.lines()) out.push_back(std::move(line));
    }
    return out;
}

}  // namespace

void install() {
    hooks::set_after_open(&xref::after_open);
    hooks::set_load_xrefs(&load_xrefs);
    hooks::set_rebase(&rebase_xrefs);
    hooks::set_xref_renamed(&xref::bind::follow_rename);
    hooks::set_bind_dependents(&xref::bind::bind_names);
}

}  // namespace brivok_engine::cmd::blocks
