// DATAEXTRACTION's JSON face and the extraction itself: gathering the references, the tag
// columns, combined or one row per reference, the text file and the table entity.
#include "engine/cmd/block/extract/extract.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <tuple>
#include <unordered_set>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/file.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "doc/entity/table.hpp"
#include "doc/json.hpp"
#include "doc/table_style.hpp"
#include "doc/tables/block.hpp"
#include "engine/cmd/block/attribs/attribs.hpp"
#include "engine/cmd/block/block.hpp"
#include "engine/cmd/block/extract/msg.hpp"
#include "engine/cmd/block/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/drawing_source.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/refusal_as.hpp"
#include "engine/cmd/kit/tables.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::extract {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;
using Type = ent::EntityKind::Type;

namespace {

constexpr std::string_view kDataExtractionId = "dataextraction";

// The references the extraction takes, in candidate order.
std::expected<std::vector<Found>, EngineError> gather(const Session& session, const Json& params,
                                                      const Options& options) {
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    const brivok_doc::Drawing& d = **drawing;
    std::vector<brivok_doc::store::EntityPtr> candidates;
    if (member(params, "handles") != nullptr || member(params, "handle") != nullptr) {
        auto handles = targets(session, params);
        if (!handles) return std::unexpected(handles.error());
        for (Handle h : *handles) {
            if (auto e = d.entity(h)) candidates.push_back(std::move(e));
        }
    } else {
        for (const auto& e : d.model) candidates.push_back(e);
        for (const auto& layout : d.layouts) {
            for (const auto& e : layout.entities) candidates.push_back(e);
        }
    }
    const attribs::NameList blocks(options.blocks);
    std::vector<Found> out;
    for (const auto& e : candidates) {
        const auto* ins = e->kind.get_if<Type::Insert>();
        if (ins == nullptr || ins->block.starts_with('*')) continue;
        const auto block = d.block(ins->block);
        if ((block && block->anonymous) || !blocks.matches(ins->block)) continue;
        out.push_back(Found{block ? block->name : ins->block, e->handle.hex(), e->common.layer, values(d, *ins),
                            ins->insert.x, ins->insert.y, ins->rotation * 180.0 / std::numbers::pi, block != nullptr});
    }
    return out;
}

// The tag columns in the order first met, at most kMaxTagColumns.
std::vector<std::string> tag_columns(const std::vector<Found>& found, std::string_view patterns) {
    const attribs::NameList tags(patterns);
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const auto& f : found) {
        if (out.size() >= kMaxTagColumns) break;
        for (const auto& [tag, value] : f.values) {
            if (out.size() >= kMaxTagColumns) break;
            if (!seen.contains(tag) && tags.matches(tag)) {
                seen.insert(tag);
                out.push_back(tag);
            }
        }
    }
    return out;
}

std::vector<std::string> tag_cells(const Found& f, const std::vector<std::string>& tags) {
    std::vector<std::string> out;
    out.reserve(tags.size());
    for (const auto& t : tags) {
        const auto it = std::find_if(f.values.begin(), f.values.end(), [&](const auto& p) { return p.first == t; });
        out.push_back(it != f.values.end() ? it->second : std::string());
    }
    return out;
}

// Width of a column for `chars` characters in the style.
double column_width(const brivok_doc::tables::TableStyle& style, std::size_t chars) {
    const double n = static_cast<double>(std::clamp<std::size_t>(chars, 1, 80));
    return 2 * style.margin + n * style.textHeight * 0.9 + style.textHeight;
}

std::expected<Handle, EngineError> insert_table(Session& session, brivok_geom::Vec2 at,
                                                const std::optional<std::string>& title, const Output& out) {
    const auto style = kit::tables::style_of(session);
    std::vector<std::vector<std::string>> cells;
    cells.reserve(out.rows.size());
    for (const auto& row : out.rows) {
        std::vector<std::string> texts;
        for (const auto& c : row) texts.push_back(c.text());
        cells.push_back(std::move(texts));
    }
    ent::Table table = kit::tables::make_table(style, at.x, at.y, out.rows.size(), out.columns.size(), std::nullopt,
                                          std::nullopt, title, out.columns, cells);
    for (std::size_t i = 0; i < out.columns.size() && i < table.colWidths.size(); ++i) {
        std::size_t longest = brivok_base::utf8::count(out.columns[i]);
        for (const auto& row : cells) {
            if (i < row.size()) longest = std::max(longest, brivok_base::utf8::count(row[i]));
        }
        table.colWidths[i] = column_width(style, longest);
    }
    return session.add_entity(ent::EntityKind(std::move(table)));
}

}  // namespace

