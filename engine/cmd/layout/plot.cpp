// `plot` and `exportpdf`: one space, or several sheets, through the plot hook, to a file or as
// base64 data. Neither changes the drawing; a file is replaced atomically or not at all.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/base64.hpp"
#include "base/file.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/drawing_source.hpp"
#include "engine/cmd/kit/file_hooks.hpp"
#include "engine/cmd/kit/hand_on.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/plot_devices.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/error.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layout {

namespace ascii = brivok_base::ascii;
using brivok_geom::Bounds2;
using brivok_geom::Vec2;

namespace {


std::expected<Bounds2, EngineError> display_window(const Session& session) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    View view;
    for (const auto& [space, v] : (*state)->views())
        if (!space) view = v;
    const Vec2 px = session.viewport_size();
    double width = view.height;
    if (std::isfinite(px.x) && std::isfinite(px.y) && px.x > 0.0 && px.y > 0.0) width = view.height * px.x / px.y;
    const Vec2 half{width / 2.0, view.height / 2.0};
    return Bounds2::of(view.center - half, view.center + half);
}

std::expected<Bounds2, EngineError> limits_window(const Session& session) {
    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    auto point = [&](std::string_view name, Vec2 fallback) {
        const auto* v = (*current)->header.get(name);
        const auto* p = v != nullptr ? v->if_point() : nullptr;
        return p != nullptr ? Vec2{p->x, p->y} : fallback;
    };
    return Bounds2::from_points({point("LIMMIN", {0, 0}), point("LIMMAX", {12, 9})});
}

// The format a file name's extension names, "pdf", "png" or "svg"; empty for a name without an
// extension; none for an extension naming no format a plot is written in.
std::optional<std::string> extension_format(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return std::string();
    std::string ext = ascii::lower(name.substr(dot + 1));
    if (ext == "pdf" || ext == "png" || ext == "svg") return ext;
    return std::nullopt;
}

// The bytes written must be what the path names. Without a chosen format (no device and no
// `output`) a plot takes the format of the path's extension; a chosen format other than the one
// the extension names, and an extension naming no format, are refused before anything is drawn.
std::expected<void, EngineError> match_path(Json& options, std::string_view path, std::string_view id) {
    const auto named = extension_format(path);
    if (!named) return std::unexpected(bad(id, msg::plot_format_unknown(path)));
    if (named->empty()) return {};
    const Json* output = member(options, "output");
    std::string chosen = output != nullptr && output->is_string() ? ascii::lower(output->get<std::string>()) : "";
    if (chosen.empty()) {
        if (id != "exportpdf") {
            if (*named != "pdf") options["output"] = *named;
            return {};
        }
        chosen = "pdf";
    }
    if (chosen != *named) return std::unexpected(bad(id, msg::plot_format_mismatch(path, chosen)));
    return {};
}

}  // namespace

const SheetTexts kPlotSheets{"`layouts` must be a list of layout names or \"all\"", "there are no sheets to plot",
                             "at most {} sheets fit in one PDF"};

