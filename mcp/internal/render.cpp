#include "mcp/internal/render.hpp"

#include <algorithm>
#include <cmath>

#include "base/base64.hpp"
#include "base/file.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/drawing_source.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/session.hpp"
#include "io/export/framed.hpp"
#include "mcp/error.hpp"
#include "render/raster.hpp"
#include "render/space.hpp"

namespace brivok_mcp::internal {

namespace {

unsigned side(const Json& params, const char* key, unsigned fallback) {
    if (!params.is_object()) return fallback;
    auto it = params.find(key);
    if (it == params.end() || !it->is_number()) return fallback;
    const double v = std::clamp(it->get<double>(), 16.0, 8192.0);
    return static_cast<unsigned>(std::trunc(v));
}

// The view stored for the current layout's own space (its paper while a layout viewport is
// active), as the document keeps it.
brivok_engine::View layout_view(const brivok_engine::DocState& doc) {
    for (const auto& [space, view] : doc.views()) {
        if (space == doc.layout) return view;
    }
    return brivok_engine::View{};
}

std::optional<std::string> paint(const brivok_engine::Session& session, const brivok_engine::DocState& doc,
                                 const Json& params, PixelSize size, brivok_render::PictureNotes& notes) {
    const brivok_doc::Space space = session.layout_space();
    namespace raster = brivok_render::raster;
    const auto fit = params.is_object() ? params.find("fit") : params.end();
    const bool stored_view = fit != params.end() && fit->is_boolean() && !fit->get<bool>();
    raster::View view;
    std::optional<brivok_io::ExportWindow> window;
    if (stored_view) {
        const brivok_engine::View v = layout_view(doc);
        view.cx = v.center.x;
        view.cy = v.center.y;
        view.scale = static_cast<double>(size.height) / std::max(v.height, 1e-12);
        view.width = size.width;
        view.height = size.height;
        const double hw = size.width / view.scale / 2.0;
        const double hh = size.height / view.scale / 2.0;
        window = brivok_io::ExportWindow{view.cx - hw, view.cy - hh, view.cx + hw, view.cy + hh};
    }
    // Curves tessellated to the picture's pixels, as the PNG export does.
    const brivok_render::DisplayList list = brivok_render::build_space(
        *doc.current, space, brivok_io::png_options(*doc.current, space, size.width, size.height, window), false);
    brivok_render::PictureNotes::take(&notes, list);
    if (!stored_view) view = raster::View::fit(list.extents, size.width, size.height, 0.05);
    return raster::render_png(list, view, brivok_render::RasterOptions::export_png());
}

}  // namespace

PixelSize pixel_size(const Json& params) {
    return PixelSize{side(params, "width", 1600), side(params, "height", 1000)};
}

std::expected<Json, std::string> render(const brivok_engine::Session& session, const Json& params) {
    const PixelSize size = pixel_size(params);
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error().text());
    brivok_render::PictureNotes notes;
    auto png = paint(session, **doc, params, size, notes);
    if (!png) return std::unexpected(std::string(msg::kRenderFailed));
    if (params.is_object()) {
        if (auto path = params.find("path"); path != params.end() && path->is_string()) {
            // Replaced atomically: a failed write leaves the old file as it was.
            const std::string& p = path->get_ref<const std::string&>();
            // Written over, a drawing open in the session would be lost to a close that saves nothing.
            if (brivok_engine::cmd::kit::open_drawing_file(session, p)) {
                return std::unexpected(msg::file_error(p, brivok_engine::cmd::kit::msg::kOpenDrawingFile));
            }
            if (auto w = brivok_base::write_file_atomic(p, *png); !w) {
                return std::unexpected(msg::file_error(p, w.error().reason));
            }
        }
    }
    Json result{{"height", size.height},
                {"pngBase64", brivok_base::base64_encode(*png)},
                {"width", size.width}};
    if (auto lines = notes.lines(); !lines.empty()) result["notes"] = std::move(lines);
    return result;
}

}  // namespace brivok_mcp::internal