std::string Cell::text() const {
    if (const auto* n = std::get_if<std::uint64_t>(&value)) return std::to_string(*n);
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    std::string t = fmt::format("{:.4f}", std::get<double>(value));
    if (t.find('.') != std::string::npos) {
        t.erase(t.find_last_not_of('0') + 1);
        if (t.back() == '.') t.pop_back();
    }
    return t == "-0" ? "0" : t;
}

Json Cell::json() const {
    if (const auto* n = std::get_if<std::uint64_t>(&value)) return Json(*n);
    if (const auto* s = std::get_if<std::string>(&value)) return Json(*s);
    return kit::number(std::get<double>(value));
}

TagValues values(const brivok_doc::Drawing& drawing, const ent::Insert& ref) {
    TagValues out;
    for (const auto& a : ref.attribs) out.emplace_back(ascii::upper(a.tag), a.text.value);
    if (const auto block = drawing.block(ref.block)) {
        for (const auto& e : block->entities) {
            const auto* def = e->kind.get_if<Type::AttDef>();
            if (def == nullptr || !def->constant) continue;
            const bool known = std::any_of(out.begin(), out.end(), [&](const auto& p) {
                return ascii::iequals(p.first, def->tag);
            });
            if (!known) out.emplace_back(ascii::upper(def->tag), def->text.value);
        }
    }
    return out;
}

Output table(const std::vector<Found>& found, const std::vector<std::string>& tags, bool combine) {
    Output out;
    auto text_cells = [](std::vector<Cell>& row, std::vector<std::string> cells) {
        for (auto& c : cells) row.push_back(Cell{std::move(c)});
    };
    if (combine) {
        out.columns = {"Count", "Name"};
        out.columns.insert(out.columns.end(), tags.begin(), tags.end());
        struct Group {
            std::string name;
            std::vector<std::string> cells;
            std::uint64_t count = 0;
        };
        // Keys compare byte by byte: the upper-cased name, then the tag cells column by column.
        // The stored name comes between: blocks whose names differ only in case, as a file may
        // hold them, are counted apart; references to a missing block group in any case.
        std::map<std::tuple<std::string, std::string, std::vector<std::string>>, Group> groups;
        for (const auto& f : found) {
            auto key = std::tuple{ascii::upper(f.name), f.defined ? f.name : std::string(), tag_cells(f, tags)};
            auto it = groups.find(key);
            if (it == groups.end()) it = groups.emplace(key, Group{f.name, std::get<2>(key), 0}).first;
            if (it->second.count < std::numeric_limits<std::uint64_t>::max()) ++it->second.count;
        }
        for (auto& [key, g] : groups) {
            std::vector<Cell> row{Cell{g.count}, Cell{g.name}};
            text_cells(row, std::move(g.cells));
            out.rows.push_back(std::move(row));
        }
        return out;
    }
    out.columns = {"Name", "Handle", "Layer", "Position X", "Position Y", "Rotation"};
    out.columns.insert(out.columns.end(), tags.begin(), tags.end());
    std::vector<std::pair<std::string, const Found*>> order;
    order.reserve(found.size());
    for (const auto& f : found) order.emplace_back(ascii::upper(f.name), &f);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, f] : order) {
        std::vector<Cell> row{Cell{f->name}, Cell{f->handle}, Cell{f->layer}, Cell{f->x}, Cell{f->y}, Cell{f->rotation}};
        text_cells(row, tag_cells(*f, tags));
        out.rows.push_back(std::move(row));
    }
    return out;
}

std::string csv(const Output& out, char separator) {
    std::string text;
    auto line = [&](auto fields) {
        bool first = true;
        for (const auto& f : fields) {
            if (!first) text += separator;
            first = false;
            text += csv_field(f, separator);
        }
        text += "\r\n";
    };
    line(out.columns);
    for (const auto& row : out.rows) {
        std::vector<std::string> fields;
        for (const auto& c : row) fields.push_back(c.text());
        line(fields);
    }
    return text;
}

char separator_for(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = last.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return ',';
    return ascii::iequals(last.substr(dot + 1), "txt") ? '\t' : ',';
}

