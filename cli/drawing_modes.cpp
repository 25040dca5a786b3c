// The modes that work on drawings through a session: info and run, and what convert shares with them.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/file.hpp"
#include "base/pages.hpp"
#include "base/quote.hpp"
#include "base/utf8.hpp"
#include "cli/cli.hpp"
#include "cli/drawing.hpp"
#include "cli/framing.hpp"
#include "cli/modes.hpp"
#include "doc/json.hpp"
#include "dwg/bridge.hpp"
#include "engine/cmd/file/file.hpp"
#include "engine/doc_state.hpp"
#include "engine/error.hpp"
#include "engine/hooks.hpp"
#include "engine/input_limits.hpp"
#include "engine/sample.hpp"
#include "engine/session.hpp"
#include "io/export/framed.hpp"

namespace brivok_cli {

using brivok_engine::Session;
namespace file = brivok_engine::cmd::file;

namespace {

constexpr std::string_view kFramingNeedsExport = "--window/--view need an image output (--export OUT.png|svg|pdf)";

// "a\nb" typed on a command line: the two characters backslash and n become a line feed.
std::string script_text(std::string_view typed) {
    std::string out;
    out.reserve(typed.size());
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (typed[i] == '\\' && i + 1 < typed.size() && typed[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += typed[i];
        }
    }
    return out;
}

std::expected<std::string, std::string> read_script_file(const std::string& path) {
    auto bytes = brivok_base::read_file(path);
    if (!bytes) return std::unexpected(brivok_engine::msg::path_error(path, bytes.error().reason));
    std::string text(bytes->begin(), bytes->end());
    if (!brivok_base::utf8::valid(text)) {
        return std::unexpected(fmt::format("{}: stream did not contain valid UTF-8", brivok_base::quote::path(path)));
    }
    // Editors that save UTF-8 with a signature put a byte order mark first: it marks the
    // encoding and is no part of the first command.
    if (text.starts_with(brivok_base::utf8::kBom)) text.erase(0, brivok_base::utf8::kBom.size());
    return text;
}

// One --cmd text: the id before the first space, the JSON parameters after it ({} without).
Outcome run_cmd(Session& session, std::string_view text) {
    const std::size_t space = text.find(' ');
    const std::string_view id = space == std::string_view::npos ? text : text.substr(0, space);
    const std::string_view params_text = space == std::string_view::npos ? std::string_view("{}") : text.substr(space + 1);
    auto params = brivok_engine::limits::parse_params(params_text);
    if (!params) return std::unexpected(fmt::format("--cmd {}: {}", brivok_base::quote::text(id), params.error()));
    auto result = session.execute(id, *params);
    if (!result) return std::unexpected(result.error().text());
    if (!result->is_null()) print_stdout(brivok_doc::json::dump(*result) + "\n");
    return {};
}

// "cannot open {path}: {reason}": the user named a file, not the engine's command, so the
// refusal is not told as one of the command's parameters (and the path is not said twice).
std::string cannot_open(std::string_view path, const brivok_engine::EngineError& e) {
    using Kind = brivok_engine::EngineError::Kind;
    std::string reason = e.kind() == Kind::BadParams && e.id() == "open" ? e.detail() : e.text();
    if (const std::string said = brivok_engine::msg::path_error(path, ""); !said.empty() && reason.starts_with(said))
        reason.erase(0, said.size());
    if (path.empty()) return "cannot open: " + reason;
    return fmt::format("cannot open {}: {}", brivok_base::quote::path(path), reason);
}

}  // namespace

std::string framing_not_image(std::string_view path) {
    return fmt::format("--window/--view only apply to image output (png, svg, pdf), not `{}`", brivok_base::quote::text(path));
}

Outcome open(Session& session, const std::string& path) {
    auto r = session.execute("open", brivok_engine::Json{{"path", path}});
    if (!r) return std::unexpected(cannot_open(path, r.error()));
    // What the opening echoed (the repairs of a damaged file) is shown at once, in every mode.
    for (const auto& line : session.take_output()) print_message(line);
    return {};
}

Outcome export_framed(Session& session, const std::string& path, const std::optional<brivok_io::ExportWindow>& window) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error().text());
    // The drawing as a file holds it, with the tiles' views as shown. A drawing file written to
    // another folder than the document's own takes its relative xref paths along, rewritten to
    // name the same files from there; the session keeps them as they were, so that each file
    // written is rewritten from the document's folder.
    brivok_engine::DrawingPtr written = (*state)->written();
    if (const auto rebase = brivok_engine::hooks::rebase(); rebase != nullptr && file::is_drawing_file(path)) {
        if (auto moved = rebase(*written, (*state)->path, path)) written = std::move(moved);
    }
    brivok_render::PictureNotes notes;
    // The opening measured the model space to fit its view; a picture of it need not again, nor
    // a file writer more than the dimensions (the drawing written differs at most in its tiles).
    std::optional<brivok_geom::Bounds2> extents = (*state)->model_extents_memo();
    std::optional<brivok_geom::Bounds2> but_dimensions = (*state)->model_extents_but_dimensions_memo();
    auto source = brivok_io::write_framed_source(*written, path, window, &notes, extents, but_dimensions);
    if (!source) return std::unexpected(source.error().display());
    // The file is written as its pieces are made; once the last is made, the types the file
    // can't hold are counted beside its last writes and flush.
    const bool drops = file::drops_unknown(path);
    file::NotSavedAside not_saved(*written);
    file::CountedPieces counted(**source, drops ? &not_saved : nullptr);
    if (auto w = brivok_base::write_file_atomic(path, counted); !w) {
        return std::unexpected(brivok_engine::msg::path_error(path, w.error().reason));
    }
    const std::uint64_t size = counted.bytes();
    print_stderr(wrote(path, size));
    for (const std::string& line : notes.lines()) print_message(line);
    if (drops) {
        if (auto warning = file::not_saved_message(not_saved.take())) print_message(*warning);
    }
    return {};
}

