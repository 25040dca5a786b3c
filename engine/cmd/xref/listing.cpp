// How the xref commands see the xrefs of a drawing: pattern selection, the record of one xref,
// the XREF listing and the text table of -XREF "?".
#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/select/wildcard.hpp"
#include "engine/cmd/xref/msg.hpp"
#include "engine/cmd/xref/xref.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::xref {

std::vector<std::string> matching(const brivok_doc::Drawing& drawing, std::string_view pattern) {
    std::vector<qselect::Wildcard> pieces;
    std::size_t at = 0;
    while (at <= pattern.size()) {
        std::size_t comma = pattern.find(',', at);
        if (comma == std::string_view::npos) comma = pattern.size();
        const std::string_view piece = brivok_base::unicode::trim(pattern.substr(at, comma - at));
        if (!piece.empty()) pieces.emplace_back(piece);
        at = comma + 1;
    }
    std::vector<std::string> out;
    if (pieces.empty()) return out;
    for (const auto& [key, block] : drawing.blocks) {
        if (!is_xref(*block)) continue;
        for (const auto& w : pieces) {
            if (w.matches(key)) {
                out.push_back(key);
                break;
            }
        }
    }
    return out;
}

Json describe(const brivok_doc::Drawing& drawing, const brivok_doc::tables::Block& block,
              const std::optional<std::string>& doc_path) {
    const std::size_t refs = reference_count(drawing, block.name);
    const std::string status = block.xrefStatus == Loaded && refs == 0
                                   ? std::string("Unreferenced")
                                   : std::string(brivok_doc::tables::xref_status_name(block.xrefStatus));
    Json found = nullptr;
    if (block.xrefPath) {
        std::optional<std::filesystem::path> folder;
        if (doc_path) {
            const std::filesystem::path parent = std::filesystem::path(*doc_path).parent_path();
            if (!parent.empty()) folder = parent;
        }
        if (auto f = load::find(*block.xrefPath, folder)) found = load::path_text(*f);
    }
    return Json{{"foundAt", std::move(found)},
                {"name", block.name},
                {"objects", block.entities.len()},
                {"path", block.xrefPath ? Json(*block.xrefPath) : Json(nullptr)},
                {"references", refs},
                {"status", status},
                {"type", block.overlay ? "Overlay" : "Attach"}};
}

std::expected<Json, EngineError> listing(const Session& session, std::string_view pattern) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    const brivok_doc::Drawing& d = *(*state)->current;
    Json records = Json::array();
    for (const std::string& name : matching(d, pattern)) {
        if (auto b = d.block(name)) records.push_back(describe(d, *b, (*state)->path));
    }
    return Json{{"xrefs", std::move(records)}};
}

std::expected<Json, EngineError> run_xref(Session& session, const Json&) {
    auto r = listing(session, "*");
    if (r && (*r)["xrefs"].empty()) session.echo(std::string(msg::kNoXrefs));
    return r;
}

namespace {

std::string text_of(const Json& entry, const char* key) {
    if (!entry.is_object()) return {};
    auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string row(std::string_view name, std::string_view type, std::string_view status, std::string_view path) {
    return fmt::format("{:<24} {:<8} {:<12} {}", name, type, status, path);
}

}  // namespace

void list(Session& session, const Json* listing) {
    const Json* entries = nullptr;
    if (listing != nullptr && listing->is_object()) {
        auto it = listing->find("xrefs");
        if (it != listing->end() && it->is_array()) entries = &*it;
    }
    session.echo(row("Xref name", "Type", "Status", "Path"));
    std::size_t n = 0;
    if (entries != nullptr) {
        for (const Json& e : *entries) {
            session.echo(row(text_of(e, "name"), text_of(e, "type"), text_of(e, "status"), text_of(e, "path")));
            ++n;
        }
    }
    session.echo(msg::total(n));
}

void echo_all(Session& session, const std::vector<load::Outcome>& outcomes) {
    for (const auto& o : outcomes) session.echo(o.message());
}

}  // namespace brivok_engine::cmd::xref
