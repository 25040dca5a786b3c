// EXPORT: the active drawing in one of five formats through the write hook, to a file (replaced
// atomically) or back as base64 data. The command encodes nothing itself: the hook picks the
// encoding from the extension of a made-up name.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "base/base64.hpp"
#include "base/file.hpp"
#include "engine/cmd/exchange/lines.hpp"
#include "engine/cmd/exchange/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/drawing_source.hpp"
#include "engine/cmd/kit/file_hooks.hpp"
#include "engine/cmd/kit/merge.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::exchange {

namespace ascii = brivok_base::ascii;

namespace {

constexpr kit::Param kExportParams[] = {kit::text("path"), kit::text("format")};
constexpr std::array<std::string_view, 5> kFormats = {"dxf", "dwg", "svg", "png", "pdf"};

// A given format wins over the path's extension, even when it is unusable.
std::string format_of(const std::optional<std::string>& given, const std::optional<std::string>& path) {
    if (given) {
        std::string_view f = ascii::trim(*given);
        while (f.starts_with('.')) f.remove_prefix(1);
        return ascii::lower(f);
    }
    if (path) {
        if (auto ext = kit::extension(*path)) return ascii::lower(*ext);
    }
    return {};
}

std::expected<kit::Answer, EngineError> run_export(Session& session, const kit::Params& p) {
    const auto* hooks = kit::io();
    if (hooks == nullptr || hooks->write == nullptr) return std::unexpected(p.bad(kit::msg::kNoFileFormats));
    // A `path` or `format` of the wrong type is refused: a `path` of 5 must not give base64.
    auto path = p.opt_text("path");
    if (!path) return std::unexpected(path.error());
    auto given = p.opt_text("format");
    if (!given) return std::unexpected(given.error());
    const std::string format = format_of(*given, *path);
    if (std::ranges::find(kFormats, format) == kFormats.end()) return std::unexpected(p.bad(msg::kBadFormat));
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    if (*path && kit::open_drawing_file(session, **path)) {
        return std::unexpected(p.bad(brivok_engine::msg::path_error(**path, kit::msg::kOpenDrawingFile)));
    }
    // A drawing file written to another folder names its xref files from there, as SAVEAS does.
    std::shared_ptr<const brivok_doc::Drawing> moved;
    if (*path && (format == "dxf" || format == "dwg")) {
        moved = kit::xrefs_moved(**drawing, kit::document_path(session), **path);
    }
    const brivok_doc::Drawing& out = moved ? *moved : **drawing;
    // What the picture leaves out is said: a part not drawn is never passed over in silence.
    std::vector<std::string> notes;
    auto bytes = hooks->write_noted != nullptr ? hooks->write_noted(out, "export." + format, notes)
                                               : hooks->write(out, "export." + format);
    if (!bytes) return std::unexpected(p.bad(bytes.error()));
    kit::Answer a = kit::Answer::object();
    a.set("bytes", bytes->size()).set("format", format);
    if (!notes.empty()) {
        for (const std::string& n : notes) session.echo(n);
        a.record("warnings", Lines{&notes});
    }
    if (*path) {
        if (auto written = brivok_base::write_file_atomic(**path, *bytes); !written)
            return std::unexpected(p.bad(brivok_engine::msg::path_error(**path, written.error().reason)));
        a.set("message", msg::exported(**path)).set("path", **path);
    } else {
        a.set("data", brivok_base::base64_encode(*bytes));
    }
    return a;
}

}  // namespace

const kit::Register export_commands{
    kit::Command("export", "Export...", {.enabled = &has_doc})
        .menu({"File", "Export..."})
        .aliases({"exp"})
        .params(
            "{path? (else returns base64 `data`), format?: dxf|dwg|svg|png|pdf (default: the path's extension)} "
            "\u2192 {format, bytes, path? | data}")
        .schema(kExportParams)
        .run(&run_export),
};

}  // namespace brivok_engine::cmd::exchange
