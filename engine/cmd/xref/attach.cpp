// XATTACH: a drawing file attached as an xref and one reference to it placed.
#include <cmath>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/kit/block_place.hpp"
#include "engine/cmd/kit/block_refs.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/xref/msg.hpp"
#include "engine/cmd/xref/xref.hpp"
#include "engine/command.hpp"
#include "engine/range.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::xref {

MachineResult xattach_machine(Session& session);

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

std::expected<Attached, EngineError> attach_placed(Session& session, const Attachment& call) {
    // A factor beyond the drawing's range makes a reference no view or export can show; it is
    // refused before anything is attached, as INSERT refuses it.
    if (!(std::abs(call.sx) <= range::kMaxCoordinate) || !(std::abs(call.sy) <= range::kMaxCoordinate)) {
        return std::unexpected(bad(kAttachId, range::msg::size_beyond("scale")));
    }
    auto stored = attach(session, call.name, call.path, call.overlay);
    if (!stored) return std::unexpected(stored.error());
    auto handle = kit::insert_defaults(session, *stored, call.at, call.sx, call.sy, call.rotation);
    if (!handle) return std::unexpected(handle.error());
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    const auto& d = *(*state)->current;
    return Attached{*handle, *stored, record_of(d, *d.block(*stored), (*state)->path)};
}

namespace {

constexpr kit::Param kXattachParams[] = {
    kit::text("path").required().bare_refusal(),
    kit::text("name"),
    kit::boolean("overlay"),
    // "overlay" here attaches as an overlay, as `overlay: true` does; older callers give it.
    kit::text("type").unlisted(),
    kit::point("at"),
    kit::value("scale").refused_as(msg::kScaleShape),
    kit::number("rotation"),
};

std::expected<kit::Answer, EngineError> run_xattach(Session& session, const kit::Params& p) {
    auto path = p.text("path");
    if (!path) return std::unexpected(path.error());
    auto given_name = p.opt_text("name");
    if (!given_name) return std::unexpected(given_name.error());
    Attachment call;
    call.path = *path;
    if (*given_name && !brivok_base::unicode::is_blank(**given_name)) {
        call.name = std::string(brivok_base::unicode::trim(**given_name));
    } else {
        call.name = kit::insert_file::stem(*path);
    }
    auto overlay = p.opt_boolean("overlay");
    if (!overlay) return std::unexpected(overlay.error());
    call.overlay = overlay->value_or(false);
    auto type = p.opt_text("type");
    if (!type) return std::unexpected(type.error());
    if (*type && brivok_base::ascii::iequals(**type, "overlay")) call.overlay = true;
    auto at = p.opt_point("at");
    if (!at) return std::unexpected(at.error());
    call.at = at->value_or(Vec2{});
    auto factors = kit::opt_scale_factors(p, "scale");
    if (!factors) return std::unexpected(factors.error());
    std::tie(call.sx, call.sy) = factors->value_or(std::pair{1.0, 1.0});
    if (!std::isfinite(call.sx) || !std::isfinite(call.sy) || call.sx == 0 || call.sy == 0) {
        return std::unexpected(p.bad(msg::kScaleZero));
    }
    auto rotation = p.opt_number("rotation");
    if (!rotation) return std::unexpected(rotation.error());
    call.rotation = rotation->value_or(0.0) * 0.017453292519943295;
    auto done = attach_placed(session, call);
    if (!done) return std::unexpected(done.error());
    kit::Answer a = kit::Answer::object();
    a.set("handle", done->handle).set("name", done->name).record("xref", done->xref);
    return a;
}

}  // namespace

const kit::Register attach_commands{
    kit::Command("xattach", "DWG Reference...", {.enabled = &has_doc, .undo = true})
        .menu({"Insert", "DWG Reference..."})
        .aliases({"xa"})
        .params(
            "{path: DWG/DXF file (saved as given; a relative path is relative to this drawing's folder), name? "
            "(default: the file name), overlay?: bool, at?: [x,y] (default 0,0), scale?: number | [x, y], rotation? "
            "(degrees)} \u2192 {name, handle, file}")
        .machine(&xattach_machine)
        .schema(kXattachParams)
        .run(&run_xattach),
};

}  // namespace brivok_engine::cmd::xref
