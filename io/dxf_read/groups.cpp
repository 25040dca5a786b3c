#include "io/dxf_read/groups.hpp"

#include <cmath>

#include "dxf/group_code.hpp"
#include "dxf/number.hpp"

namespace brivok_io::dxf_read {

namespace gc = brivok_dxf::gc;

using brivok_geom::Vec2;
using brivok_geom::Vec3;

std::string text_of(const Tag& t) {
    if (t.value.is_text() || t.value.is_binary()) return std::string(t.value.text());
    return t.value.as_str();
}

std::string_view text_view(const Tag& t, std::string& buf) {
    if (t.value.is_text() || t.value.is_binary()) return t.value.text();
    buf = t.value.as_str();
    return buf;
}

std::string handle_key(std::string_view s) { return upper(brivok_dxf::trim(s)); }

std::optional<brivok_doc::Handle> parse_handle(std::string_view s) {
    // Handles are almost always 1 to 16 plain digits; anything else takes the full rule.
    if (!s.empty() && s.size() <= 16) {
        std::uint64_t v = 0;
        bool plain = true;
        for (char c : s) {
            unsigned d;
            if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
            else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
            else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
            else {
                plain = false;
                break;
            }
            v = (v << 4) | d;
        }
        if (plain) return brivok_doc::Handle(v);
    }
    return brivok_doc::Handle::parse_hex(s);
}

const Tag* T::find(std::int32_t code) const {
    for (const Tag& t : tags_)
        if (t.code == code) return &t;
    return nullptr;
}

std::optional<std::int64_t> T::i(std::int32_t code) const {
    const Tag* t = find(code);
    if (t == nullptr) return std::nullopt;
    return t->i64();
}

std::optional<std::string> T::s(std::int32_t code) const {
    const Tag* t = find(code);
    if (t == nullptr) return std::nullopt;
    return text_of(*t);
}

double T::f(std::int32_t code, double def) const {
    const Tag* t = find(code);
    return t != nullptr ? num(*t) : def;
}

Vec3 T::p(std::int32_t code) const {
    const Tag *x = nullptr, *y = nullptr, *z = nullptr;
    for (const Tag& t : tags_) {
        if (t.code == code) {
            if (x == nullptr) x = &t;
        } else if (t.code == code + 10) {
            if (y == nullptr) y = &t;
        } else if (t.code == code + 20) {
            if (z == nullptr) z = &t;
        }
    }
    return {x ? num(*x) : 0.0, y ? num(*y) : 0.0, z ? num(*z) : 0.0};
}

std::vector<double> T::all_f(std::int32_t code) const {
    std::vector<double> out;
    for (const Tag& t : tags_)
        if (t.code == code) out.push_back(num(t));
    return out;
}

std::vector<Vec2> T::pts(std::int32_t code) const {
    // One pass: x values wait in the list until their y arrives; a surplus of either is dropped.
    std::vector<Vec2> out;
    std::size_t nx = 0, ny = 0;
    for (const Tag& t : tags_) {
        if (t.code == code) {
            if (nx >= out.size()) out.emplace_back();
            out[nx++].x = num(t);
        } else if (t.code == code + 10) {
            if (ny >= out.size()) out.emplace_back();
            out[ny++].y = num(t);
        }
    }
    out.resize(std::min(nx, ny));
    return out;
}

Vec2 view_center(const T& g, std::int32_t c, std::int32_t t) {
    const Vec2 centre(g.f(c), g.f(c + 10));
    const Vec2 target(g.f(t), g.f(t + 10));
    if (!std::isfinite(target.x) || !std::isfinite(target.y)) return centre;
    return centre + target;
}

namespace {

std::string_view trimmed_text(const Tag& t, std::string& buf) { return brivok_dxf::trim(text_view(t, buf)); }

}  // namespace

Tags xdata(Tags tags, std::string_view app) {
    std::string buf;
    std::size_t i = 0;
    for (; i < tags.size(); ++i)
        if (tags[i].code == gc::kXdataApp && brivok_dxf::iequals(trimmed_text(tags[i], buf), app)) break;
    if (i == tags.size()) return {};
    std::size_t j = i + 1;
    while (j < tags.size() && tags[j].code != gc::kXdataApp) ++j;
    return tags.subspan(i + 1, j - i - 1);
}

Tags xdata_list(Tags tags, std::string_view name) {
    std::string buf;
    std::size_t i = 0;
    for (; i < tags.size(); ++i)
        if (tags[i].code == gc::kXdataString && brivok_dxf::iequals(trimmed_text(tags[i], buf), name)) break;
    if (i + 1 >= tags.size()) return {};
    if (tags[i + 1].code != gc::kXdataControl || trimmed_text(tags[i + 1], buf) != "{") return {};
    const std::size_t start = i + 2;
    std::size_t depth = 1;
    for (std::size_t j = start; j < tags.size(); ++j) {
        if (tags[j].code != gc::kXdataControl) continue;
        std::string_view v = trimmed_text(tags[j], buf);
        if (v == "{") {
            ++depth;
        } else if (v == "}" && --depth == 0) {
            return tags.subspan(start, j - start);
        }
    }
    return tags.subspan(start);
}

std::optional<std::string> xdata_keyword(Tags xd, std::string_view keyword) {
    std::string buf;
    for (std::size_t i = 0; i < xd.size(); ++i) {
        if (xd[i].code != gc::kXdataString || text_view(xd[i], buf) != keyword) continue;
        if (i + 1 < xd.size() && xd[i + 1].code == gc::kXdataString) return text_of(xd[i + 1]);
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace brivok_io::dxf_read
