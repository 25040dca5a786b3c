// WBLOCK: a block definition, or chosen objects, written out as a drawing file of its own.
#include <algorithm>
#include <iterator>
#include <string_view>

#include "base/file.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/assoc/copies.hpp"
#include "engine/cmd/block/block.hpp"
#include "engine/cmd/block/msg.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/drawing_source.hpp"
#include "engine/cmd/kit/file_hooks.hpp"
#include "engine/cmd/kit/merge.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/kit/transform.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"
#include "render/paper.hpp"

namespace brivok_engine::cmd::blocks {

namespace ent = brivok_doc::entity;

namespace {

// The records of the written drawing, each under its own name.
std::vector<brivok_doc::Drawing::BroughtRecord> written_records(const brivok_doc::Drawing& out) {
    using N = brivok_doc::Drawing::Named;
    std::vector<brivok_doc::Drawing::BroughtRecord> records;
    const auto all = [&records](const auto& list, N kind) {
        for (const auto& r : list) records.push_back({kind, r.name, r.name});
    };
    all(out.layers, N::Layer);
    all(out.linetypes, N::Linetype);
    all(out.text_styles, N::TextStyle);
    all(out.dim_styles, N::DimStyle);
    all(out.mleader_styles, N::MLeaderStyle);
    all(out.table_styles, N::TableStyle);
    all(out.mline_styles, N::MLineStyle);
    for (const auto& [name, block] : out.blocks) records.push_back({N::Block, name, name});
    return records;
}

constexpr kit::Param kWblockParams[] = {
    kit::text("path").required().bare_refusal(),
    kit::text("name"),
    // The other form beside `name`, which the row's reading of `name? | handles?` leaves out.
    kit::handles().unlisted(),
    kit::point("base"),
};

std::expected<kit::Answer, EngineError> run_wblock(Session& session, const kit::Params& p) {
    auto path = p.text("path");
    if (!path) return std::unexpected(path.error());
    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    const brivok_doc::Drawing& src = **current;

    brivok_doc::Drawing out = brivok_doc::Drawing::new_imperial();
    out.layers = src.layers;
    out.linetypes = src.linetypes;
    out.text_styles = src.text_styles;
    out.dim_styles = src.dim_styles;
    // The styles the written entities may name travel along as well.
    out.mleader_styles = src.mleader_styles;
    out.table_styles = src.table_styles;
    out.mline_styles = src.mline_styles;
    out.blocks = src.blocks;
    // The copied blocks keep their entities' handles: counting on from the source's counter
    // keeps every handle of the written file unique.
    out.next_handle = src.next_handle;
    // The source's settings go along (units, linetype scale, point style, current styles): the
    // file draws its objects as the source drew them and inserts at their size. What names the
    // source's file itself (its identity, dates and handle seed) does not.
    for (const auto& [name, value] : src.header.vars) {
        static constexpr std::string_view kOwn[] = {"FINGERPRINTGUID", "VERSIONGUID", "TDCREATE", "TDUCREATE", "TDUPDATE",
                                                    "TDUUPDATE",       "TDINDWG",     "TDUSRTIMER", "HANDSEED"};
        if (std::find(std::begin(kOwn), std::end(kOwn), name) == std::end(kOwn)) out.header.vars.insert_or_assign(name, value);
    }
    out.anno_scales = src.anno_scales;
    out.header.set("INSBASE", brivok_doc::header::HVal::point({0, 0, 0}));
    // Its sheets start on the paper a new drawing in its units starts on.
    for (auto& layout : out.layouts) layout.pageSetup = brivok_render::paper::default_page(out);

    // A `name` or `base` of the wrong type is refused: taken as absent, the selection would be
    // written instead of the block, or at another base point.
    const auto named = p.opt_text("name");
    if (!named) return std::unexpected(named.error());
    const auto given_base = p.opt_point("base");
    if (!given_base) return std::unexpected(given_base.error());
    const std::optional<Vec2> base = *given_base;
    std::vector<ent::Entity> objects;
    std::size_t viewports = 0;  // left on their sheet
    Vec2 shift{0, 0};
    if (const auto& name = *named) {
        auto def = src.block(*name);
        if (!def) return std::unexpected(p.bad(msg::no_block(*name)));
        for (const auto& e : def->entities) objects.push_back(*e);
        const Vec2 from = base.value_or(Vec2{def->base.x, def->base.y});
        shift = Vec2{-from.x, -from.y};
    } else {
        auto handles = p.handles();
        if (!handles) return std::unexpected(handles.error());
        for (Handle h : src.in_draw_order(*handles)) {
            auto e = src.entity(h);
            if (!e) continue;
            if (kit::block_content(e->kind)) {
                objects.push_back(*e);
            } else {
                ++viewports;
            }
        }
        if (base) shift = Vec2{-base->x, -base->y};
    }
    // An object kept as read cannot be moved: then every object stays where it is and the file
    // names the base point instead, which inserts it the same.
    if (std::any_of(objects.begin(), objects.end(), [](const ent::Entity& e) { return !kit::transformable(e.kind); })) {
        out.header.set("INSBASE", brivok_doc::header::HVal::point({-shift.x, -shift.y, 0}));
        shift = Vec2{0, 0};
    }
    const auto move = brivok_geom::Mat3::translation(shift);
    // Fresh handles, and the ties among the objects kept under them; a tie to an object left
    // behind would name nothing in the file. What was kept of each goes into the file with it.
    for (ent::Entity& e : objects) e.kind.transform(move);
    auto fresh = assoc::fresh_handles(objects, out.next_handle);
    if (!fresh) return std::unexpected(EngineError::from(fresh.error()));
    // The blocks go as they are, their objects under their own handles: what was kept of them
    // and of the records goes into the file too, and handles in it name what the file holds.
    std::vector<std::pair<Handle, Handle>> made(fresh->begin(), fresh->end());
    for (const auto& [name, block] : out.blocks) {
        for (const auto& e : block->entities) made.emplace_back(e->handle, e->handle);
    }
    out.bring_kept(src.kept(), made, written_records(out));
    std::vector<Handle> placed;
    placed.reserve(fresh->size());
    for (const auto& [from, to] : *fresh) placed.push_back(to);
    out.transform_kept(placed, move);
    assoc::keep_ties_among(objects);
    for (ent::Entity& e : objects) (void)out.model.push(std::move(e));

    // Its xrefs keep naming the files they name from the source's folder.
    if (auto moved = kit::xrefs_moved(out, kit::document_path(session), *path)) out = *moved;

    if (kit::open_drawing_file(session, *path)) {
        return std::unexpected(p.bad(brivok_engine::msg::path_error(*path, kit::msg::kOpenDrawingFile)));
    }
    const auto* io = kit::io();
    if (io == nullptr || io->write == nullptr) return std::unexpected(p.bad(msg::kNoFormats));
    auto bytes = io->write(out, *path);
    if (!bytes) return std::unexpected(p.bad(bytes.error()));
    if (auto written = brivok_base::write_file_atomic(*path, *bytes); !written) {
        return std::unexpected(p.bad(brivok_engine::msg::path_error(*path, written.error().reason)));
    }
    if (viewports > 0) session.echo(kit::msg::viewports_left_out(viewports));
    kit::Answer result = kit::Answer::object();
    result.set("path", *path);
    result.set("entities", out.model.len());
    result.set("bytes", bytes->size());
    return result;
}

}  // namespace

const kit::Register wblock_commands{
    kit::Command("wblock", "Write Block", {.enabled = &has_doc, .undo = true})
        .aliases({"w"})
        .params("{path, name? | handles?, base?}")
        .schema(kWblockParams)
        .run(&run_wblock),
};

}  // namespace brivok_engine::cmd::blocks
