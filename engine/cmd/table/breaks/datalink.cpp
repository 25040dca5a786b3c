// Data links: a table filled from a file of comma-, semicolon- or tab-separated values
// (`datalink`), and refilled from it again (`datalinkupdate`, DATALINKUPDATE).
#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/file.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "base/json_sink.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/host_folder.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/cmd/table/breaks/breaks.hpp"
#include "engine/cmd/table/msg.hpp"
#include "engine/cmd/table/table.hpp"
#include "engine/doc_state.hpp"
#include "engine/error.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::tables::breaks {

namespace ent = brivok_doc::entity;
using brivok_doc::tables::tablebreak::DataLink;

namespace {

constexpr std::string_view kLinkId = "datalink";
// Refusals raised while reading or refilling carry this id, also when the refill is the one that
// `datalink` starts.
constexpr std::string_view kUpdateId = "datalinkupdate";
// Link paths come from drawings: only regular files, and the cap is counted while reading.
constexpr std::uint64_t kFileCap = std::uint64_t{8} << 20;
// The parser's limits are the table's own, so it gathers no more fields or records than fill could
// place.
constexpr std::size_t kMaxFields = kMaxCols;
constexpr std::size_t kMaxRecords = kMaxRows;

// Tab for a .txt or .tsv file name, else ";" when the first line has ";" and no ",", else ",".
char separator_of(std::string_view path, std::string_view text) {
    // The folder part is cut off first, so a dot in a folder name is not taken for an extension:
    // "a.txt/list" gives the name "list", which has none.
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // A name whose one dot comes first, such as ".txt", counts as having no extension, so its text
    // decides.
    if (dot != std::string_view::npos && dot > 0 && name != "..") {
        const std::string_view ext = name.substr(dot + 1);
        if (brivok_base::ascii::iequals(ext, "txt") || brivok_base::ascii::iequals(ext, "tsv")) return '\t';
    }
    // Without a line feed, find gives npos and substr takes the whole text as the first line.
    std::string_view line = text.substr(0, text.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    // "a;b" gives ';', while "a;b,c" and a line with neither give ','. Later lines have no say.
    return line.find(';') != std::string_view::npos && line.find(',') == std::string_view::npos ? ';' : ',';
}

// The state of one parse. Characters gather in `field`, closed fields in `record`, closed records
// in `records`. parse fills it by position, so the order of the members matters, and a Parser
// serves one text since nothing resets `records`.
struct Parser {
    char sep;
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;

    void end_field() {
        // Fields past the limit are dropped, but the record goes on to its line end. The clear
        // below is needed in both cases: a dropped field still holds its text, and a moved-from
        // string has no promised content.
        if (record.size() < kMaxFields) record.push_back(std::move(field));
        field.clear();
    }
    void end_record() {
        // The open field is closed first, so a blank line becomes a record of one empty field:
        // "a", a blank line and "b" give three records, and the blank line keeps its row in the
        // table.
        end_field();
        records.push_back(std::move(record));
        record.clear();
    }

    // One pass over the text, with `quoted` telling whether position i lies inside a quoted
    // section. Reading stops once the record limit is reached, and the rest of the text is
    // ignored.
    void run(std::string_view text) {
        bool quoted = false;
        for (std::size_t i = 0; i < text.size() && records.size() < kMaxRecords; ++i) {
            const char c = text[i];
            if (quoted) {
                // Inside quotes separators and line breaks are plain content, so one cell can hold
                // several lines.
                if (c != '"') {
                    field.push_back(c);
                    continue;
                }
                // A doubled quote stands for one quote character: "a""b" in quotes reads as a"b.
                // The length test comes first, because the closing quote may be the last character
                // of the text.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field.push_back('"');
                    ++i;
                    continue;
                }
                // The quote closes the section; what follows is read as unquoted text.
                quoted = false;
                continue;
            }
            // A quote opens a section only while the field is empty; in a field such as 5" it is
            // kept as an ordinary character.
            if (c == '"' && field.empty()) {
                quoted = true;
            } else if (c == sep) {
                end_field();
            } else if (c == '\n') {
                end_record();
            } else if (c == '\r') {
                // A carriage return ends the record by itself, so a line feed right after it is
                // skipped; otherwise each CR LF pair would add a blank record.
                end_record();
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                field.push_back(c);
            }
        }
        // Closes a last line that has no line break, also when a quote was left open. A text that
        // ends in a line break has both parts empty here and gains no extra record; "a," still
        // gives two fields, since `record` already holds one.
        if ((!field.empty() || !record.empty()) && records.size() < kMaxRecords) end_record();
    }
};

std::vector<std::vector<std::string>> parse(std::string_view text, char sep) {
    Parser p{sep, {}, {}, {}};
    p.run(text);
    // The move is written out because a member of a local object is not moved by a plain return;
    // without it all records would be copied.
    return std::move(p.records);
}

std::string read_error(std::string_view path, std::string_view reason) { return brivok_engine::msg::path_error(path, reason); }

// The file a link names: a relative path from the folder of the drawing's file, as a relative
// xref path is, so that the link still finds the file beside the drawing whatever folder the
// program runs in; from the working folder for a drawing never saved.
std::filesystem::path link_file(const Session& session, std::string_view path) {
    const std::filesystem::path p{std::string(path)};
    auto state = session.state();
    // With no document state there is no folder to start from, and the path is used as given.
    if (!state) return p;
    return kit::in_folder(p, kit::folder_of((*state)->path));
}

// The linked table of the handle (model space, then the layouts), its records read afresh.
std::expected<std::vector<std::vector<std::string>>, EngineError> read_link(const Session& session, Handle h,
                                                                             DataLink& link) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    // The checks run from cheap to costly: document, table, link, path, and the file last, each
    // with its own refusal.
    const Table* t = table_of(**doc, h);
    if (t == nullptr) return std::unexpected(bad(kUpdateId, msg::kNotATable));
    if (!t->dataLink) return std::unexpected(bad(kUpdateId, msg::kNoDataLink));
    // Copied out before the file is touched, so that update has the start row without finding the
    // table again.
    link = *t->dataLink;
    // The path may come from a file received from anyone: it opens no other machine's share.
    if (kit::off_machine(link.path)) return std::unexpected(bad(kUpdateId, read_error(link.path, msg::kOffMachine)));
    const auto bytes = brivok_base::read_file(link_file(session, link.path).string(), kFileCap);
    if (!bytes) return std::unexpected(bad(kUpdateId, read_error(link.path, bytes.error().reason)));
    std::string text = brivok_base::utf8::lossy(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    // A leading byte-order mark would stick to the first cell and spoil its number.
    if (text.starts_with(brivok_base::utf8::kBom)) text.erase(0, brivok_base::utf8::kBom.size());
    // The separator is judged from the path as the link stores it and from the text after the mark
    // is removed.
    return parse(text, separator_of(link.path, text));
}

// Handles of every linked table: model space, then the layouts, each in stored order.
std::vector<Handle> linked_tables(const brivok_doc::Drawing& d) {
    // Handles are gathered, not pointers: the caller edits the tables one after another, and
    // update looks each one up again.
    std::vector<Handle> out;
    auto scan = [&](const auto& store) {
        for (const auto& e : store) {
            const auto* t = e->kind.template get_if<ent::EntityKind::Type::Table>();
            if (t != nullptr && t->dataLink) out.push_back(e->handle);
        }
    };
    scan(d.model);
    for (const auto& layout : d.layouts) {
        // A layout whose store is not found is passed over.
        if (const auto* store = d.space(brivok_doc::Space::paper(layout.name))) scan(*store);
    }
    return out;
}

}  // namespace

