// Insertion from a drawing file: the file's model space becomes a block definition of the
// active drawing, with the layers, linetypes, styles and nested blocks its objects need.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/file.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "engine/cmd/block/block.hpp"
#include "engine/cmd/block/msg.hpp"
#include "engine/cmd/kit/merge.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/explode.hpp"
#include "engine/cmd/kit/file_hooks.hpp"
#include "engine/command.hpp"
#include "engine/settings.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::blocks::insert_file {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;
using Type = ent::EntityKind::Type;

namespace {

constexpr std::string_view kInsertId = "insert";

}  // namespace

std::optional<FileRef> file_ref(const Session& session, std::string_view answer) {
    const std::string_view t = brivok_base::unicode::trim(answer);
    if (const std::size_t eq = t.find('='); eq != std::string_view::npos) {
        const std::string left(brivok_base::unicode::trim(t.substr(0, eq)));
        const std::string right(brivok_base::unicode::trim(t.substr(eq + 1)));
        if (left.empty()) return std::nullopt;
        return FileRef{left, right.empty() ? left : right, true};
    }
    bool names_file = std::any_of(t.begin(), t.end(), is_separator);
    // The length test comes first because `t.size() - 4` would wrap around for a shorter answer
    // and make substr throw.
    if (!names_file && t.size() >= 4) {
        const std::string_view ext = t.substr(t.size() - 4);
        names_file = ascii::iequals(ext, ".dwg") || ascii::iequals(ext, ".dxf");
    }
    if (!names_file) return std::nullopt;
    // A block already defined under the whole text wins over a file: with a block `a.dwg` in the
    // drawing, the answer `a.dwg` is no file reference. With no document open there is nothing to
    // compare with, and the text stays a file.
    if (auto d = session.doc(); d && (*d)->block(t)) return std::nullopt;
    return FileRef{stem(t), std::string(t), false};
}

bool ask_redefine(const FileRef& ref, const Session& session) {
    if (ref.redefine_without_asking) return false;
    auto d = session.doc();
    // Without a document there is nothing to redefine, so the answer is false; define then returns
    // the document error itself.
    return d && (*d)->block(ref.name) != nullptr;
}

