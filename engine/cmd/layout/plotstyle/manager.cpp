// `stylesmanager`: lists, shows, creates, edits, deletes, reads and writes plot style tables.
// Built-in tables are never changed: editing one stores an edited copy in the drawing, which
// then hides it until deleted. Each action checks everything on a copy before it stores.
#include <algorithm>

#include "base/ascii.hpp"
#include "base/file.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "doc/plot_style.hpp"
#include "doc/plot_style_lookup.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/drawing_source.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/cmd/layout/plotstyle/plotstyle.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layout::plotstyle {

namespace ascii = brivok_base::ascii;
namespace quote = brivok_base::quote;
using brivok_doc::tables::same_name;

namespace {

using manager::fail;
using manager::kMaxChars;

constexpr std::size_t kMaxNamedStyles = 1024;
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{4} << 20;

std::string path_text(std::string_view path) { return quote::text(path, 4096); }

std::string cut(std::string_view text) { return std::string(brivok_base::utf8::first_chars(text, kMaxChars)); }

bool in_drawing(const brivok_doc::Drawing& drawing, std::string_view name) {
    return std::ranges::any_of(drawing.plot_style_tables, [&](const auto& t) { return t && same_name(t->name, name); });
}

Json table_json(const ps::PlotStyleTable& table) {
    try {
        return brivok_doc::json::to_value(table);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The table a "name" parameter names, in the active drawing or built in.
struct Named {
    std::string name;
    DrawingPtr drawing;
    ps::PlotStyleTable table;
};
std::expected<Named, EngineError> named_table(const Session& session, const kit::Params& p) {
    auto name = table_name(p);
    if (!name) return std::unexpected(name.error());
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    auto table = find_table(**d, *name);
    if (!table) return std::unexpected(table.error());
    return Named{std::move(*name), std::move(*d), std::move(*table)};
}

std::expected<Json, EngineError> list(const Session& session) {
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    Json tables = Json::array();
    for (const auto& name : ps::plot_style_table_names(**d))
        if (auto t = ps::plot_style_table(**d, name)) tables.push_back(table_summary(**d, *t));
    return Json{{"tables", std::move(tables)}};
}

std::expected<Json, EngineError> get(const Session& session, const kit::Params& p) {
    auto found = named_table(session, p);
    if (!found) return std::unexpected(found.error());
    auto& [name, d, table] = *found;
    const Json summary = table_summary(*d, table);
    Json out = table_json(table);
    if (!out.is_object()) return out;
    out["inDrawing"] = summary["inDrawing"];
    out["builtin"] = summary["builtin"];
    return out;
}

// ".ctb" for a colour-dependent table, ".stb" for a named one: appended unless the name already
// ends in it; ending in the other one is refused.
std::expected<std::string, EngineError> suffixed(std::string name, ps::PlotStyleKind kind) {
    const bool named = kind == ps::PlotStyleKind::Named;
    const std::string_view own = named ? ".stb" : ".ctb";
    const std::string_view other = named ? ".ctb" : ".stb";
    const std::string lower = ascii::lower(name);
    if (lower.size() >= own.size() && lower.ends_with(own)) return name;
    if (lower.size() >= other.size() && lower.ends_with(other))
        return std::unexpected(fail(msg::table_suffix(named, own)));
    return name + std::string(own);
}

std::expected<ps::PlotStyleTable, EngineError> fresh_table(const kit::Params& p, std::string_view name) {
    bool named = ascii::lower(name).ends_with(".stb");
    auto given = p.opt_text("kind");
    if (!given) return std::unexpected(given.error());
    if (const auto& kind = *given) {
        const std::string word = ascii::lower(*kind);
        if (word == "colordependent" || word == "ctb") {
            named = false;
        } else if (word == "named" || word == "stb") {
            named = true;
        } else {
            return std::unexpected(fail(msg::kKindWord));
        }
    }
    if (named) return ps::PlotStyleTable::named("", "", {});
    return ps::PlotStyleTable::color_dependent(
        "", "", [](std::uint8_t i) { return ps::PlotStyle::object(msg::color_style(i)); });
}

std::expected<Json, EngineError> create(Session& session, const kit::Params& p) {
    auto name = table_name(p);
    if (!name) return std::unexpected(name.error());
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());

    auto from = p.opt_text("from");
    if (!from) return std::unexpected(from.error());
    std::expected<ps::PlotStyleTable, EngineError> table = *from ? find_table(**d, **from) : fresh_table(p, *name);
    if (!table) return std::unexpected(table.error());
    auto full = suffixed(std::move(*name), table->kind);
    if (!full) return std::unexpected(full.error());
    if (in_drawing(**d, *full))
        return std::unexpected(fail(msg::table_exists(quote::text(*full))));

    table->name = std::move(*full);
    auto description = p.opt_text("description");
    if (!description) return std::unexpected(description.error());
    if (*description) table->description = cut(**description);
    ps::PlotStyleTable clean = std::move(*table).sanitized();
    Json summary = table_summary(**d, clean);
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    store(**drawing, std::move(clean));
    return summary;
}

std::expected<void, EngineError> remove_style(ps::PlotStyleTable& table, std::string_view table_name,
                                              std::string_view given) {
    if (table.kind == ps::PlotStyleKind::ColorDependent)
        return std::unexpected(fail(msg::kAlways255));
    const std::string_view wanted = brivok_base::unicode::trim(given);
    if (ascii::iequals(wanted, "Normal")) return std::unexpected(fail(msg::kNormalKept));
    if (std::erase_if(table.styles, [&](const ps::PlotStyle& s) { return ascii::iequals(s.name, wanted); }) == 0)
        return std::unexpected(fail(msg::no_style(quote::text(table_name), quote::text(given))));
    return {};
}

std::expected<void, EngineError> set_style(ps::PlotStyleTable& table, std::string_view table_name, const Json& style) {
    const Json* given = nullptr;
    if (style.is_object()) {
        if (auto it = style.find("name"); it != style.end()) given = &*it;
    }
    const std::string_view wanted =
        given != nullptr && given->is_string() ? brivok_base::unicode::trim(given->get_ref<const std::string&>()) : "";
    if (wanted.empty()) return std::unexpected(fail(msg::kStyleNameRequired));
    auto it = std::ranges::find_if(table.styles, [&](const ps::PlotStyle& s) { return ascii::iequals(s.name, wanted); });
    if (it != table.styles.end()) return edit_style(*it, style);

    if (table.kind == ps::PlotStyleKind::ColorDependent)
        return std::unexpected(fail(msg::no_colour_style(quote::text(table_name), quote::text(wanted))));
    if (table.styles.size() >= kMaxNamedStyles) return std::unexpected(fail(msg::kTooManyStyles));
    table.styles.push_back(ps::PlotStyle::object(cut(wanted)));
    return edit_style(table.styles.back(), style);
}

std::expected<Json, EngineError> set(Session& session, const kit::Params& p) {
    auto found = named_table(session, p);
    if (!found) return std::unexpected(found.error());
    auto& [name, d, table] = *found;

    auto description = p.opt_text("description");
    if (!description) return std::unexpected(description.error());
    if (*description) table.description = cut(**description);
    auto removed = p.opt_text("removeStyle");
    if (!removed) return std::unexpected(removed.error());
    if (*removed) {
        if (auto r = remove_style(table, name, **removed); !r) return std::unexpected(r.error());
    }
    auto style = p.opt_value("style");
    if (!style) return std::unexpected(style.error());
    if (*style != nullptr) {
        if (auto r = set_style(table, name, **style); !r) return std::unexpected(r.error());
    }

    ps::PlotStyleTable clean = std::move(table).sanitized();
    Json out = table_json(clean);
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    store(**drawing, std::move(clean));
    return out;
}

std::expected<Json, EngineError> remove(Session& session, const kit::Params& p) {
    auto name = table_name(p);
    if (!name) return std::unexpected(name.error());
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    if (!in_drawing(**d, *name))
        return std::unexpected(fail(msg::not_kept(quote::text(*name))));
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    std::erase_if((*drawing)->plot_style_tables, [&](const auto& t) { return t && same_name(t->name, *name); });
    return Json{{"deleted", *name}};
}

std::expected<std::string, EngineError> read_table_file(const std::string& path) {
    auto bytes = brivok_base::read_file(path, kMaxFileBytes);
    if (!bytes) {
        if (bytes.error().kind == brivok_base::FileError::Kind::TooLarge)
            return std::unexpected(fail(msg::table_file_too_large(path_text(path))));
        return std::unexpected(fail(msg::path_failed(path_text(path), bytes.error().reason)));
    }
    std::string text(bytes->begin(), bytes->end());
    if (!brivok_base::utf8::valid(text))
        return std::unexpected(fail(msg::not_utf8(path_text(path))));
    return text;
}

std::expected<Json, EngineError> load(Session& session, const kit::Params& p) {
    std::string text;
    auto given = p.opt_text("text");
    if (!given) return std::unexpected(given.error());
    auto path = p.opt_text("path");
    if (!path) return std::unexpected(path.error());
    if (*given) {
        text = std::move(**given);
    } else if (*path) {
        auto read = read_table_file(**path);
        if (!read) return std::unexpected(read.error());
        text = std::move(*read);
    } else {
        return std::unexpected(fail(msg::kPathOrText));
    }
    auto table = ps::PlotStyleTable::from_file_text(text);
    if (!table) return std::unexpected(fail(table.error().message()));
    if (auto name = table_name(p)) table->name = std::move(*name);
    if (table->name.empty()) return std::unexpected(fail(msg::kTableUnnamed));

    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    Json summary = table_summary(**d, *table);
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    store(**drawing, std::move(*table));
    return summary;
}

std::expected<Json, EngineError> save(const Session& session, const kit::Params& p) {
    auto found = named_table(session, p);
    if (!found) return std::unexpected(found.error());
    auto& [name, d, table] = *found;
    auto text = table.to_file_text();
    if (!text) return std::unexpected(fail(text.error().message()));

    // A `path` of the wrong type is refused: taken as absent it would give the text instead.
    const auto given = p.opt_text("path");
    if (!given) return std::unexpected(given.error());
    const auto& path = *given;
    if (!path) return Json{{"name", name}, {"text", *text}};
    if (kit::open_drawing_file(session, *path))
        return std::unexpected(fail(msg::path_failed(path_text(*path), kit::msg::kOpenDrawingFile)));
    // A unique temporary file renamed over the target: the old file survives a failed write.
    if (auto written = brivok_base::write_file_atomic(*path, *text); !written)
        return std::unexpected(fail(msg::path_failed(path_text(*path), written.error().reason)));
    return Json{{"name", name}, {"path", *path}, {"bytes", text->size()}};
}

}  // namespace

EngineError manager::fail(std::string_view message) {
    return EngineError::bad_params("stylesmanager", std::string(message));
}

std::expected<std::string, EngineError> table_name(const kit::Params& p) {
    auto given = p.opt_text("name");
    if (!given) return std::unexpected(given.error());
    if (*given) {
        const std::string_view trimmed = brivok_base::unicode::trim(**given);
        if (!trimmed.empty()) return cut(trimmed);
    }
    return std::unexpected(p.refuse("name"));
}

std::expected<ps::PlotStyleTable, EngineError> find_table(const brivok_doc::Drawing& drawing, std::string_view name) {
    auto t = ps::plot_style_table(drawing, name);
    if (!t) return std::unexpected(fail(msg::no_table(quote::text(name))));
    return *t;
}

Json table_summary(const brivok_doc::Drawing& drawing, const ps::PlotStyleTable& table) {
    const bool kept = in_drawing(drawing, table.name);
    return Json{{"name", table.name},
                {"description", table.description},
                {"kind", std::string(ps::word(table.kind))},
                {"styles", table.styles.size()},
                {"inDrawing", kept},
                {"builtin", !kept && ps::PlotStyleTable::builtin(table.name).has_value()}};
}

void store(brivok_doc::Drawing& drawing, ps::PlotStyleTable table) {
    auto value = std::make_shared<const ps::PlotStyleTable>(std::move(table));
    auto& tables = drawing.plot_style_tables;
    auto it = std::ranges::find_if(tables, [&](const auto& t) { return t && same_name(t->name, value->name); });
    if (it != tables.end()) {
        *it = std::move(value);
    } else {
        tables.push_back(std::move(value));
    }
}

namespace {

constexpr kit::Param kStylesmanagerParams[] = {
    kit::text("action"),
    kit::text("name").refused_as("`name` (the table) is required"),
    kit::text("kind"),
    kit::text("from"),
    kit::text("description"),
    kit::value("style"),
    kit::text("removeStyle"),
    kit::text("path"),
    kit::text("text"),
};

std::expected<Json, EngineError> stylesmanager(Session& session, const kit::Params& p) {
    auto given = p.opt_text("action");
    if (!given) return std::unexpected(given.error());
    const std::string action = ascii::lower(given->value_or("list"));
    if (action == "list") return list(session);
    if (action == "get") return get(session, p);
    if (action == "new") return create(session, p);
    if (action == "set") return set(session, p);
    if (action == "delete") return remove(session, p);
    if (action == "load") return load(session, p);
    if (action == "save") return save(session, p);
    return std::unexpected(
        fail(msg::unknown_action(quote::text(action))));
}

std::expected<kit::Answer, EngineError> run_stylesmanager(Session& session, const kit::Params& p) {
    auto r = stylesmanager(session, p);
    if (!r) return std::unexpected(r.error());
    return kit::answer_of(*r);
}

}  // namespace

const kit::Register manager_commands{
    kit::Command("stylesmanager", "Plot Style Manager...", {.enabled = &has_doc, .undo = true})
        .menu({"File", "Plot Styles..."})
        .params(
            "{action?: list (default)|get|new|set|delete|load|save, name?: table (\"x.ctb\"/\"x.stb\"), kind?: "
            "colorDependent|named (new), from?: table to copy (new), description?, style?: {name, color?: "
            "\"#rrggbb\"|null, grayscale?, screening?: 0-100, linetype?: name|null, lineweight?: mm|null, end?, "
            "join?, fill?, description?} (set), removeStyle?: name (set, named tables), path? (load/save; save "
            "without one returns `text`), text? (load)}")
        .schema(kStylesmanagerParams)
        .machine(nullptr)
        .run(&run_stylesmanager),
};

}  // namespace brivok_engine::cmd::layout::plotstyle
