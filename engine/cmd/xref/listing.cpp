// How the xref commands see the xrefs of a drawing: pattern selection, the record of one xref,
// the XREF listing and the text table of -XREF "?".
#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/cmd/kit/wildcard.hpp"
#include "engine/cmd/xref/msg.hpp"
#include "engine/cmd/xref/xref.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::xref {

namespace {
// More pieces than anyone types; a pattern from a file or a script cannot make the matching
// loop unbounded.
constexpr std::size_t kMaxPieces = 10'000;
}  // namespace

// Every piece cut from the text becomes one wildcard. A text that yields no pieces gives an empty
// vector, which selects nothing rather than everything.
std::vector<kit::Wildcard> patterns(std::string_view text) {
    std::vector<kit::Wildcard> out;
    for (std::string_view piece : kit::layers::name_pieces(text, kMaxPieces)) out.emplace_back(piece);
    return out;
}

// The pieces are alternatives: the first one that matches settles the answer, and an empty list
// matches no name.
bool matches_any(const std::vector<kit::Wildcard>& pieces, std::string_view name) {
    for (const auto& w : pieces) {
        if (w.matches(name)) return true;
    }
    return false;
}

std::vector<std::string> matching(const brivok_doc::Drawing& drawing, std::string_view pattern) {
    const auto pieces = patterns(pattern);
    std::vector<std::string> out;
    if (pieces.empty()) return out;
    // Walking the blocks rather than the pieces lists an xref once even when several pieces match
    // it, and in the order of the block table.
    for (const auto& [key, block] : drawing.blocks) {
        if (is_xref(*block) && matches_any(pieces, key)) out.push_back(key);
    }
    return out;
}

// Builds a snapshot that owns its strings. The drawing is only read, but the file search does look
// at the disk, so found_at can change between two calls on the same drawing.
XrefRecord record_of(const brivok_doc::Drawing& drawing, const brivok_doc::tables::Block& block,
                     const std::optional<std::string>& doc_path) {
    XrefRecord r;
    r.name = block.name;
    r.references = reference_count(drawing, block.name);
    // Only a loaded xref can become "Unreferenced". With 0 references an unloaded one still
    // reports its own status, since that is what explains the missing content.
    r.status = block.xrefStatus == Loaded && r.references == 0
                   ? std::string("Unreferenced")
                   : std::string(brivok_doc::tables::xref_status_name(block.xrefStatus));
    if (block.xrefPath) {
        // The folder the loading engine searches, so the file shown is the file loaded.
        if (auto f = load::find(*block.xrefPath, load::folder_of(doc_path))) r.found_at = load::path_text(*f);
    }
    // Counts the xref's own block, not its dependent blocks; after an unload this is 0 because the
    // block has been emptied.
    r.objects = block.entities.len();
    r.path = block.xrefPath;
    r.overlay = block.overlay;
    return r;
}

// A missing path or file is written as null instead of being left out, so each record has the same
// keys.
void serialize(brivok_base::json::Sink& sink, const XrefRecord& r) {
    sink.begin_object();
    sink.key("foundAt");
    if (r.found_at) {
        sink.string(*r.found_at);
    } else {
        sink.null();
    }
    sink.member("name", r.name);
    sink.member_uint("objects", r.objects);
    sink.key("path");
    if (r.path) {
        sink.string(*r.path);
    } else {
        sink.null();
    }
    sink.member_uint("references", r.references);
    sink.member("status", r.status);
    sink.member("type", r.overlay ? "Overlay" : "Attach");
    sink.end_object();
}

void serialize(brivok_base::json::Sink& sink, const std::vector<XrefRecord>& records) {
    sink.begin_array();
    for (const XrefRecord& r : records) serialize(sink, r);
    sink.end_array();
}

// Fails only when the session has no state to give; a pattern that matches nothing succeeds with
// an empty vector.
std::expected<std::vector<XrefRecord>, EngineError> records(const Session& session, std::string_view pattern) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    const brivok_doc::Drawing& d = *(*state)->current;
    std::vector<XrefRecord> out;
    for (const std::string& name : matching(d, pattern)) {
        if (auto b = d.block(name)) out.push_back(record_of(d, *b, (*state)->path));
    }
    return out;
}

// Passes the error of records on unchanged, and otherwise wraps the whole list under the single
// key "xrefs".
std::expected<kit::Answer, EngineError> listing(const Session& session, std::string_view pattern) {
    auto list = records(session, pattern);
    if (!list) return std::unexpected(list.error());
    kit::Answer a = kit::Answer::object();
    a.record("xrefs", *list);
    return a;
}

namespace {

// The widths are minimums, so nothing is cut off: the type normally starts 25 characters in, but
// after a 30-character name it starts 31 in and the later columns shift with it.
std::string row(std::string_view name, std::string_view type, std::string_view status, std::string_view path) {
    return fmt::format("{:<24} {:<8} {:<12} {}", name, type, status, path);
}

}  // namespace

void list(Session& session, const std::vector<XrefRecord>& listing) {
    session.echo(row("Xref name", "Type", "Status", "Path"));
    for (const XrefRecord& r : listing) {
        session.echo(row(r.name, r.overlay ? "Overlay" : "Attach", r.status, r.path.value_or("")));
    }
    // Echoed for an empty list too, so the header is never the last line.
    session.echo(msg::total(listing.size()));
}

// Keeps the order of the outcomes, and within each one the message comes before its warnings.
void echo_all(Session& session, const std::vector<load::Outcome>& outcomes) {
    for (const auto& o : outcomes) {
        for (const std::string& line : o.lines()) session.echo(line);
    }
}

}  // namespace brivok_engine::cmd::xref
