// PUBLISH: several sheets, each plotted on its own as EXPORTPDF plots it (the page setup's device
// and paper, always as PDF), to one PDF file per sheet beside a model path or back as base64
// data. Sheet files never overwrite each other: a clashing name takes "-2", "-3", ... before its
// extension.
#include <filesystem>
#include <set>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/json.hpp"
#include "engine/cmd/exchange/exchange.hpp"
#include "engine/cmd/exchange/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/drawing_source.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/layouts.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::exchange {

namespace fs = std::filesystem;
namespace utf8 = brivok_base::utf8;

namespace {

constexpr std::string_view kPublishId = "publish";
constexpr std::string_view kDefaultStem = "Drawing";

const kit::layouts::SheetTexts kTexts{msg::kBadLayouts, msg::kNoSheets, msg::kTooManySheets};

// Where the sheet files go and what their names start with. A path that ends in a separator or
// names a folder is the folder itself.
struct Target {
    fs::path dir;
    std::string stem;
};

Target target_of(const std::string& path) {
    const fs::path p(path);
    std::error_code ec;
    if (p.filename().empty() || fs::is_directory(p, ec)) return {p, std::string(kDefaultStem)};
    const fs::path name = p.filename();
    if (name == "..") return {p.parent_path(), std::string(kDefaultStem)};
    return {p.parent_path(), name.stem().string()};
}

// One file per sheet, each name unique: a name met before (or the plain name of a later sheet)
// takes the first free "-{n}" suffix.
std::vector<std::string> sheet_files(const Target& target, const std::vector<std::string>& sheets) {
    std::vector<std::string> plain;
    for (const std::string& sheet : sheets) plain.push_back(fmt::format("{}-{}", target.stem, file_part(sheet)));
    std::set<std::string> taken(plain.begin(), plain.end());
    std::set<std::string> used;
    std::vector<std::string> files;
    for (const std::string& name : plain) {
        std::string chosen = name;
        for (std::size_t n = 2; used.contains(chosen) || (chosen != name && taken.contains(chosen)); ++n)
            chosen = fmt::format("{}-{}", name, n);
        used.insert(chosen);
        files.push_back(utf8::lossy((target.dir / (chosen + ".pdf")).string()));
    }
    return files;
}

}  // namespace

std::string file_part(std::string_view sheet) {
    std::string out;
    std::size_t i = 0;
    while (i < sheet.size()) {
        const char32_t c = utf8::next(sheet, i);
        const bool kept = c == ' ' || c == '-' || c == '.' || c == '_' || brivok_base::unicode::is_alnum(c);
        utf8::append(out, kept ? c : U'_');
    }
    return out;
}

namespace {

constexpr kit::Param kPublishParams[] = {kit::text("path"), kit::value("layouts")};

std::expected<kit::Answer, EngineError> run_publish(Session& session, const kit::Params& p) {
    if (!session.has_document()) return std::unexpected(EngineError::no_document());
    auto given_layouts = p.opt_value("layouts");
    if (!given_layouts) return std::unexpected(given_layouts.error());
    const Json* layouts = *given_layouts;
    // A null list is no list of names.
    auto null_layouts = p.given_null("layouts");
    if (!null_layouts) return std::unexpected(null_layouts.error());
    if (*null_layouts || (layouts != nullptr && !layouts->is_array())) return std::unexpected(p.bad(msg::kBadLayouts));
    auto sheets = kit::layouts::plot_sheets(session, layouts != nullptr ? *layouts : Json("all"), kPublishId, kTexts);
    if (!sheets) return std::unexpected(sheets.error());

    const auto given = p.opt_text("path");
    if (!given) return std::unexpected(given.error());
    const std::optional<std::string>& path = *given;
    std::vector<std::string> files;
    if (path) files = sheet_files(target_of(*path), *sheets);
    // Every sheet's file is checked before the first is written: a refusal leaves no sheets behind.
    for (const std::string& f : files) {
        if (kit::open_drawing_file(session, f))
            return std::unexpected(p.bad(brivok_engine::msg::path_error(f, kit::msg::kOpenDrawingFile)));
    }

    Json entries = Json::array();
    for (std::size_t i = 0; i < sheets->size(); ++i) {
        const std::string& sheet = (*sheets)[i];
        Json plot{{"layout", sheet}};
        if (path) plot["path"] = files[i];
        // A sheet set up for a PNG or SVG plotter still comes out as a PDF page.
        auto result = session.execute("exportpdf", plot);
        if (!result) return std::unexpected(p.bad(msg::sheet_failed(sheet, result.error().text())));
        if (result->is_object()) (*result)["layout"] = sheet;
        entries.push_back(std::move(*result));
    }
    return kit::answer_of(Json{{"message", msg::published(sheets->size(), files)}, {"sheets", std::move(entries)}});
}

}  // namespace

const kit::Register publish_commands{
    kit::Command("publish", "Batch Publish...", {.enabled = &has_doc})
        .menu({"File", "Batch Publish..."})
        .params(
            "{path?: \"NAME.pdf\" (writes NAME-<sheet>.pdf per sheet; else returns base64 `data` per sheet), "
            "layouts?: [name | \"Model\"] (default: Model if it has objects, then every layout in tab order)} "
            "\u2192 {sheets: [{layout, bytes, path? | data}]}")
        .schema(kPublishParams)
        .run(&run_publish),
};

}  // namespace brivok_engine::cmd::exchange
