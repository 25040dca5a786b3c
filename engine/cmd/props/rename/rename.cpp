// RENAME: one named object of any table gets a new name and every reference follows. Layers,
// text styles and dimension styles are renamed by their own commands; linetypes, blocks and the
// simple tables here. Every refusal comes before the drawing is taken for writing.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/kit/command_call.hpp"
#include "doc/tables/layer.hpp"
#include "doc/tables/name.hpp"
#include "doc/tables/view.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/block_refs.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/props/msg.hpp"
#include "engine/cmd/props/rename/rename.hpp"
#include "engine/cmd/props/styles.hpp"
#include "engine/command.hpp"
#include "engine/hooks.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::props::rename {

namespace {

namespace ascii = brivok_base::ascii;
using brivok_doc::tables::same_name;

constexpr std::string_view kId = "rename";

EngineError refuse(std::string_view message) { return bad(kId, message); }

// Runs another command's run function; its refusal keeps that command's id.
std::expected<void, EngineError> run_other(Session& session, std::string_view id, std::span<const kit::TextArg> args) {
    const CommandSpec* spec = session.commands().find(id);
    if (spec == nullptr || spec->run == nullptr) return std::unexpected(EngineError::unknown_command(std::string(id)));
    auto r = kit::call_with_texts(session, *spec, args);
    if (!r) return std::unexpected(r.error());
    return {};
}

void follow(std::string& field, std::string_view old_name, std::string_view new_name) {
    if (same_name(field, old_name)) field = new_name;
}

std::expected<void, EngineError> linetype(Session& session, const std::string& from, const std::string& to) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    if (same_name(from, "ByBlock") || same_name(from, "ByLayer") || same_name(from, "Continuous")) {
        return std::unexpected(refuse(msg::fixed_linetype(from)));
    }
    // The new name is kept as given, surrounding blanks too, but it must survive a save.
    if (!valid_symbol_name(to)) return std::unexpected(refuse(msg::kInvalidLinetypeName));
    const brivok_doc::Drawing& shared = **doc;
    if (shared.linetype(to) != nullptr && !same_name(to, from)) return std::unexpected(refuse(msg::linetype_exists(to)));
    if (shared.linetype(from) == nullptr) return std::unexpected(refuse(msg::kNoSuchLinetype));
    // An xref's own symbols keep their names: its next load would bring the old one back.
    if (auto why = brivok_engine::msg::xref_refusal("linetype", shared.linetype(from)->name)) {
        return std::unexpected(refuse(*why));
    }

    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    brivok_doc::tables::find_named(drawing.linetypes, from)->name = to;
    drawing.rename_kept(brivok_doc::Drawing::Named::Linetype, from, to);
    for (auto& l : drawing.layers) follow(l.linetype, from, to);
    // So do the rows that layer states and the previous-state and isolation records put back.
    kit::layers::edit_kept_rows(drawing, [&](brivok_doc::tables::Layer& l) {
        if (!same_name(l.linetype, from)) return false;
        l.linetype = to;
        return true;
    });
    if (same_name(drawing.header.str("CELTYPE", "ByLayer"), from)) drawing.header.set_str("CELTYPE", to);
    follow_dim_names(drawing, Ref::Linetype, from, to);
    // A multiline style's elements too, or a save would find no linetype of that name and drop
    // the element's to ByLayer.
    for (auto& s : drawing.mline_styles) {
        for (auto& e : s.elements) follow(e.linetype, from, to);
    }
    repoint(drawing, Ref::Linetype, from, to);
    return {};
}

