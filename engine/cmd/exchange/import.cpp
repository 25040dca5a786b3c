// IMPORT: another DXF or DWG drawing, read by the read hook, merged into the active drawing: its
// missing table records, the blocks its objects need, and its model-space objects placed at a
// point and scale in the current space, which then become the selection.
#include <cmath>
#include <filesystem>

#include "base/base64.hpp"
#include "base/file.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/error.hpp"
#include "engine/cmd/exchange/exchange.hpp"
#include "engine/cmd/exchange/lines.hpp"
#include "engine/cmd/exchange/merge.hpp"
#include "engine/cmd/exchange/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/file_hooks.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/session.hpp"
#include "geom/mat.hpp"

namespace brivok_engine::cmd::exchange {

namespace ent = brivok_doc::entity;

namespace {

constexpr std::string_view kImportId = "import";
constexpr std::string_view kDefaultName = "import.dxf";

struct Source {
    std::vector<std::uint8_t> bytes;
    std::string name;  // the path, or the name that goes with the data
    bool file = false;  // `name` is the path the bytes were read from
};

EngineError import_refusal(std::string_view text) { return EngineError::bad_params(std::string(kImportId), std::string(text)); }

constexpr kit::Param kImportParams[] = {
    kit::text("path"),
    kit::text("data"),
    kit::text("name"),
    // The placement, written after the source in the row's text.
    kit::point("at").unbounded().refused_as(msg::kBadAt).unlisted(),
    kit::number("scale").refused_as(msg::kBadScale).unlisted(),
};

std::expected<Source, EngineError> source_of(const kit::Params& p) {
    auto path = p.opt_text("path");
    if (!path) return std::unexpected(path.error());
    if (*path) {
        auto bytes = brivok_base::read_file(**path, brivok_base::kReadCap);
        if (!bytes) return std::unexpected(import_refusal(brivok_engine::msg::path_error(**path, bytes.error().reason)));
        return Source{std::move(*bytes), **path, true};
    }
    auto data = p.opt_text("data");
    if (!data) return std::unexpected(data.error());
    if (*data) {
        auto bytes = brivok_base::base64_decode(**data);
        if (!bytes) return std::unexpected(import_refusal(kit::msg::kInvalidBase64));
        auto name = p.opt_text("name");
        if (!name) return std::unexpected(name.error());
        return Source{std::move(*bytes), name->value_or(std::string(kDefaultName))};
    }
    return std::unexpected(import_refusal(kit::msg::kPathOrData));
}

// A value given as null is refused as a value that does not fit: the placement has no "unset".
std::expected<void, EngineError> not_null(const kit::Params& p, std::string_view key) {
    auto null = p.given_null(key);
    if (!null) return std::unexpected(null.error());
    if (*null) return std::unexpected(p.refuse(key));
    return {};
}

}  // namespace

std::string file_name(std::string_view path) {
    const std::filesystem::path name = std::filesystem::path(path).filename();
    if (name == "..") return {};
    return brivok_base::utf8::lossy(name.string());
}

namespace {

std::expected<kit::Answer, EngineError> run_import(Session& session, const kit::Params& p) {
    const auto* hooks = kit::io();
    if (hooks == nullptr || hooks->read == nullptr) return std::unexpected(import_refusal(kit::msg::kNoFileFormats));

    if (auto n = not_null(p, "at"); !n) return std::unexpected(n.error());
    auto given_at = p.opt_point("at");
    if (!given_at) return std::unexpected(given_at.error());
    const Vec2 at = given_at->value_or(Vec2{0, 0});
    if (auto n = not_null(p, "scale"); !n) return std::unexpected(n.error());
    auto given_scale = p.opt_number("scale");
    if (!given_scale) return std::unexpected(given_scale.error());
    const double scale = given_scale->value_or(1.0);
    if (std::abs(scale) < 1e-9 || std::abs(scale) > 1e9) return std::unexpected(p.refuse("scale"));

    auto source = source_of(p);
    if (!source) return std::unexpected(source.error());
    std::vector<std::string> warnings;
    auto read = hooks->read(source->bytes, source->name, warnings);
    if (!read) return std::unexpected(import_refusal(read.error()));
    // Read from a file, its xrefs keep naming the files they name from that file's folder.
    const std::optional<std::string> host_path = kit::document_path(session);
    const auto rebased = source->file ? kit::xrefs_moved(**read, source->name, host_path) : nullptr;
    const brivok_doc::Drawing& other = rebased ? *rebased : **read;

    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    const brivok_doc::Space space = session.space();
    brivok_doc::Drawing target = **current;

    kit::BroughtRecords brought;
    const auto counts = merge_tables(target, other, brought);
    if (!counts) return std::unexpected(counts.error());
    const NameMap names = block_names(target, other);
    HandleMap handles;
    if (auto copied = copy_blocks(target, other, names, handles, brought); !copied) return std::unexpected(copied.error());
    // The file's xrefs come in empty: they load as they would on opening.
    const std::vector<std::string> loaded = kit::load_copied_xrefs(target, names, host_path);

    const brivok_geom::Mat3 place{scale, 0.0, 0.0, scale, at.x, at.y};
    const bool moved = place != brivok_geom::Mat3::identity();
    std::vector<ent::Entity> placed;
    std::size_t unplaced = 0;
    for (const auto& e : other.model) {
        auto adopted = adopt(target, *e, names, handles);
        if (!adopted) return std::unexpected(adopted.error());
        if (moved && !kit::place(*adopted, place, e->handle, handles)) {
            ++unplaced;
            continue;
        }
        target.ensure_layer(adopted->common.layer);
        placed.push_back(std::move(*adopted));
    }
    if (unplaced > 0) warnings.push_back(kit::msg::unplaced(unplaced));
    brivok_doc::store::EntityStore* store = target.space_mut(space);
    if (store == nullptr) return std::unexpected(EngineError::from(brivok_doc::DocError::no_such_space(space.debug())));
    std::vector<Handle> list;
    for (ent::Entity& e : placed) {
        relink(e, handles);
        list.push_back(e.handle);
        (void)store->push(std::move(e));
    }
    // Placed elsewhere, what they took of the file's kept positions goes with them.
    kit::carry_kept(target, other.kept(), handles, kit::KeptFrom::Other, list, place, brought);

    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    **d = std::move(target);
    for (const std::string& line : loaded) session.echo(line);
    session.set_selection(list);
    kit::Answer a = kit::Answer::object();
    a.set("blocks", names.size()).set("handles", std::span<const Handle>(list)).set("imported", list.size());
    a.set("layers", counts->layers).set("message", msg::imported(list.size(), file_name(source->name)));
    a.set("styles", counts->styles);
    // A damaged file read only in part is said so: what was repaired or lost is never passed over.
    if (!warnings.empty()) {
        const std::string file = file_name(source->name);
        for (const std::string& w : warnings) session.echo(msg::read_warning(file, w));
        a.record("warnings", Lines{&warnings});
    }
    return a;
}

}  // namespace

const kit::Register import_commands{
    kit::Command("import", "Import...", {.enabled = &has_doc})
        .menu({"File", "Import..."})
        .aliases({"imp"})
        .params(
            "{path | data: base64, name?: \"x.dwg\"} (DXF or DWG), at?: [x,y] (default 0,0), scale?: (default 1) "
            "\u2192 {imported, handles, layers, styles, blocks}")
        .schema(kImportParams)
        .undo()
        .run(&run_import),
};

}  // namespace brivok_engine::cmd::exchange