// Sizes the grid first, then writes texts, then restores merges. The merges and the last row
// height and column width are read before the resize, since it may cut them away.
void fill(Table& t, std::size_t start, const std::vector<std::vector<std::string>>& records) {
    std::size_t cols = 1;
    if (!records.empty()) {
        cols = 0;
        // The widest record sets the width: records of 3, 5 and 2 fields give 5 columns, and the
        // shorter ones end in empty cells. No records at all give one column.
        for (const auto& r : records) cols = std::max(cols, r.size());
        cols = std::clamp<std::size_t>(cols, 1, kMaxCols);
    }
    // Limited to the row count, so filling leaves no gap below the present rows.
    const std::size_t s = std::min(start, t.rowHeights.size());
    // At least one row is filled, even without records: from row 1, four records make 5 rows and
    // none make 2. Records that would pass the row limit are left out.
    const std::size_t rows = std::min(s + std::max<std::size_t>(records.size(), 1), kMaxRows);
    std::vector<Block> kept;
    for (const Block& b : anchors(t)) {
        // A block is judged by its top row alone: one that starts in the refilled rows is dropped,
        // as its texts are replaced.
        if (b.row < s) kept.push_back(b);
    }
    // New rows and columns take the size of the last one. A table without rows starts from its
    // text height, so 0.18 gives rows of 0.3.
    const double row_height = t.rowHeights.empty() ? t.textHeight * 5 / 3 : t.rowHeights.back();
    const double col_width = t.colWidths.empty() ? 2.5 : t.colWidths.back();
    // resize gives the new size to added entries only; rows and columns that stay keep theirs.
    t.rowHeights.resize(rows, row_height);
    t.colWidths.resize(cols, col_width);
    t.cells.resize(rows);
    // Only cut, not grown, so the list may be shorter than the rows.
    if (t.rowStyles.size() > rows) t.rowStyles.resize(rows);
    // The rows above the start are resized too, which keeps the grid rectangular and the indexing
    // below in range.
    for (auto& row : t.cells) row.resize(cols);
    for (std::size_t r = s; r < rows; ++r) {
        // Null only when there are no records; the one row kept for that case is then blanked.
        const auto* record = r - s < records.size() ? &records[r - s] : nullptr;
        for (std::size_t c = 0; c < cols; ++c) {
            auto& cell = t.cells[r][c];
            // Cells past the end of a short record are emptied, so no text of an earlier fill
            // stays behind.
            cell.text = record != nullptr && c < record->size() ? (*record)[c] : std::string();
            cell.formula.reset();
        }
    }
    // Written back once the cells have their final size, as the blocks are fitted to it.
    set_anchors(t, kept);
    // A title above the filled rows spans the new width.
    if (s > 0 && t.title && !t.cells.empty()) {
        // The old merge goes first, so that a table shrunk to one column keeps no merge on its
        // title; with 5 columns it becomes 1 row by 5.
        t.cells[0][0].merged.reset();
        if (cols > 1) t.cells[0][0].merged = std::pair{std::uint32_t{1}, static_cast<std::uint32_t>(cols)};
    }
}