std::expected<void, EngineError> block(Session& session, const std::string& from, const std::string& to) {
    const std::string name(brivok_base::unicode::trim(to));
    if (!valid_name(name)) return std::unexpected(refuse(msg::kInvalidBlockName));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& shared = **doc;
    std::optional<std::string> old;
    for (const auto& [key, b] : shared.blocks) {
        if (same_name(key, from)) {
            old = key;
            break;
        }
    }
    if (!old) return std::unexpected(refuse(msg::kNoSuchBlock));
    if (old->starts_with('*') || shared.blocks.at(*old)->anonymous) return std::unexpected(refuse(msg::kAnonymousBlock));
    if (auto why = brivok_engine::msg::xref_refusal("block", *old)) return std::unexpected(refuse(*why));
    if (!same_name(name, *old) && shared.block(name) != nullptr) return std::unexpected(refuse(msg::block_exists(name)));

    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    auto node = drawing.blocks.extract(*old);
    auto moved = std::make_shared<brivok_doc::tables::Block>(*node.mapped());
    moved->name = name;
    const bool xref = moved->xrefPath.has_value() && !brivok_doc::tables::xref_dependent(*old);
    drawing.blocks.emplace(name, std::move(moved));
    // An xref's symbols carry its name ("OLD|WALL"): they follow it, or loading, binding and
    // detaching under the new name would never find them again.
    if (const auto renamed = hooks::xref_renamed(); xref && renamed != nullptr) renamed(drawing, *old, name);
    drawing.rename_kept(brivok_doc::Drawing::Named::Block, *old, name);
    repoint(drawing, Ref::Block, *old, name);
    if (same_name(drawing.header.str("INSNAME", ""), *old)) drawing.header.set_str("INSNAME", name);
    follow_dim_names(drawing, Ref::Block, *old, name);
    return {};
}

// Gives the stored name the record had.
template <class Table>
std::expected<std::string, EngineError> rename_row(Session& session, Table brivok_doc::Drawing::*table,
                                                   brivok_doc::Drawing::Named kind, std::string_view word,
                                                   const std::string& from, const std::string& name) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto& rows = (**doc).*table;
    if (!same_name(name, from) && brivok_doc::tables::find_named(rows, name) != nullptr) {
        return std::unexpected(refuse(msg::record_exists(name)));
    }
    const auto* row = brivok_doc::tables::find_named(rows, from);
    if (row == nullptr) return std::unexpected(refuse(msg::no_record(word, from)));
    if (word == "tablestyle" || word == "mleaderstyle") {
        const std::string_view shown = word == "tablestyle" ? "table style" : "multileader style";
        if (auto why = brivok_engine::msg::xref_refusal(shown, row->name)) return std::unexpected(refuse(*why));
    }
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    const std::string stored = std::exchange(brivok_doc::tables::find_named((**d).*table, from)->name, name);
    (**d).rename_kept(kind, stored, name);
    return stored;
}

// A view's layer snapshot is named after the view and goes with it: it follows the rename, or the
// view would restore whatever is later saved under its old name and deleting it would miss its
// own. A state already under the new name would pass for the view's snapshot, so it goes, as
// saving a view keeps one snapshot per name.
void follow_snapshot(brivok_doc::Drawing& d, const std::string& stored, const std::string& name) {
    brivok_doc::tables::NamedView* view = brivok_doc::tables::find_named(d.views, name);
    const std::string old_state = brivok_doc::tables::view_snapshot_name(stored);
    if (view == nullptr || !view->layerState || !same_name(*view->layerState, old_state)) return;
    const std::string state = brivok_doc::tables::view_snapshot_name(name);
    std::vector<brivok_doc::tables::LayerState> kept;
    kept.reserve(d.layer_states.size());
    bool moved = false;
    for (auto& s : d.layer_states) {
        if (!moved && same_name(s.name, old_state)) {
            s.name = state;
            moved = true;
        } else if (same_name(s.name, state)) {
            continue;
        }
        kept.push_back(std::move(s));
    }
    d.layer_states = std::move(kept);
    view->layerState = state;
}

// The multileader and table styles, views and UCSs.
std::expected<void, EngineError> simple(Session& session, std::string_view word, const std::string& from,
                                        const std::string& to) {
    const std::string name(brivok_base::unicode::trim(to));
    if (!valid_name(name)) return std::unexpected(refuse(msg::kInvalidName));
    const bool styles = word == "tablestyle" || word == "mleaderstyle";
    if (styles && same_name(from, "Standard")) return std::unexpected(refuse(msg::kStandardRename));
    using Named = brivok_doc::Drawing::Named;
    if (word == "ucs") {
        auto renamed = rename_row(session, &brivok_doc::Drawing::ucss, Named::Ucs, word, from, name);
        if (!renamed) return std::unexpected(renamed.error());
        return {};
    }
    if (word == "view") {
        auto renamed = rename_row(session, &brivok_doc::Drawing::views, Named::View, word, from, name);
        if (!renamed) return std::unexpected(renamed.error());
        follow_snapshot(**session.doc_mut(), *renamed, name);
        return {};
    }
    const bool tables = word == "tablestyle";
    auto renamed = tables ? rename_row(session, &brivok_doc::Drawing::table_styles, Named::TableStyle, word, from, name)
                          : rename_row(session, &brivok_doc::Drawing::mleader_styles, Named::MLeaderStyle, word, from, name);
    if (!renamed) return std::unexpected(renamed.error());
    brivok_doc::Drawing& drawing = **session.doc_mut();
    const std::string_view var = tables ? "CTABLESTYLE" : "CMLEADERSTYLE";
    if (same_name(drawing.header.str(var, "Standard"), from)) drawing.header.set_str(var, name);
    repoint(drawing, tables ? Ref::TableStyle : Ref::MLeaderStyle, from, name);
    return {};
}

}  // namespace