std::expected<Json, EngineError> run_plot(Session& session, Json options, std::string_view id) {
    // Options of the wrong type are refused, not taken as absent: a `path` of 5 must not turn the
    // file into base64, nor a `layout` of 5 plot the current space.
    for (std::string_view key : {"path", "layout", "plotArea"}) {
        if (auto given = opt_str(id, options, key); !given) return std::unexpected(given.error());
    }
    const auto* hooks = kit::io();
    if (hooks == nullptr || hooks->plot == nullptr) return std::unexpected(bad(id, kit::msg::kNoPlotting));

    std::optional<std::vector<std::string>> sheets;
    if (const Json* layouts = member(options, "layouts")) {
        auto listed = plot_sheets(session, *layouts, id, kPlotSheets);
        if (!listed) return std::unexpected(listed.error());
        sheets = std::move(*listed);
    }

    // A sheet is plotted from its tab, whether or not one of its viewports is active.
    brivok_doc::Space space = session.layout_space();
    if (auto layout = str_param(options, "layout")) {
        if (ascii::iequals(*layout, "model")) {
            space = brivok_doc::Space::model();
        } else {
            auto current = session.doc();
            if (!current) return std::unexpected(current.error());
            auto stored = layout_name(id, **current, *layout);
            if (!stored) return std::unexpected(stored.error());
            space = brivok_doc::Space::paper(std::move(*stored));
        }
    }

    if (const Json* scale = member(options, "scale")) {
        auto value = parse_scale(*scale);
        if (!value)
            return std::unexpected(
                bad(id, "`scale` must be positive: paper units per drawing unit, or a ratio such as \"1:50\""));
        options["scale"] = *value;
    }

    if (auto area = str_param(options, "plotArea")) {
        const std::string word = ascii::lower(*area);
        std::optional<std::expected<Bounds2, EngineError>> window;
        if (!space.is_model()) {
            if (word != "layout") return std::unexpected(bad(id, "a layout plots its whole sheet: `plotArea` must be layout"));
        } else if (word == "display") {
            window = display_window(session);
        } else if (word == "limits") {
            window = limits_window(session);
        } else if (word == "window") {
            const Json* given = member(options, "window");
            std::optional<Vec2> a, b;
            if (given != nullptr && given->is_array() && given->size() >= 2) {
                a = point_value((*given)[0]);
                b = point_value((*given)[1]);
            }
            if (!a || !b) return std::unexpected(bad(id, "`plotArea` window needs `window`: [[x1, y1], [x2, y2]]"));
            window = Bounds2::from_points({*a, *b});
        } else if (word != "extents") {
            return std::unexpected(bad(id, "`plotArea` must be extents, display, limits or window (layouts: layout)"));
        }
        if (window) {
            if (!*window) return std::unexpected(window->error());
            const Bounds2 w = **window;
            const bool finite = std::isfinite(w.min.x) && std::isfinite(w.min.y) && std::isfinite(w.max.x) &&
                                std::isfinite(w.max.y);
            if (!finite || !(w.max.x - w.min.x > 1e-9) || !(w.max.y - w.min.y > 1e-9))
                return std::unexpected(bad(id, "the plot area is empty"));
            options["window"] = Json::array({Json::array({w.min.x, w.min.y}), Json::array({w.max.x, w.max.y})});
        }
    }

    // PDF export writes PDF whatever output the caller names.
    if (const Json* output = member(options, "output"); id == "exportpdf" && output != nullptr) options["output"] = "pdf";
    if (auto path = str_param(options, "path")) {
        if (auto matched = match_path(options, *path, id); !matched) return std::unexpected(matched.error());
        if (kit::open_drawing_file(session, *path))
            return std::unexpected(bad(id, brivok_engine::msg::path_error(*path, kit::msg::kOpenDrawingFile)));
    }
    // Only a PDF holds several sheets: a picture of the current space must not be answered as the
    // sheets asked for.
    if (const Json* output = member(options, "output"); sheets && output != nullptr && output->is_string()) {
        const std::string format = ascii::lower(output->get<std::string>());
        if (format == "png" || format == "svg") return std::unexpected(bad(id, msg::plot_one_sheet(format)));
    }

    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    auto bytes = hooks->plot(**current, space, options);
    if (!bytes) return std::unexpected(bad(id, bytes.error()));

    const std::string sheet = sheets ? sheets->front() : space.is_model() ? std::string("Model") : space.layout();
    const std::size_t pages = sheets ? sheets->size() : 1;
    Json result{{"bytes", bytes->size()}, {"layout", sheet}, {"pages", pages}};
    if (auto path = str_param(options, "path")) {
        if (auto written = brivok_base::write_file_atomic(*path, *bytes); !written)
            return std::unexpected(bad(id, brivok_engine::msg::path_error(*path, written.error().reason)));
        result["path"] = *path;
    } else {
        result["data"] = brivok_base::base64_encode(*bytes);
    }
    return result;
}

namespace {

// Every key the plot options, the plot hook and its PDF side read: the call is handed on whole.
constexpr kit::Param kPlotParams[] = {
    kit::text("path"),
    kit::text("layout"),
    kit::text("paper"),
    kit::boolean("landscape"),
    kit::boolean("fit"),
    kit::value("scale"),  // a number or a ratio such as "1:50"
    kit::boolean("lineweights"),
    kit::text("plotArea"),
    kit::value("window"),
    // Read by the plot options, the plot hook and the PDF side; the row's text names none of them.
    kit::text("device").unlisted(),
    kit::value("output").unlisted(),
    kit::value("resolution").unlisted(),
    kit::value("margins").unlisted(),
    kit::value("width").unlisted(),
    kit::value("height").unlisted(),
    kit::value("layouts").unlisted(),
    kit::value("title").unlisted(),
    kit::value("text").unlisted(),
    kit::value("compress").unlisted(),
    kit::value("layers").unlisted(),
    kit::value("offLayers").unlisted(),
    kit::value("links").unlisted(),
    kit::value("plotStyleTable").unlisted(),
};

std::expected<kit::Answer, EngineError> plot_with(Session& session, const kit::Params& p) {
    auto params = kit::handed_on(p);
    if (!params) return std::unexpected(params.error());
    auto options = kit::plot_devices::plot_options(session, *params, p.id());
    if (!options) return std::unexpected(options.error());
    auto r = run_plot(session, std::move(*options), p.id());
    if (!r) return std::unexpected(r.error());
    return kit::answer_of(*r);
}

}  // namespace

const kit::Register plot_commands{
    kit::Command("plot", "Print...", {.enabled = &has_doc})
        .menu({"File", "Print..."})
        .aliases({"print"})
        .shortcut("Cmd+P")
        .params(
            "{path? (else returns base64 `data`), layout?: current|\"Model\", paper?, landscape?, fit?: bool, scale?: "
            "number | \"1:50\", lineweights?: bool, plotArea?: extents|display|limits|window (Model) | layout, "
            "window?: [[x1,y1],[x2,y2]]} (typed or from the menu: the Plot dialog)")
        .schema(kPlotParams)
        .machine(nullptr)
        .run(&plot_with),
    kit::Command("exportpdf", "Export to PDF...", {.enabled = &has_doc})
        .menu({"File", "Export to PDF..."})
        .params(
            "{path? (else returns base64 `data`), layout?, paper?, landscape?, fit?, scale?, lineweights?, "
            "plotArea?, window?} (as PLOT)")
        .schema(kPlotParams)
        .machine(nullptr)
        .run(&plot_with),
};

}  // namespace brivok_engine::cmd::layout
