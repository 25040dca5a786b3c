// Small helpers shared by command families.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "geom/curve.hpp"
#include "geom/polyline.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {
class EntityKind;
}

namespace brivok_engine::helpers {

// A circle's centre and radius, or those of an arc's whole circle, as stored (the radius keeps
// its sign); none for every other kind.
std::optional<brivok_geom::Circle> circle_of(const brivok_doc::entity::EntityKind& kind);
// The bulge of the polyline piece from s to e that passes through t; 0 for collinear points.
double bulge_through(brivok_geom::Vec2 s, brivok_geom::Vec2 t, brivok_geom::Vec2 e);

// The cap of a support file or text: 8 MiB.
inline constexpr std::uint64_t kSupportCap = std::uint64_t{8} << 20;

// The text of a support file (patterns, linetypes, ...) with its source label: the text under
// `text_key` when it is a string (label "the given text"), else the file whose path is under
// `file_key` (invalid UTF-8 replaced; label the path); none when neither is given. Failures are
// invalid parameters of `id`: "`{key}` is larger than 8 MB", "{path}: larger than 8 MB",
// "{path}: {system text}", "`{file key}` must be a file path".
std::expected<std::optional<std::pair<std::string, std::string>>, EngineError> support_text(
    std::string_view id, const Json& params, std::string_view file_key, std::string_view text_key);

// The vertices of a regular polygon, counter-clockwise: the side count clamped to 3..1024, the
// radius the distance from the centre to `point`, starting in the direction of `point`. When not
// inscribed, `point` is the middle of the first edge (radius / cos(π/n), start moved back by π/n).
std::vector<brivok_geom::PolyVertex> polygon_vertices(brivok_geom::Vec2 centre, std::int64_t sides,
                                                      brivok_geom::Vec2 point, bool inscribed);
// A regular polygon on the edge from `start` to `end`, lying left of it, counter-clockwise.
std::vector<brivok_geom::PolyVertex> polygon_from_edge(brivok_geom::Vec2 start, brivok_geom::Vec2 end,
                                                       std::int64_t sides);
// The rectangle between two corners, counter-clockwise from the lower left: eight vertices with
// quarter-circle bulges for a fillet radius that fits (2r <= min(W, H) + 1e-12), else eight
// vertices for chamfer distances that fit (2·d1 <= W, 2·d2 <= H, within 1e-12), else the four
// corners.
std::vector<brivok_geom::PolyVertex> rect_with_corners(brivok_geom::Vec2 a, brivok_geom::Vec2 b,
                                                       double fillet, double d1, double d2);

}  // namespace brivok_engine::helpers