std::expected<Json, EngineError> extract(Session& session, const Json& params, const Options& options,
                                         const std::optional<std::string>& file, std::optional<brivok_geom::Vec2> at,
                                         const std::optional<std::string>& title) {
    auto found = gather(session, params, options);
    if (!found) return std::unexpected(found.error());
    const Output out = table(*found, tag_columns(*found, options.tags), options.combine);
    Json rows = Json::array();
    for (const auto& row : out.rows) {
        Json r = Json::array();
        for (const auto& c : row) r.push_back(c.json());
        rows.push_back(std::move(r));
    }
    Json result{{"columns", out.columns}, {"rows", std::move(rows)}};
    // Checked before anything is made.
    if (at && (out.rows.size() > kMaxTableRows || out.columns.size() > kMaxTableColumns)) {
        return std::unexpected(kit::message(msg::too_much(out.rows.size(), out.columns.size())));
    }
    if (file && kit::open_drawing_file(session, *file)) {
        return std::unexpected(kit::message(msg::write_failed(*file, kit::msg::kOpenDrawingFile)));
    }
    if (at) {
        auto made = insert_table(session, *at, title, out);
        if (!made) return std::unexpected(made.error());
        result["table"] = made->hex();
    }
    // Written last: a table that can't be added leaves no file, and a failed write takes the
    // table back with the rest of the failed command.
    if (file) {
        // Replaced atomically: a failed write leaves the old file as it was.
        if (auto written = brivok_base::write_file_atomic(*file, csv(out, separator_for(*file))); !written) {
            return std::unexpected(kit::message(msg::write_failed(*file, written.error().reason)));
        }
        result["file"] = *file;
    }
    return result;
}

// The machine of both rows (extract_machine.cpp).
MachineResult extract_machine(Session& session);

namespace {

// `handles` is read as given: one of null still chooses the given objects (the selection), where
// a missing one takes every reference. `at` keeps its own refusal. Texts that are blank count
// as none.
constexpr kit::Param kExtractParams[] = {
    kit::text("blocks"),   kit::text("tags"), kit::value("handles"), kit::value("handle").unlisted(),
    kit::boolean("combine"), kit::text("file"), kit::value("at"),      kit::text("title"),
};

std::expected<Json, EngineError> extract_call(Session& session, const Json& params) {
    auto text = [&](std::string_view key) -> std::optional<std::string> {
        auto s = str_param(params, key);
        if (!s || brivok_base::unicode::is_blank(*s)) return std::nullopt;
        return s;
    };
    Options options;
    options.blocks = text("blocks").value_or("*");
    options.tags = text("tags").value_or("*");
    options.combine = bool_or(params, "combine", true);
    std::optional<brivok_geom::Vec2> at;
    if (const Json* v = member(params, "at"); v != nullptr && !v->is_null()) {
        at = point_value(*v);
        if (!at) return std::unexpected(bad(kDataExtractionId, msg::kAtPoint));
        if (!blocks::within_reach(*at)) {
            return std::unexpected(bad(kDataExtractionId, blocks::msg::point_out_of_reach("at")));
        }
    }
    const auto file = text("file");
    const auto title = str_param(params, "title");
    return extract(session, params, options, file, at, title);
}

// The typed values are checked first, in the reader's order and in DATAEXTRACTION's name for
// both rows; the reader then works on the call as given.
std::expected<kit::Answer, EngineError> run_dataextraction(Session& session, const kit::Params& p) {
    const auto as_extract = [](EngineError e) { return std::unexpected(kit::refusal_as(kDataExtractionId, std::move(e))); };
    for (std::string_view key : {"blocks", "tags"}) {
        if (auto t = p.opt_text(key); !t) return as_extract(t.error());
    }
    if (auto combine = p.opt_boolean("combine"); !combine) return as_extract(combine.error());
    for (std::string_view key : {"file", "title"}) {
        if (auto t = p.opt_text(key); !t) return as_extract(t.error());
    }
    for (std::string_view key : {"handles", "handle", "at"}) {
        if (auto v = p.opt_value(key); !v) return as_extract(v.error());
    }
    auto r = extract_call(session, p.whole());
    if (!r) return std::unexpected(std::move(r.error()));
    return kit::answer_of(*r);
}

constexpr std::string_view kExtractRow =
    "{blocks?: \"A*,B\" (block names, wildcards, default *), tags?: attribute tags to include (wildcards, "
    "default *), handles? (default: the block references in model space and every layout), combine?: bool "
    "(default true: identical rows once, with a Count column; false: one row per reference with handle, "
    "layer, position and rotation), file?: path (.csv; .txt is tab-separated), at?: [x,y] (insert a table "
    "there), title?: table title} \u2192 {columns, rows, file?, table?}";

}  // namespace

const kit::Register extract_commands{
    kit::Command("dataextraction", "Data Extraction...", {.enabled = &has_doc, .undo = true})
        .menu({"Tools", "Data Extraction..."})
        .aliases({"dx"})
        .params(kExtractRow)
        .machine(&extract_machine)
        .schema(kExtractParams)
        .run(&run_dataextraction),
    kit::Command("eattext", "Data Extraction...", {.enabled = &has_doc, .undo = true})
        .params(kExtractRow)
        .machine(&extract_machine)
        .schema(kExtractParams)
        .run(&run_dataextraction),
};

}  // namespace brivok_engine::cmd::extract
