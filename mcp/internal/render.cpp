#include "mcp/internal/render.hpp"

#include <algorithm>
#include <cmath>

#include "doc/json.hpp"
#include "engine/session.hpp"
#include "mcp/error.hpp"

namespace brivok_mcp::internal {

namespace {

unsigned side(const Json& params, const char* key, unsigned fallback) {
    if (!params.is_object()) return fallback;
    auto it = params.find(key);
    if (it == params.end() || !it->is_number()) return fallback;
    const double v = std::clamp(it->get<double>(), 16.0, 8192.0);
    return static_cast<unsigned>(std::trunc(v));
}

}  // namespace

PixelSize pixel_size(const Json& params) {
    return PixelSize{side(params, "width", 1600), side(params, "height", 1000)};
}

std::expected<Json, std::string> render(const brivok_engine::Session& session, const Json& params) {
    const PixelSize size = pixel_size(params);
    (void)size;
    if (!session.has_document()) return std::unexpected(brivok_engine::EngineError::no_document().text());
    // Painting arrives with the raster writer.
    return std::unexpected(std::string(msg::kRenderFailed));
}

}  // namespace brivok_mcp::internal
