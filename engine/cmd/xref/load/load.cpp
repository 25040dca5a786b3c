// The loading engine: finds an xref's file, reads it through the read hook, loads the xrefs
// nested in it and imports the result into the host drawing. Every failure becomes an outcome.
#include <algorithm>
#include <system_error>

#include "base/ascii.hpp"
#include "base/file.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/file_hooks.hpp"
#include "engine/cmd/xref/msg.hpp"
#include "engine/cmd/xref/xref.hpp"

namespace brivok_engine::cmd::xref::load {

namespace fs = std::filesystem;
namespace ascii = brivok_base::ascii;
using brivok_doc::Drawing;

std::string Outcome::message() const {
    return status == Loaded ? msg::loaded(name, detail) : msg::not_loaded(name, detail);
}

std::vector<std::string> Outcome::lines() const {
    std::vector<std::string> out{message()};
    out.insert(out.end(), warnings.begin(), warnings.end());
    return out;
}

std::string path_text(const fs::path& p) { return brivok_base::utf8::lossy(p.string()); }

std::optional<fs::path> find(std::string_view xref_path, const std::optional<fs::path>& base) {
    const std::string_view trimmed = brivok_base::unicode::trim(xref_path);
    if (trimmed.empty()) return std::nullopt;
    const fs::path path{std::string(trimmed)};
    std::vector<fs::path> candidates;
    candidates.push_back(kit::in_folder(path, base));
    // A path written with backslashes (a drawing made on another system) names the same file
    // with forward ones, and its file name is what follows the last separator of either kind.
    std::string slashed(trimmed);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    if (fs::path::preferred_separator == '/' && slashed != trimmed) candidates.push_back(kit::in_folder(fs::path(slashed), base));
    const std::string_view file_name = trimmed.substr(trimmed.find_last_of("/\\") + 1);
    if (base && !file_name.empty()) candidates.push_back(*base / fs::path(std::string(file_name)));
    for (const fs::path& c : candidates) {
        // Anything there but a folder: reading it then refuses what is not a regular file, by the
        // routine every file read shares, and never waits on a pipe.
        std::error_code ec;
        const fs::file_status st = fs::status(c, ec);
        if (fs::exists(st) && !fs::is_directory(st)) return c;
    }
    return std::nullopt;
}

namespace {

// A folder as an absolute, normal path, so two spellings of one folder compare equal.
fs::path absolute_folder(const std::optional<fs::path>& folder) {
    std::error_code ec;
    fs::path p = fs::absolute(folder.value_or(fs::path(".")), ec);
    return (ec ? folder.value_or(fs::path(".")) : p).lexically_normal();
}

// The file a relative path found, named from the folder `to`; none when none was found or no
// relative path leads there (another drive).
std::optional<std::string> rebased_path(const std::optional<fs::path>& found, const fs::path& to) {
    if (!found) return std::nullopt;
    std::error_code ec;
    const fs::path file = fs::absolute(*found, ec).lexically_normal();
    if (ec) return std::nullopt;
    const fs::path rel = file.lexically_relative(to);
    if (rel.empty()) return std::nullopt;
    return rel.generic_string();
}

// The file a table's relative data link names from the folder, when it is a regular file.
std::optional<fs::path> link_found(const fs::path& stored, const std::optional<fs::path>& folder) {
    const fs::path file = kit::in_folder(stored, folder);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

}  // namespace

std::optional<Drawing> rebased(const Drawing& drawing, const std::optional<std::string>& from_host,
                               std::string_view to_host) {
    const std::optional<fs::path> from = folder_of(from_host);
    const fs::path from_abs = absolute_folder(from);
    const fs::path to_abs = absolute_folder(folder_of(std::string(to_host)));
    if (from_abs == to_abs) return std::nullopt;
    std::optional<Drawing> out;
    for (const auto& [key, block] : drawing.blocks) {
        if (!is_xref(*block)) continue;
        const std::string_view stored = brivok_base::unicode::trim(*block->xrefPath);
        if (stored.empty() || fs::path(std::string(stored)).is_absolute()) continue;
        // The file the path shows now; a path that names no file is left as it was written.
        auto rel = rebased_path(find(stored, from), to_abs);
        if (!rel) continue;
        if (!out) out = drawing;
        brivok_doc::cow::make_mut(out->blocks.at(key))->xrefPath = std::move(*rel);
    }
    // A table's relative data link names its file from the drawing's folder too, in the spaces
    // and in the block definitions alike; `mut` gives the copy's store that holds the table.
    const auto relink = [&](const brivok_doc::store::EntityStore& store, const auto& mut) {
        for (const auto& e : store) {
            const auto* t = e->kind.get_if<brivok_doc::entity::EntityKind::Type::Table>();
            if (t == nullptr || !t->dataLink) continue;
            const fs::path stored(t->dataLink->path);
            if (stored.empty() || stored.is_absolute()) continue;
            auto rel = rebased_path(link_found(stored, from), to_abs);
            if (!rel) continue;
            if (!out) out = drawing;
            (void)mut().modify(e->handle, [&](brivok_doc::entity::Entity& m) {
                m.kind.get_if<brivok_doc::entity::EntityKind::Type::Table>()->dataLink->path = std::move(*rel);
            });
        }
    };
    relink(drawing.model, [&]() -> auto& { return out->model; });
    for (std::size_t i = 0; i < drawing.layouts.size(); ++i) {
        relink(drawing.layouts[i].entities, [&]() -> auto& { return out->layouts[i].entities; });
    }
    for (const auto& [key, block] : drawing.blocks) {
        // An xref's own tables lead from its file's folder, not this drawing's.
        if (is_xref(*block) || brivok_doc::tables::xref_dependent(key)) continue;
        relink(block->entities, [&]() -> auto& { return brivok_doc::cow::make_mut(out->blocks.at(key))->entities; });
    }
    return out;
}

void clear(Drawing& drawing, std::string_view name) {
    const std::string prefix = dependent(name, "");
    std::erase_if(drawing.blocks, [&](const auto& entry) { return has_prefix(entry.first, prefix); });
    if (auto it = drawing.blocks.find(name); it != drawing.blocks.end() && !it->second->entities.empty()) {
        brivok_doc::cow::make_mut(it->second)->entities = brivok_doc::store::EntityStore();
    }
}

namespace {

struct LoadCtx {
    std::vector<fs::path> chain;
    std::vector<std::string> nested;
    std::vector<std::string> warnings;
    Budget& budget;
};

struct Fetched {
    std::shared_ptr<Drawing> drawing;
    std::vector<std::string> nested;
};

fs::path canonical_or_same(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    return ec ? p : c;
}

std::expected<Fetched, std::string> fetch(const fs::path& found, LoadCtx& ctx) {
    Budget& budget = ctx.budget;
    const auto* io = kit::io();
    if (io == nullptr || io->read == nullptr) return std::unexpected(std::string(msg::kNoFormats));
    // The byte budget is shared by every file of the opened drawing; the cap is counted while
    // reading, never taken from the file's metadata.
    const std::uint64_t left = kMaxBytes - std::min(budget.bytes, kMaxBytes);
    auto bytes = brivok_base::read_file(found.string(), left);
    if (!bytes) {
        if (bytes.error().kind == brivok_base::FileError::Kind::TooLarge) {
            return std::unexpected(msg::too_large(kMaxBytes >> 20));
        }
        return std::unexpected(bytes.error().reason);
    }
    budget.bytes += bytes->size();
    std::vector<std::string> warnings;
    auto d = io->read(*bytes, path_text(found), warnings);
    if (!d) return std::unexpected(d.error());
    for (const std::string& w : warnings) ctx.warnings.push_back(msg::read_warning(path_text(found), w));
    Fetched f{std::move(*d), {}};
    for (const auto& [key, block] : f.drawing->blocks) {
        if (block->xrefPath && !block->overlay && !brivok_doc::tables::xref_dependent(key)) f.nested.push_back(key);
    }
    return f;
}

struct Result {
    std::uint8_t status;
    std::string detail;
};

void set_status(Drawing& drawing, const std::string& name, std::uint8_t status) {
    if (auto it = drawing.blocks.find(name); it != drawing.blocks.end() && it->second->xrefStatus != status) {
        brivok_doc::cow::make_mut(it->second)->xrefStatus = status;
    }
}

Result load_in(Drawing& drawing, std::string_view name, const std::optional<fs::path>& base, LoadCtx& ctx,
               int depth) {
    std::string stored;
    std::string xref_path;
    {
        const auto block = drawing.block(name);
        if (!block) return {NotFound, std::string(msg::kNoSuchXref)};
        if (!block->xrefPath) return {Unresolved, std::string(msg::kNotAnXref)};
        stored = block->name;
        xref_path = *block->xrefPath;
    }
    clear(drawing, stored);

    auto attempt = [&]() -> Result {
        if (depth > kMaxDepth) return {Unresolved, std::string(msg::kNestedTooDeeply)};
        auto found = find(xref_path, base);
        if (!found) return {NotFound, msg::file_not_found(xref_path)};
        const fs::path canonical = canonical_or_same(*found);
        if (std::find(ctx.chain.begin(), ctx.chain.end(), canonical) != ctx.chain.end()) {
            return {Unresolved, std::string(msg::kCircular)};
        }
        if (ctx.budget.files >= kMaxFiles) return {Unresolved, std::string(msg::kTooManyFiles)};
        ++ctx.budget.files;
        auto fetched = fetch(*found, ctx);
        if (!fetched) return {Unresolved, brivok_engine::msg::path_error(path_text(*found), fetched.error())};
        ctx.chain.push_back(canonical);
        std::optional<fs::path> nested_base;
        if (found->has_parent_path()) nested_base = found->parent_path();
        Drawing& d = *fetched->drawing;
        for (const std::string& nested : fetched->nested) {
            Result r = load_in(d, nested, nested_base, ctx, depth + 1);
            if (r.status != Loaded) ctx.nested.push_back(msg::nested_failed(nested, r.detail));
        }
        ctx.chain.pop_back();
        if (auto imported = import(drawing, stored, d, ctx.budget.objects); !imported) {
            return {Unresolved, imported.error()};
        }
        return {Loaded, path_text(*found)};
    };
    Result r = attempt();
    if (r.status != Loaded) clear(drawing, stored);
    set_status(drawing, stored, r.status);
    return r;
}

std::vector<fs::path> start_chain(const std::optional<std::string>& host_path) {
    if (!host_path || !fs::path(*host_path).has_filename()) return {};
    return {canonical_or_same(fs::path(*host_path))};
}

}  // namespace

std::vector<Outcome> load(Drawing& drawing, std::string_view name, const std::optional<std::string>& host_path,
                          Budget& budget) {
    LoadCtx ctx{start_chain(host_path), {}, {}, budget};
    Result r = load_in(drawing, name, folder_of(host_path), ctx, 0);
    const auto block = drawing.block(name);
    std::vector<Outcome> out;
    out.push_back(Outcome{block ? block->name : std::string(name), std::move(r.detail), r.status, std::move(ctx.warnings)});
    for (std::string& m : ctx.nested) out.push_back(Outcome{"", std::move(m), Unresolved});
    return out;
}

std::vector<Outcome> load(Drawing& drawing, std::string_view name, const std::optional<std::string>& host_path) {
    Budget budget;
    return load(drawing, name, host_path, budget);
}

std::vector<Outcome> load_each(Drawing& drawing, std::span<const std::string> names,
                               const std::optional<std::string>& host_path) {
    Budget budget;
    std::vector<Outcome> out;
    for (const std::string& n : names) {
        auto part = load(drawing, n, host_path, budget);
        std::move(part.begin(), part.end(), std::back_inserter(out));
    }
    return out;
}

std::vector<Outcome> load_all(Drawing& drawing, const std::optional<std::string>& host_path) {
    std::vector<std::string> names;
    for (const auto& [key, block] : drawing.blocks) {
        if (block->xrefPath && block->xrefStatus != Unloaded && !brivok_doc::tables::xref_dependent(key)) {
            names.push_back(key);
        }
    }
    return load_each(drawing, names, host_path);
}

}  // namespace brivok_engine::cmd::xref::load
