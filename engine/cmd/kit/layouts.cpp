#include "engine/cmd/kit/layouts.hpp"

#include <algorithm>
#include <atomic>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit::layouts {

namespace ascii = brivok_base::ascii;

namespace {

std::atomic<ModelVportsFn> model_vports_fn{nullptr};
std::atomic<TileModelFn> tile_model_fn{nullptr};

// The text with its one "{}" replaced by the count.
std::string with_count(std::string_view text, std::size_t count) {
    std::string out(text);
    if (const auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, std::to_string(count));
    return out;
}

}  // namespace

std::string msg::no_layout(std::string_view name) {
    return fmt::format("no layout `{}`", brivok_base::quote::text(name));
}

std::expected<std::string, EngineError> layout_name(std::string_view id, const brivok_doc::Drawing& drawing,
                                                    std::string_view name) {
    for (const auto& l : drawing.layouts) {
        if (ascii::iequals(l.name, name)) return l.name;
    }
    return std::unexpected(bad(id, msg::no_layout(name)));
}

std::expected<std::vector<std::string>, EngineError> plot_sheets(const Session& session, const Json& layouts,
                                                                 std::string_view id, const SheetTexts& texts) {
    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    const brivok_doc::Drawing& drawing = **current;
    std::vector<std::string> sheets;
    if (layouts.is_string() && ascii::iequals(layouts.get<std::string>(), "all")) {
        if (!drawing.model.empty()) sheets.emplace_back("Model");
        std::vector<const brivok_doc::tables::Layout*> sorted;
        for (const auto& l : drawing.layouts) sorted.push_back(&l);
        std::ranges::stable_sort(sorted, {}, [](const auto* l) { return l->tabOrder; });
        for (const auto* l : sorted) {
            if (sheets.size() > kMaxSheets) break;  // the count alone decides from here on
            sheets.push_back(l->name);
        }
    } else if (layouts.is_array()) {
        for (const auto& name : layouts) {
            if (!name.is_string()) return std::unexpected(bad(id, texts.bad_layouts));
            const std::string text = name.get<std::string>();
            if (ascii::iequals(text, "model")) {
                sheets.emplace_back("Model");
                continue;
            }
            auto stored = layout_name(id, drawing, text);
            if (!stored) return std::unexpected(stored.error());
            sheets.push_back(std::move(*stored));
        }
    } else {
        return std::unexpected(bad(id, texts.bad_layouts));
    }
    if (sheets.empty()) return std::unexpected(bad(id, texts.none));
    if (sheets.size() > kMaxSheets) return std::unexpected(bad(id, with_count(texts.too_many, kMaxSheets)));
    return sheets;
}

std::optional<std::string> current_layout(const Session& session) {
    auto state = session.state();
    if (!state) return std::nullopt;
    if ((*state)->layout) return *(*state)->layout;
    auto drawing = session.doc();
    if (!drawing) return std::nullopt;
    const brivok_doc::tables::Layout* first = nullptr;
    for (const auto& l : (*drawing)->layouts) {
        if (first == nullptr || l.tabOrder < first->tabOrder) first = &l;
    }
    if (first == nullptr) return std::nullopt;
    return first->name;
}

EngineError retry(const EngineError& error) {
    if (error.kind() == EngineError::Kind::BadParams) return EngineError::message(error.detail());
    return error;
}

void set_model_vports(ModelVportsFn machine, TileModelFn run) {
    ModelVportsFn no_machine = nullptr;
    model_vports_fn.compare_exchange_strong(no_machine, machine);
    TileModelFn no_run = nullptr;
    tile_model_fn.compare_exchange_strong(no_run, run);
}

ModelVportsFn model_vports_slot() { return model_vports_fn.load(); }
TileModelFn tile_model_slot() { return tile_model_fn.load(); }

}  // namespace brivok_engine::cmd::kit::layouts
