#include "doc/entity/mtext.hpp"

#include <cmath>

#include "doc/internal/json_write.hpp"

namespace brivok_doc::entity {

double MTextColumns::max_height() const {
    double m = height;
    for (double h : heights) {
        if (std::isnan(h)) continue;
        m = std::isnan(m) ? h : std::fmax(m, h);
    }
    return std::isnan(m) ? 0.0 : std::fmax(m, 0.0);
}

double MTextColumns::total_width(double column_width) const {
    const double n = count == 0 ? 1.0 : double(count);
    const double g = gutter > 0.0 ? gutter : 0.0;  // a NaN gutter compares false
    return n * column_width + (n - 1.0) * g;
}

void serialize(brivok_base::json::Sink& s, MTextColumnType t) {
    s.string(t == MTextColumnType::Static ? "static" : "dynamic");
}

void serialize(brivok_base::json::Sink& s, const MTextColumns& c) {
    s.begin_object();
    internal::write_member(s, "type", c.type);
    s.member_uint("count", c.count);
    s.member("gutter", c.gutter);
    s.member("height", c.height);
    s.member("autoHeight", c.autoHeight);
    if (!c.heights.empty()) {
        s.key("heights");
        internal::write_numbers(s, c.heights);
    }
    s.member("flowReversed", c.flowReversed);
    s.end_object();
}

void serialize_members(brivok_base::json::Sink& s, const MText& t) {
    internal::write_member(s, "insert", t.insert);
    s.member("height", t.height);
    s.member("width", t.width);
    s.member_uint("attach", t.attach);
    s.member("rotation", t.rotation);
    s.member("style", t.style);
    s.member("contents", t.contents);
    s.member("lineSpacing", t.lineSpacing);
    s.member("lineSpacingExact", t.lineSpacingExact);
    if (t.columns) internal::write_member(s, "columns", *t.columns);
    if (t.background) internal::write_member(s, "background", *t.background);
    if (t.drawingDirection != 1) s.member_uint("drawingDirection", t.drawingDirection);
}

void serialize(brivok_base::json::Sink& s, const MTextBackground& b) {
    s.begin_object();
    s.member_int("flags", b.flags);
    s.key("color");
    serialize(s, b.color);
    s.member("scale", b.scale);
    s.member_int("transparency", b.transparency);
    s.end_object();
}

void serialize(brivok_base::json::Sink& s, const MText& t) {
    s.begin_object();
    serialize_members(s, t);
    s.end_object();
}

}  // namespace brivok_doc::entity
