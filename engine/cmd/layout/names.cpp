// What the layout and viewport commands share: layout names, the layout a command acts on,
// scales, the usable viewports of the current layout, and the slot of the Model tab's tiled
// viewports.
#include <atomic>
#include <cmath>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layout {

namespace ascii = brivok_base::ascii;
namespace unicode = brivok_base::unicode;
namespace utf8 = brivok_base::utf8;
using brivok_doc::entity::EntityKind;

namespace {

constexpr std::size_t kMaxNameChars = 255;
constexpr int kMaxGeneratedNames = 10000;

// The characters a layout name may not hold besides the controls.
constexpr std::u32string_view kForbidden = U"\"*,/:;<=>?\\`|";

EngineError layout_refusal(std::string_view id, std::string_view text) {
    return EngineError::bad_params(std::string(id), std::string(text));
}

bool taken(const brivok_doc::Drawing& drawing, std::string_view name) {
    for (const auto& l : drawing.layouts) {
        if (ascii::iequals(l.name, name)) return true;
    }
    return false;
}

}  // namespace

std::expected<std::string, EngineError> check_name(std::string_view id, const brivok_doc::Drawing& drawing,
                                                   std::string_view name, std::optional<std::string_view> exempt) {
    const std::string_view trimmed = unicode::trim(name);
    if (trimmed.empty()) return std::unexpected(layout_refusal(id, msg::kNameEmpty));
    if (utf8::count(trimmed) > kMaxNameChars) return std::unexpected(layout_refusal(id, msg::kNameTooLong));
    for (std::size_t i = 0; i < trimmed.size();) {
        const char32_t c = utf8::next(trimmed, i);
        if (unicode::is_control(c) || kForbidden.find(c) != std::u32string_view::npos) {
            return std::unexpected(layout_refusal(id, msg::invalid_name(trimmed)));
        }
    }
    if (ascii::iequals(trimmed, "model")) return std::unexpected(layout_refusal(id, msg::kModelReserved));
    if (taken(drawing, trimmed) && !(exempt && ascii::iequals(trimmed, *exempt))) {
        return std::unexpected(layout_refusal(id, msg::name_exists(trimmed)));
    }
    return std::string(trimmed);
}

std::expected<std::string, EngineError> target_layout(const Session& session, std::string_view id,
                                                      const kit::Params& p) {
    auto given = p.opt_text("layout");
    if (!given) return std::unexpected(given.error());
    if (*given) {
        auto drawing = session.doc();
        if (!drawing) return std::unexpected(drawing.error());
        return layout_name(id, **drawing, **given);
    }
    auto state = session.state();
    if (!state || !(*state)->layout) return std::unexpected(layout_refusal(id, msg::kModelTabPassLayout));
    return *(*state)->layout;
}

std::string next_layout_name(const brivok_doc::Drawing& drawing) {
    for (int n = 1; n <= kMaxGeneratedNames; ++n) {
        std::string candidate = "Layout" + std::to_string(n);
        if (!taken(drawing, candidate)) return candidate;
    }
    return "Layout";
}

const brivok_doc::tables::Layout* exact_layout(const brivok_doc::Drawing& drawing, std::string_view name) {
    for (const auto& l : drawing.layouts) {
        if (l.name == name) return &l;
    }
    return nullptr;
}

std::expected<std::vector<LayoutViewport>, EngineError> layout_viewports(const Session& session) {
    auto state = session.state();
    if (!state || !(*state)->layout) return std::unexpected(layout_refusal("mspace", msg::kModelTab));
    std::vector<LayoutViewport> out;
    const auto* layout = exact_layout(*(*state)->current, *(*state)->layout);
    if (layout == nullptr) return out;
    for (const auto& e : layout->entities) {
        const auto* vp = e->kind.get_if<EntityKind::Type::Viewport>();
        if (vp == nullptr || vp->id == 1 || !vp->on || !(vp->height > 1e-12) || !(vp->viewHeight > 1e-12)) continue;
        out.push_back(LayoutViewport{e->handle, *vp});
    }
    return out;
}

}  // namespace brivok_engine::cmd::layout
