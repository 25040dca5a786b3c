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
#include "doc/json.hpp"
#include "engine/cmd/exchange/exchange.hpp"
#include "engine/cmd/exchange/merge.hpp"
#include "engine/cmd/exchange/msg.hpp"
#include "engine/cmd/kit/file_hooks.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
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
};

std::expected<Source, EngineError> source_of(const Json& params) {
    if (auto path = str_param(params, "path")) {
        auto bytes = brivok_base::read_file(*path, brivok_base::kReadCap);
        if (!bytes) return std::unexpected(bad(kImportId, brivok_engine::msg::path_error(*path, bytes.error().reason)));
        return Source{std::move(*bytes), *path};
    }
    if (auto data = str_param(params, "data")) {
        auto bytes = brivok_base::base64_decode(*data);
        if (!bytes) return std::unexpected(bad(kImportId, kit::msg::kInvalidBase64));
        return Source{std::move(*bytes), str_param(params, "name").value_or(std::string(kDefaultName))};
    }
    return std::unexpected(bad(kImportId, kit::msg::kPathOrData));
}

}  // namespace

std::string file_name(std::string_view path) {
    const std::filesystem::path name = std::filesystem::path(path).filename();
    if (name == "..") return {};
    return brivok_base::utf8::lossy(name.string());
}

std::expected<Json, EngineError> run_import(Session& session, const Json& params) {
    const auto* hooks = kit::io();
    if (hooks == nullptr || hooks->read == nullptr) return std::unexpected(bad(kImportId, kit::msg::kNoFileFormats));

    Vec2 at{0, 0};
    if (const Json* given = member(params, "at")) {
        auto p = point_value(*given);
        if (!p) return std::unexpected(bad(kImportId, msg::kBadAt));
        at = *p;
    }
    double scale = 1.0;
    if (const Json* given = member(params, "scale")) {
        const double s = given->is_number() ? given->get<double>() : NAN;
        if (!std::isfinite(s) || std::abs(s) < 1e-9 || std::abs(s) > 1e9) {
            return std::unexpected(bad(kImportId, msg::kBadScale));
        }
        scale = s;
    }

    auto source = source_of(params);
    if (!source) return std::unexpected(source.error());
    std::vector<std::string> warnings;
    auto read = hooks->read(source->bytes, source->name, warnings);
    if (!read) return std::unexpected(bad(kImportId, read.error()));
    const brivok_doc::Drawing& other = **read;

    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    const brivok_doc::Space space = session.space();
    brivok_doc::Drawing target = **current;

    const TableCounts counts = merge_tables(target, other);
    const NameMap names = block_names(target, other);
    HandleMap handles;
    if (auto copied = copy_blocks(target, other, names, handles); !copied) return std::unexpected(copied.error());

    const brivok_geom::Mat3 place{scale, 0.0, 0.0, scale, at.x, at.y};
    const bool moved = place != brivok_geom::Mat3::identity();
    std::vector<ent::Entity> placed;
    for (const auto& e : other.model) {
        auto adopted = adopt(target, *e, names, handles);
        if (!adopted) return std::unexpected(adopted.error());
        if (moved) adopted->kind.transform(place);
        target.ensure_layer(adopted->common.layer);
        placed.push_back(std::move(*adopted));
    }
    brivok_doc::store::EntityStore* store = target.space_mut(space);
    if (store == nullptr) return std::unexpected(EngineError::from(brivok_doc::DocError::no_such_space(space.debug())));
    std::vector<Handle> list;
    Json hex = Json::array();
    for (ent::Entity& e : placed) {
        relink(e, handles);
        list.push_back(e.handle);
        hex.push_back(e.handle.hex());
        (void)store->push(std::move(e));
    }

    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    **d = std::move(target);
    session.set_selection(list);
    return Json{{"blocks", names.size()},
                {"handles", std::move(hex)},
                {"imported", list.size()},
                {"layers", counts.layers},
                {"message", msg::imported(list.size(), file_name(source->name))},
                {"styles", counts.styles}};
}

}  // namespace brivok_engine::cmd::exchange
