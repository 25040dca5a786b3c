#include "doc/entity/hatch.hpp"

#include "doc/internal/json_write.hpp"
#include "doc/patterns.hpp"

namespace brivok_doc::entity {

std::optional<std::size_t> island_depth_kept(std::uint8_t style) {
    if (style == 1) return 1;
    if (style == 2) return 0;
    return std::nullopt;
}

void serialize(brivok_base::json::Sink& s, const HatchLoop& l) {
    s.begin_object();
    s.key("vertices");
    internal::write_list(s, l.vertices);
    s.member("outer", l.outer);
    if (!l.sources.empty()) internal::write_member(s, "sources", l.sources);
    s.end_object();
}

void serialize(brivok_base::json::Sink& s, const Gradient& g) {
    s.begin_object();
    s.member("name", g.name);
    internal::write_member(s, "color1", g.color1);
    internal::write_member(s, "color2", g.color2);
    s.member("angle", g.angle);
    s.member("centered", g.centered);
    s.end_object();
}

void serialize_members(brivok_base::json::Sink& s, const Hatch& h) {
    s.member("pattern", h.pattern);
    s.member("solid", h.solid);
    s.key("loops");
    internal::write_list(s, h.loops);
    s.member("scale", h.scale);
    s.member("angle", h.angle);
    s.member("associative", h.associative);
    s.member_uint("style", h.style);
    s.member("elevation", h.elevation);
    s.key("gradient");
    internal::write_optional(s, h.gradient);
    internal::write_member(s, "origin", h.origin);
    internal::write_member(s, "background", h.background);
    if (!h.patternLines.empty()) {
        s.key("patternLines");
        internal::write_list(s, h.patternLines);
    }
}

void serialize(brivok_base::json::Sink& s, const Hatch& h) {
    s.begin_object();
    serialize_members(s, h);
    s.end_object();
}

void reflect_pattern(Hatch& h) {
    if (h.solid) return;
    if (h.patternLines.empty()) {
        if (auto p = library::pattern(h.pattern)) h.patternLines = std::move(p->lines);
    }
    for (PatternLine& l : h.patternLines) {
        // Zeros stay +0, as written back.
        if (l.angle != 0.0) l.angle = -l.angle;
        if (l.origin.y != 0.0) l.origin.y = -l.origin.y;
        if (l.delta.y != 0.0) l.delta.y = -l.delta.y;
    }
}

}  // namespace brivok_doc::entity
