#include "doc/pattern_line.hpp"

namespace brivok_doc {

void serialize(brivok_geom::json::Sink& s, const PatternLine& line) {
    s.begin_object();
    s.member("angle", line.angle);
    s.key("origin");
    serialize(s, line.origin);
    s.key("delta");
    serialize(s, line.delta);
    s.key("dashes");
    s.begin_array();
    for (double d : line.dashes) s.number(d);
    s.end_array();
    s.end_object();
}

}  // namespace brivok_doc
