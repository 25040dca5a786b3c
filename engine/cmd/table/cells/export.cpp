// TABLEEXPORT: a table's cells as separated text, returned and optionally written to a file.
#include <algorithm>

#include <fmt/format.h>

#include "base/file.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/tables.hpp"
#include "engine/cmd/table/cells/cells.hpp"
#include "engine/cmd/table/msg.hpp"
#include "engine/cmd/table/table.hpp"
#include "engine/error.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "render/table.hpp"

namespace brivok_engine::cmd::tables::cells {

namespace ent = brivok_doc::entity;

namespace {

constexpr std::string_view kExportId = "tableexport";

std::expected<char, EngineError> separator(const Json& params) {
    const auto checked = opt_str(kExportId, params, "separator");
    if (!checked) return std::unexpected(checked.error());
    const auto& given = *checked;
    if (!given) return ',';
    if (*given == "tab" || *given == "\t") return '\t';
    if (*given == "," || *given == ";") return given->front();
    return std::unexpected(bad(kExportId, msg::unsupported_separator(Json(*given).dump())));
}

class ExportM final : public Interactive {
public:
    std::string name() const override { return "TABLEEXPORT"; }

    Prompt prompt(const Session& session) const override {
        if (!table_) return table_pick_prompt();
        return Prompt(std::string(msg::kFileNamePrompt), Accept{.text = true, .enter = true})
            .with_default(default_path(session));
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
            path = std::string(brivok_base::unicode::trim(in.str()));
        } else {
            return Step::Continue;
        }
        auto r = run_export(session, Json{{"handle", table_->hex()}, {"path", path}});
        if (!r) return std::unexpected(r.error());
        if (const Json* m = member(*r, "message"); m != nullptr && m->is_string()) session.echo(m->get<std::string>());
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

std::expected<Json, EngineError> run_export(Session& session, const Json& params) {
    // The table as the edit frame finds it; the drawing is only read.
    const auto h = target(session, params, kExportId);
    if (!h) return std::unexpected(h.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const Table* t = table_of(**doc, *h);
    if (t == nullptr) return std::unexpected(bad(kExportId, msg::kNotATable));
    const auto sep = separator(params);
    if (!sep) return std::unexpected(sep.error());
    Json answer{{"handle", h->hex()}, {"rows", t->cells.size()}, {"cols", t->colWidths.size()}, {"csv", table_csv(*t, *sep)}};
    const auto path_given = opt_str(kExportId, params, "path");
    if (!path_given) return std::unexpected(path_given.error());
    const std::string path(brivok_base::unicode::trim(path_given->value_or("")));
    if (!path.empty()) {
        if (auto w = brivok_base::write_file_atomic(path, answer["csv"].get_ref<const std::string&>()); !w) {
            return std::unexpected(bad(kExportId, brivok_engine::msg::path_error(path, w.error().reason)));
        }
        answer["path"] = path;
        answer["message"] = msg::exported_to(path);
    }
    return answer;
}

MachineResult export_machine(Session&) { return std::make_unique<ExportM>(); }

}  // namespace brivok_engine::cmd::tables::cells