std::expected<std::pair<std::size_t, std::size_t>, EngineError> update(Session& session, Handle h) {
    DataLink link;
    // The file is read and parsed before the edit begins, so a file that cannot be read leaves the
    // table as it was.
    const auto records = read_link(session, h, link);
    if (!records) return std::unexpected(records.error());
    std::pair<std::size_t, std::size_t> size;
    auto done = edit(session, h, kUpdateId, [&](Table& t) -> std::optional<std::string> {
        // The start row is compared before the cast, which keeps the converted value within the
        // row limit. fill then limits it again to the rows the table has now.
        fill(t, link.startRow > kMaxRows ? kMaxRows : static_cast<std::size_t>(link.startRow), *records);
        size = {t.rowHeights.size(), t.colWidths.size()};
        return std::nullopt;
    });
    if (!done) return std::unexpected(done.error());
    return size;
}

namespace {

constexpr kit::Param kDatalinkParams[] = {
    kit::handles(),
    // The row shows `path` as required; a call that removes the link leaves it out.
    kit::text("path").unlisted(),
    kit::integer("startRow", 0),
    kit::boolean("remove"),
};
constexpr kit::Param kDatalinkUpdateParams[] = {kit::handles()};

std::expected<kit::Answer, EngineError> run_datalink(Session& session, const kit::Params& p) {
    const auto remove = p.opt_boolean("remove");
    if (!remove) return std::unexpected(remove.error());
    // Removal is settled before the path is looked at, so it needs none. Only the link goes; the
    // cells keep the texts last read. `remove` given as false goes on to link the table.
    if (remove->value_or(false)) {
        auto r = edit(session, p, [](Table& t) -> std::optional<std::string> {
            t.dataLink.reset();
            return std::nullopt;
        });
        if (!r) return r;
        kit::Answer a = kit::Answer::object();
        a.set("removed", true);
        return a;
    }
    const auto given_path = p.opt_text("path");
    if (!given_path) return std::unexpected(given_path.error());
    // Trimmed first, so a path of blanks is refused like a missing one.
    const std::string path(brivok_base::unicode::trim(given_path->value_or("")));
    if (path.empty()) return std::unexpected(p.bad(msg::kPathRequired));
    const auto given = p.opt_integer("startRow");
    if (!given) return std::unexpected(given.error());
    const auto h = target(session, p);
    if (!h) return std::unexpected(h.error());
    // The link is stored before update runs, because read_link takes the path from the table
    // itself and update the start row from that link.
    auto linked = edit(session, *h, p.id(), [&](Table& t) -> std::optional<std::string> {
        // With a title the records start at row 1, below it, else at row 0.
        const std::size_t fallback = t.title ? 1 : 0;
        // The limited value is what the link stores: startRow 10 on a table of 4 rows is kept as
        // 4, and later updates start there too, however long the table has become.
        const std::size_t start = std::min<std::size_t>(given->has_value() ? static_cast<std::size_t>(**given) : fallback,
                                                        t.rowHeights.size());
        t.dataLink = DataLink{path, start};
        return std::nullopt;
    });
    if (!linked) return std::unexpected(std::move(linked.error()));
    const auto size = update(session, *h);
    if (!size) return std::unexpected(size.error());
    kit::Answer a = kit::Answer::object();
    a.set("handle", h->hex());
    a.set("rows", size->first);
    a.set("cols", size->second);
    return a;
}

// The texts of the tables that failed, as an array.
struct LinkErrors {
    // Borrowed, so the vector must live until serialize has run.
    const std::vector<std::string>* texts;
};

void serialize(brivok_base::json::Sink& sink, const LinkErrors& e) {
    sink.begin_array();
    for (const auto& t : *e.texts) sink.string(t);
    sink.end_array();
}

// Gathers the handles first, then refreshes them one by one, counting successes and keeping the
// texts of failures.
std::expected<kit::Answer, EngineError> run_datalinkupdate(Session& session, const kit::Params& p) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    // A handle that is given but unusable refreshes nothing rather than every table.
    const auto given = given_handles(p);
    if (!given) return std::unexpected(given.error());
    std::vector<Handle> handles;
    if (*given) {
        for (Handle h : **given) {
            const Table* t = table_of(**doc, h);
            // Given handles that are no table or have no link are passed over without an error, so
            // `updated` may be lower than the number given.
            if (t != nullptr && t->dataLink) handles.push_back(h);
        }
    } else {
        handles = linked_tables(**doc);
    }
    std::size_t updated = 0;
    std::vector<std::string> errors;
    // One failure does not stop the rest, and the command still answers when all fail, with
    // `updated` 0 and the reasons in `errors`.
    for (Handle h : handles) {
        if (auto r = update(session, h)) {
            ++updated;
        } else {
            errors.push_back(r.error().text());
        }
    }
    std::string message = msg::links_updated(updated);
    // Each failure adds a line of its own below the count.
    for (const auto& e : errors) {
        message.push_back('\n');
        message.append(e);
    }
    kit::Answer a = kit::Answer::object();
    a.set("updated", updated);
    a.record("errors", LinkErrors{&errors});
    a.set("message", message);
    return a;
}

MachineResult update_machine(Session&) {
    return std::make_unique<kit::SelectRun>(std::string(kUpdateId), "DATALINKUPDATE");
}

}  // namespace

const kit::Register datalink_commands{
    kit::Command("datalink", "Data Link...", {.enabled = &has_doc, .undo = true})
        .menu({"Insert", "Data Link..."})
        .params(
            "{handle, path (.csv, .txt/.tsv tab-separated), startRow? (default: below the title), remove?: bool} "
            "\u2192 {rows, cols}")
        .schema(kDatalinkParams)
        .run(&run_datalink),
    kit::Command("datalinkupdate", "Update Data Links", {.enabled = &has_doc, .undo = true})
        .params("{handles?} (default: every linked table) \u2192 {updated}")
        .machine(&update_machine)
        .schema(kDatalinkUpdateParams)
        .run(&run_datalinkupdate),
};

}  // namespace brivok_engine::cmd::tables::breaks