bool valid_name(std::string_view name) { return kit::valid_block_name(name); }

bool exists(const brivok_doc::Drawing& d, std::string_view word, std::string_view name) {
    using brivok_doc::tables::find_named;
    if (word == "ucs") return find_named(d.ucss, name) != nullptr;
    if (word == "view") return find_named(d.views, name) != nullptr;
    if (word == "block") return d.block(name) != nullptr;
    if (word == "layer") return d.layer(name) != nullptr;
    if (word == "style") return d.text_style(name) != nullptr;
    if (word == "linetype") return d.linetype(name) != nullptr;
    if (word == "dimstyle") return d.dim_style(name) != nullptr;
    if (word == "tablestyle") return find_named(d.table_styles, name) != nullptr;
    if (word == "mleaderstyle") return find_named(d.mleader_styles, name) != nullptr;
    return false;
}

std::expected<void, EngineError> rename_in(Session& session, std::string_view word, const std::string& from,
                                           const std::string& to) {
    const std::string table = ascii::lower(word);
    std::expected<void, EngineError> done;
    if (table == "layer") {
        if (session.commands().find("layer.set") == nullptr) return std::unexpected(refuse(msg::kNoLayerSet));
        const kit::TextArg args[] = {{"name", std::string(from)}, {"newName", std::string(to)}};
        done = run_other(session, "layer.set", args);
    } else if (table == "style" || table == "textstyle") {
        const kit::TextArg args[] = {{"from", std::string(from)}, {"to", std::string(to)}};
        done = run_other(session, "style.rename", args);
    } else if (table == "dimstyle") {
        const kit::TextArg args[] = {{"from", std::string(from)}, {"to", std::string(to)}};
        done = run_other(session, "dimstyle.rename", args);
    } else if (table == "ltype" || table == "linetype") {
        done = linetype(session, from, to);
    } else if (table == "block") {
        done = block(session, from, to);
    } else if (table == "ucs" || table == "view" || table == "tablestyle") {
        done = simple(session, table, from, to);
    } else if (table == "mleaderstyle" || table == "multileaderstyle") {
        done = simple(session, "mleaderstyle", from, to);
    } else {
        return std::unexpected(refuse(msg::kUnsupportedTable));
    }
    return done;
}

namespace {

// `table` defaults to layers and takes a few more words than the row lists (any case).
constexpr kit::Param kRenameParams[] = {kit::text("table").defaulted(), kit::text("from").required().bare_refusal(),
                                        kit::text("to").required().bare_refusal()};

std::expected<kit::Answer, EngineError> run_rename(Session& session, const kit::Params& p) {
    const auto table = p.opt_text("table");
    if (!table) return std::unexpected(table.error());
    const auto from = p.text("from");
    if (!from) return std::unexpected(from.error());
    const auto to = p.text("to");
    if (!to) return std::unexpected(to.error());
    if (auto done = rename_in(session, table->value_or("layer"), *from, *to); !done) {
        return std::unexpected(done.error());
    }
    return kit::Answer();
}

}  // namespace

// Defined with the typed face.
MachineResult rename_machine(Session& session);

const kit::Register rename_commands{
    kit::Command("rename", "Rename...", {.enabled = &has_doc, .undo = true})
        .menu({"Format", "Rename..."})
        .aliases({"ren", "-rename"})
        .params("{table: layer|linetype|style|dimstyle|block|mleaderstyle|tablestyle|view|ucs, from, to}")
        .machine(&rename_machine)
        .schema(kRenameParams)
        .run(&run_rename),
};

}  // namespace brivok_engine::cmd::props::rename
