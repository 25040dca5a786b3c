// The typed input of a polygon with straight and tangent-arc segments, shared by the machines that
// ask for a viewport's polygonal boundary. It collects vertices until closed and hands them over;
// it changes no drawing.
#pragma once

#include <expected>
#include <optional>
#include <vector>

#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "geom/polyline.hpp"

namespace brivok_doc::entity {
class EntityKind;
}

namespace brivok_engine::cmd::layout {

class PolygonInput {
public:
    static constexpr std::size_t kMaxVertices = 10000;

    // The finished vertex list, or none while still collecting; failures are plain messages and
    // keep what was collected.
    using Result = std::expected<std::optional<std::vector<brivok_geom::PolyVertex>>, EngineError>;

    // A point adds a vertex (in arc mode the arc from the last vertex continues its tangent);
    // "a"/"arc", "l"/"line", "u"/"undo" and "c"/"close" typed or as keywords; Enter closes.
    Result input(const Input& in);
    // At least three vertices: in arc mode the closing segment continues the tangent when it can.
    Result close();
    Prompt prompt() const;
    // The closed polyline through the vertices and the cursor.
    void preview(Vec2 cursor, std::vector<brivok_doc::entity::EntityKind>& out) const;

    const std::vector<brivok_geom::PolyVertex>& vertices() const { return vertices_; }
    // Where the polygon now ends, for relative input after an option such as Undo (which is no
    // point input, so the session's last point is still the vertex undone).
    std::optional<Vec2> end() const {
        if (vertices_.empty()) return std::nullopt;
        return vertices_.back().p;
    }
    bool arc_mode() const { return arc_; }

private:
    // The bulge of the arc from the last vertex to p along the tangent there; none when p lies
    // straight back along it.
    std::optional<double> tangent_bulge(Vec2 p) const;

    std::vector<brivok_geom::PolyVertex> vertices_;
    bool arc_ = false;
};

}  // namespace brivok_engine::cmd::layout