// Reads the file, merges what it needs into a copy of the active drawing, builds the definition
// there and puts the copy back as the last step. The result is the name the definition is stored
// under, which can differ in case from `ref.name`.
std::expected<std::string, EngineError> define(const FileRef& ref, Session& session) {
    const auto* io = kit::io();
    if (io == nullptr || io->read == nullptr) return std::unexpected(bad(kInsertId, msg::kNoFormats));
    std::vector<std::string> candidates{ref.path};
    const std::string_view last = file_name(ref.path);
    // A name without an extension is tried as typed first, then with each ending: `parts/door`
    // gives `parts/door`, `parts/door.dwg`, `parts/door.dxf`. A dot in front, as in `.door`,
    // starts no extension, and `door.v2` is tried only as it stands.
    if (const std::size_t dot = last.rfind('.'); dot == std::string_view::npos || dot == 0) {
        candidates.push_back(ref.path + ".dwg");
        candidates.push_back(ref.path + ".dxf");
    }
    std::optional<std::vector<std::uint8_t>> bytes;
    std::string used;
    std::string reason;
    for (const std::string& c : candidates) {
        auto read = brivok_base::read_file(c, brivok_base::kReadCap);
        used = c;
        if (read) {
            bytes = std::move(*read);
            break;
        }
        // Each failure overwrites the one before, so when no candidate can be read the error names
        // the last one tried, with its reason.
        reason = read.error().reason;
    }
    if (!bytes) return std::unexpected(bad(kInsertId, brivok_engine::msg::path_error(used, reason)));
    std::vector<std::string> warnings;
    auto file = io->read(*bytes, used, warnings);
    if (!file) return std::unexpected(bad(kInsertId, brivok_engine::msg::path_error(used, file.error())));
    if (!valid_block_name(ref.name)) return std::unexpected(bad(kInsertId, msg::not_valid_name(ref.name)));
    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    if (auto refused = redefine_refusal(**current, ref.name)) return std::unexpected(bad(kInsertId, *refused));
    // Its xrefs keep naming the files they name from the file's own folder.
    const std::optional<std::string> host_path = kit::document_path(session);
    const auto moved = kit::xrefs_moved(**file, used, host_path);
    // `src` only refers to the moved drawing or to the one read, so `moved` and `file` have to
    // stay alive as long as it is used.
    const brivok_doc::Drawing& src = moved ? *moved : **file;
    // The merge works on this copy, so an error return from any step below leaves the session's
    // drawing unreplaced.
    brivok_doc::Drawing target = **current;
    std::string target_name = ref.name;
    // An existing key that differs only in case lends its spelling: for `DOOR` with `Door` in the
    // drawing, the target is `Door`, so the definition takes that entry's place and no second one
    // appears beside it.
    for (const auto& [key, block] : target.blocks) {
        if (ascii::iequals(key, ref.name)) {
            target_name = key;
            break;
        }
    }

    // Filled along the way and handed on from merge_tables to copy_blocks to carry_kept, which
    // fixes the order of these calls.
    kit::BroughtRecords brought;
    if (auto counts = kit::merge_tables(target, src, brought); !counts) return std::unexpected(counts.error());
    const kit::NameMap names = kit::block_names(target, src, std::span(&target_name, 1));
    kit::HandleMap handles;
    if (auto copied = kit::copy_blocks(target, src, names, handles, brought); !copied)
        return std::unexpected(copied.error());
    // The file's xrefs come in empty: they load as they would on opening.
    const std::vector<std::string> loaded = kit::load_copied_xrefs(target, names, host_path);

    auto def = std::make_shared<brivok_doc::tables::Block>(target_name);
    // The file's own insertion base becomes the block's base point. If it is missing or has a
    // coordinate that is infinite or NaN, the definition keeps the base a new Block has.
    if (auto base = src.header.point("INSBASE");
        base && std::isfinite(base->x) && std::isfinite(base->y) && std::isfinite(base->z)) {
        def->base = *base;
    }
    std::vector<ent::Entity> entities;
    for (const auto& e : src.model) {
        auto adopted = kit::adopt(target, *e, names, handles);
        if (!adopted) return std::unexpected(adopted.error());
        target.ensure_layer(adopted->common.layer);
        entities.push_back(std::move(*adopted));
    }
    // Relinking waits until the whole model is adopted, since an object may refer to one that
    // comes later in the list and whose handle is not mapped before then.
    for (ent::Entity& e : entities) kit::relink(e, handles);
    kit::carry_kept(target, src.kept(), handles, kit::KeptFrom::Other, brought);
    // This has to run before the next loop, which moves the entities out of the list, and before
    // the definition is stored.
    if (references_block(target, entities, target_name)) {
        return std::unexpected(bad(kInsertId, msg::references_itself(target_name)));
    }
    for (ent::Entity& e : entities) (void)def->entities.push(std::move(e));
    store_definition(target, std::move(def));
    // The document is asked for in its mutable form only now, after every check on the file and
    // the merge has passed.
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    **d = std::move(target);
    for (const std::string& line : loaded) session.echo(line);
    // A damaged file read only in part is said so: the block holds what could be read.
    for (const std::string& w : warnings) session.echo(msg::read_warning(file_name(used), w));
    return target_name;
}

// An unknown name gives nullopt too, as there is no xref to refuse.
std::optional<std::string> explode_refusal(const brivok_doc::Drawing& drawing, std::string_view name) {
    // EXPLODE leaves an xref's reference whole: placed, it would stay unexploded.
    if (auto block = drawing.block(name); block && block->xrefPath) return msg::xref_not_exploded(block->name);
    return std::nullopt;
}

std::expected<std::vector<Handle>, EngineError> explode_insert(Session& session, Handle handle) {
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    // Checked here so that a stale handle gets a clear message before the explosion starts.
    if (!(*d)->entity(handle)) return std::unexpected(kit::message(brivok_engine::msg::kNoSuchObject));
    // EXPLODE's own explosion, so that the pieces keep their ties, kept data and draw order as
    // EXPLODE gives them; the reference was just placed, so a locked current layer is no bar.
    return kit::explode(session, std::span(&handle, 1), kit::OnLocked::Explode);
}

}  // namespace brivok_engine::cmd::blocks::insert_file
