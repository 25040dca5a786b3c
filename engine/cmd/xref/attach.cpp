// XATTACH: a drawing file attached as an xref and one reference to it placed.
#include <cmath>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/block_refs.hpp"
#include "engine/cmd/xref/msg.hpp"
#include "engine/cmd/xref/xref.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::xref {

namespace {
constexpr std::string_view kAttachId = "xattach";
}

std::expected<std::string, EngineError> attach(Session& session, std::string_view name, std::string_view path,
                                               bool overlay) {
    const std::string trimmed(brivok_base::unicode::trim(path));
    if (trimmed.empty()) return std::unexpected(bad(kAttachId, msg::kPathRequired));
    if (!kit::valid_block_name(name)) return std::unexpected(bad(kAttachId, msg::invalid_name(name)));
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    if (auto b = (*state)->current->block(name)) {
        if (!b->xrefPath) return std::unexpected(bad(kAttachId, msg::block_exists(b->name)));
        if (brivok_base::ascii::iequals(*b->xrefPath, trimmed)) return b->name;
        return std::unexpected(bad(kAttachId, msg::other_file(b->name)));
    }
    const std::optional<std::string> doc_path = (*state)->path;
    brivok_doc::Drawing copy = *(*state)->current;
    auto block = std::make_shared<brivok_doc::tables::Block>(std::string(name));
    block->xrefPath = trimmed;
    block->overlay = overlay;
    copy.blocks.insert_or_assign(std::string(name), std::move(block));
    auto outcomes = load::load(copy, name, doc_path);
    if (outcomes.front().status != Loaded) {
        return std::unexpected(bad(kAttachId, msg::cannot_attach(trimmed, outcomes.front().detail)));
    }
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    **d = std::move(copy);
    echo_all(session, outcomes);
    return std::string(name);
}

std::expected<Json, EngineError> run_xattach(Session& session, const Json& params) {
    auto path = str_param(params, "path");
    if (!path) return std::unexpected(bad(kAttachId, msg::kPathRequired));
    std::string name;
    if (auto n = str_param(params, "name"); n && !brivok_base::unicode::is_blank(*n)) {
        name = std::string(brivok_base::unicode::trim(*n));
    } else {
        name = kit::insert_file::stem(*path);
    }
    bool overlay = bool_or(params, "overlay", false);
    if (auto t = str_param(params, "type"); t && brivok_base::ascii::iequals(*t, "overlay")) overlay = true;
    const Vec2 at = member(params, "at") != nullptr ? point_value(*member(params, "at")).value_or(Vec2{}) : Vec2{};
    const auto factors = kit::scale_factors(params);
    if (!factors) return std::unexpected(bad(kAttachId, msg::kScaleShape));
    const auto [sx, sy] = *factors;
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0) {
        return std::unexpected(bad(kAttachId, msg::kScaleZero));
    }
    const double rotation = f64_or(params, "rotation", 0.0) * 0.017453292519943295;
    auto stored = attach(session, name, *path, overlay);
    if (!stored) return std::unexpected(stored.error());
    auto handle = kit::insert_with(session, *stored, at, sx, sy, rotation, std::nullopt, Json());
    if (!handle) return std::unexpected(handle.error());
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    const auto& d = *(*state)->current;
    return Json{{"handle", handle->hex()}, {"name", *stored}, {"xref", describe(d, *d.block(*stored), (*state)->path)}};
}

}  // namespace brivok_engine::cmd::xref
