// TABLEEXPORT: a table's cells as separated text, returned and optionally written to a file.
#include <algorithm>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/file.hpp"
#include "base/json_sink.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/drawing_source.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/names.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/kit/tables.hpp"
#include "engine/cmd/table/cells/cells.hpp"
#include "engine/cmd/table/msg.hpp"
#include "engine/cmd/table/table.hpp"
#include "engine/error.hpp"
#include "engine/session.hpp"
#include "render/table.hpp"

namespace brivok_engine::cmd::tables::cells {

namespace ent = brivok_doc::entity;

namespace {

constexpr std::string_view kExportId = "tableexport";

constexpr kit::Param kExportParams[] = {kit::handles(), kit::text("path"), kit::text("separator")};

std::expected<char, EngineError> separator(const kit::Params& p) {
    const auto given = p.opt_text("separator");
    if (!given) return std::unexpected(given.error());
    if (!*given) return ',';
    if (**given == "tab" || **given == "\t") return '\t';
    if (**given == "," || **given == ";") return (*given)->front();
    std::string quoted;
    brivok_base::json::append_string(quoted, **given);
    return std::unexpected(p.bad(msg::unsupported_separator(quoted)));
}

// One export: the table's text, written to the path when one is given.
struct Exported {
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::string csv;
};

// The table as the edit frame finds it; the drawing is only read.
std::expected<Exported, EngineError> export_table(const Session& session, Handle h, char sep, const std::string& path) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const Table* t = table_of(**doc, h);
    if (t == nullptr) return std::unexpected(bad(kExportId, msg::kNotATable));
    Exported out{t->cells.size(), t->colWidths.size(), table_csv(*t, sep)};
    if (!path.empty()) {
        if (kit::open_drawing_file(session, path)) {
            return std::unexpected(bad(kExportId, brivok_engine::msg::path_error(path, kit::msg::kOpenDrawingFile)));
        }
        if (auto w = brivok_base::write_file_atomic(path, out.csv); !w) {
            return std::unexpected(bad(kExportId, brivok_engine::msg::path_error(path, w.error().reason)));
        }
    }
    return out;
}

class ExportM final : public Interactive {
public:
    std::string name() const override { return "TABLEEXPORT"; }

    Prompt prompt(const Session& session) const override {
        if (!table_) return table_pick_prompt();
        return Prompt(std::string(msg::kFileNamePrompt), Accept{.text = true, .enter = true})
            .with_default(default_path(session))
            .whole_line();
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        if (!table_) {
            if (in.is(Input::Kind::Enter)) return Step::Cancel;
            table_ = pick_table(session, in);
            return Step::Continue;
        }
        std::string path;
        if (in.is(Input::Kind::Enter)) {
            path = default_path(session);
        } else if (in.is(Input::Kind::Text)) {
            // Double quotes around the path, as one holding a space may be typed, are dropped.
            path = std::string(kit::unquoted(in.str()));
        } else {
            return Step::Continue;
        }
        auto r = export_table(session, *table_, ',', path);
        if (!r) return std::unexpected(r.error());
        if (!path.empty()) session.echo(msg::exported_to(path));
        return Step::Done;
    }

private:
    std::optional<Handle> table_;
};

}  // namespace

std::string table_csv(const Table& t, char sep) {
    const std::size_t rows = std::min({t.cells.size(), t.rowHeights.size(), kMaxRows});
    const std::size_t cols = std::min(t.colWidths.size(), kMaxCols);
    const auto covered = brivok_render::table::table_covered(t);
    std::string out;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            if (c > 0) out.push_back(sep);
            const bool hidden = r < covered.size() && c < covered[r].size() && covered[r][c];
            if (hidden || c >= t.cells[r].size()) continue;
            out.append(kit::tables::csv_field(t.cells[r][c].text, sep));
        }
        out.append("\r\n");
    }
    return out;
}

std::string default_path(const Session& session) {
    auto state = session.state();
    if (!state || !(*state)->path || (*state)->path->empty()) return "table.csv";
    std::string path = *(*state)->path;
    const std::size_t slash = path.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && dot > start) path.erase(dot);
    return path + ".csv";
}

namespace {

std::expected<kit::Answer, EngineError> run_tableexport(Session& session, const kit::Params& p) {
    const auto h = target(session, p);
    if (!h) return std::unexpected(h.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    if (table_of(**doc, *h) == nullptr) return std::unexpected(p.bad(msg::kNotATable));
    const auto sep = separator(p);
    if (!sep) return std::unexpected(sep.error());
    const auto path_given = p.opt_text("path");
    if (!path_given) return std::unexpected(path_given.error());
    const std::string path(brivok_base::unicode::trim(path_given->value_or("")));
    auto done = export_table(session, *h, *sep, path);
    if (!done) return std::unexpected(std::move(done.error()));
    kit::Answer a = kit::Answer::object();
    a.set("handle", h->hex());
    a.set("rows", done->rows);
    a.set("cols", done->cols);
    a.set("csv", done->csv);
    if (!path.empty()) {
        a.set("path", path);
        a.set("message", msg::exported_to(path));
    }
    return a;
}

MachineResult export_machine(Session&) { return std::make_unique<ExportM>(); }

}  // namespace

const kit::Register export_commands{
    kit::Command("tableexport", "Export Table", {.enabled = &has_doc, .undo = true})
        .params("{handle, path? (.csv), separator?: \",\" | \"\\t\"} \u2192 {csv, rows, cols, path?}")
        .machine(&export_machine)
        .schema(kExportParams)
        .run(&run_tableexport),
};

}  // namespace brivok_engine::cmd::tables::cells