void keep_to_exit(Session&& session) { brivok_base::keep_to_exit(std::move(session)); }

Outcome mode_info(Args args) {
    if (auto ok = check_options("info", args); !ok) return ok;
    if (args.empty()) return usage_failure();
    Session session = Session::empty();
    if (auto ok = open(session, args[0]); !ok) return ok;
    auto summary = session.execute("drawing.inspect", brivok_engine::Json{{"entities", false}});
    if (!summary) return std::unexpected(summary.error().text());
    print_stdout(brivok_doc::json::dump(*summary, true) + "\n");
    keep_to_exit(std::move(session));
    return {};
}

Outcome mode_run(Args args) {
    enum class Op { Cmd, Script };
    Session session = Session::empty();
    std::vector<std::pair<Op, std::string>> ops;
    std::optional<std::string> save_path;
    std::optional<std::string> export_path;
    Framing framing;

    for (Args rest = args; !rest.empty();) {
        const std::string& arg = rest.front();
        rest = rest.subspan(1);
        auto consumed = framing_option(arg, rest, framing);
        if (!consumed) return std::unexpected(std::move(consumed.error()));
        if (*consumed) continue;
        // The options that take a value: the next argument, whatever it is.
        auto value = [&rest](std::string_view missing) -> std::expected<std::string, std::string> {
            if (rest.empty()) return std::unexpected(std::string(missing));
            std::string v = rest.front();
            rest = rest.subspan(1);
            return v;
        };
        if (arg == "--cmd") {
            auto v = value("--cmd needs `id {json}`");
            if (!v) return std::unexpected(std::move(v.error()));
            ops.emplace_back(Op::Cmd, std::move(*v));
        } else if (arg == "--script") {
            auto v = value("--script needs text");
            if (!v) return std::unexpected(std::move(v.error()));
            ops.emplace_back(Op::Script, script_text(*v));
        } else if (arg == "--script-file") {
            auto v = value("--script-file needs a path");
            if (!v) return std::unexpected(std::move(v.error()));
            auto text = read_script_file(*v);
            if (!text) return std::unexpected(std::move(text.error()));
            ops.emplace_back(Op::Script, std::move(*text));
        } else if (arg == "--save") {
            auto v = value("--save needs a path");
            if (!v) return std::unexpected(std::move(v.error()));
            save_path = std::move(*v);
        } else if (arg == "--export") {
            auto v = value("--export needs a path");
            if (!v) return std::unexpected(std::move(v.error()));
            export_path = std::move(*v);
        } else if (arg == "--sample") {
            open_sample(session);
        } else if (arg == "--metric") {
            session.new_drawing(true);
        } else if (arg.size() >= 2 && arg.starts_with("--")) {
            return std::unexpected(fmt::format("unknown option {}", brivok_base::quote::text(arg)));
        } else if (auto ok = open(session, arg); !ok) {
            return ok;
        }
    }
    if (!session.has_document()) session.new_drawing(false);
    if (framing.kind != Framing::Kind::None) {
        if (!export_path) return std::unexpected(std::string(kFramingNeedsExport));
        if (!brivok_io::is_image(*export_path)) return std::unexpected(framing_not_image(*export_path));
    }
    const ModelViews snapshot = model_views(session);

    for (const auto& [op, text] : ops) {
        if (op == Op::Script) {
            if (auto ok = session.script(text); !ok) return std::unexpected(ok.error().text());
        } else if (auto ok = run_cmd(session, text); !ok) {
            return ok;
        }
    }
    for (const auto& line : session.take_output()) print_message(line);

    // Only the process's end follows the last file written: a DWG save's document is left to it,
    // as a conversion's is, and what the heaps hold free may go back while the disk makes that
    // file durable.
    const auto last_file = [] {
        brivok_dwg::native::leave_documents_to_exit(true);
        brivok_base::give_back_free_memory_at_last_flush(true);
    };
    if (save_path) {
        if (!export_path) last_file();
        if (auto ok = export_framed(session, *save_path, std::nullopt); !ok) return ok;
    }
    if (export_path) {
        std::optional<brivok_io::ExportWindow> window;
        if (brivok_io::is_image(*export_path)) {
            auto w = export_window(session, framing, &snapshot);
            if (!w) return std::unexpected(std::move(w.error()));
            window = *w;
        }
        last_file();
        if (auto ok = export_framed(session, *export_path, window); !ok) return ok;
    }
    keep_to_exit(std::move(session));
    return {};
}

void open_sample(Session& session) {
    session.open_drawing(std::make_shared<const brivok_doc::Drawing>(brivok_engine::sample::bracket()), "Bracket",
                         std::nullopt);
}

}  // namespace brivok_cli
