#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/ascii.hpp"
#include "doc/entity/entity.hpp"
#include "dxf/group_code.hpp"
#include "geom/vec.hpp"
#include "io/dxf_ext/mleader.hpp"

namespace brivok_io::dxf_mleader {

namespace gc = brivok_dxf::gc;

namespace entity = brivok_doc::entity;
using brivok_dxf::Value;
using brivok_geom::Vec3;

namespace {

using brivok_base::ascii::trim;

// Trailing blanks cannot matter to a prefix test, so a full trim serves.
bool starts(const Tag& t, std::string_view word) { return trim(t.value.text()).starts_with(word); }

double real(const Tag& t) {
    const Value& v = t.value;
    double r = 0.0;
    switch (v.type()) {
    case Value::Text: {
        const std::string s(trim(v.text()));
        if (s.empty()) return 0.0;
        char* end = nullptr;
        r = std::strtod(s.c_str(), &end);
        if (end != s.c_str() + s.size()) return 0.0;
        break;
    }
    case Value::Real: r = v.real(); break;
    case Value::Int: r = static_cast<double>(v.integer()); break;
    case Value::Bool: r = static_cast<double>(static_cast<std::int8_t>(v.boolean() ? 1 : 0)); break;
    case Value::Binary: return 0.0;
    }
    return std::isfinite(r) ? r : 0.0;
}

enum class State { Entity, Context, Leader, LeaderLine };

void set_point(OptPoint& p, std::int32_t code, std::int32_t base, double v) {
    p[static_cast<std::size_t>((code - base) / 10)] = v;
}

bool present(const OptPoint& p) { return p[0] || p[1] || p[2]; }

Vec3 point(const OptPoint& p) { return {p[0].value_or(0.0), p[1].value_or(0.0), p[2].value_or(0.0)}; }

}  // namespace

std::optional<std::string> handle(const Tag& t) {
    const std::string s = brivok_base::ascii::upper(trim(t.str()));
    if (s.empty() || s == "0") return std::nullopt;
    return s;
}

Parsed parse(Tags tags) {
    Parsed p;
    std::size_t start = 0;
    {
        std::optional<std::size_t> marker, last100;
        for (std::size_t i = 0; i < tags.size(); ++i) {
            if (tags[i].code != gc::kSubclass) continue;
            last100 = i;
            if (!marker && tags[i].value.text() == "AcDbMLeader") marker = i;
        }
        if (marker) start = *marker + 1;
        else if (last100) start = *last100 + 1;
    }
    State st = State::Entity;
    bool root_ok = false;  // the current LEADER{ block was accepted
    bool line_ok = false;  // the current LEADER_LINE{ block was kept
    bool vertex = false;   // a vertex was started in the current line
    std::size_t n_lines = 0, n_vertices = 0;
    std::optional<std::string> pending_attr;

    for (std::size_t i = start; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        const std::int32_t c = t.code;
        const double r = real(t);
        switch (st) {
        case State::Entity:
            if (c == 300 && starts(t, "CONTEXT_DATA")) {
                st = State::Context;
                break;
            }
            switch (c) {
            case 170: p.leader_type = t.value.as_i64(); break;
            case 41: p.dogleg = r; break;
            case 42: p.arrow_size = r; break;
            case 172: p.content_type = t.value.as_i64(); break;
            case 10:
            case 20:
            case 30: set_point(p.block_scale_entity, c, 10, r); break;
            case 43: p.block_rotation_entity = r; break;
            case 291: p.enable_dogleg = t.value.as_i64() != 0; break;
            case 340: p.style = handle(t); break;
            case 343: p.text_style_entity = handle(t); break;
            case 344: p.block_entity = handle(t); break;
            case gc::kOwner: pending_attr = handle(t); break;
            case 302:
                if (pending_attr) {
                    if (p.attributes.size() < kMaxAttributes) p.attributes.emplace_back(std::move(*pending_attr), t.str());
                    pending_attr.reset();
                }
                break;
            case 173:
                if (!p.left_attachment) p.left_attachment = t.value.as_i64();
                break;
            case 95:
                if (!p.right_attachment) p.right_attachment = t.value.as_i64();
                break;
            default: break;
            }
            break;
        case State::Context:
            if (c == 301) {
                st = State::Entity;
                break;
            }
            if (c == 302 && starts(t, "LEADER")) {
                root_ok = p.roots.size() < kMaxRoots;
                if (root_ok) p.roots.emplace_back();
                st = State::Leader;
                break;
            }
            switch (c) {
            case 174: p.left_attachment = t.value.as_i64(); break;
            case 175: p.right_attachment = t.value.as_i64(); break;
            case 10:
            case 20:
            case 30: set_point(p.content_base, c, 10, r); break;
            case 41: p.text_height = r; break;
            case 140: p.arrow_size_context = r; break;
            case 12:
            case 22:
            case 32: set_point(p.text_location, c, 12, r); break;
            case 13:
            case 23:
            case 33: set_point(p.text_direction, c, 13, r); break;
            case 42: p.text_rotation = r; break;
            case 43: p.text_width = r; break;
            case 45: p.line_spacing = r; break;
            case 170: p.line_spacing_style = t.value.as_i64(); break;
            case 171: p.text_attachment = t.value.as_i64(); break;
            case 15:
            case 25:
            case 35: set_point(p.block_position, c, 15, r); break;
            case 16:
            case 26:
            case 36: set_point(p.block_scale, c, 16, r); break;
            case 46: p.block_rotation = r; break;
            case 304: p.text_contents = t.str(); break;
            case 340: p.text_style = handle(t); break;
            case 341: p.block = handle(t); break;
            case 290: p.has_text = t.value.as_i64() != 0; break;
            case 296: p.has_block = t.value.as_i64() != 0; break;
            default: break;
            }
            break;
        case State::Leader:
            if (c == 10 || c == 20 || c == 30) {
                if (root_ok) set_point(p.roots.back().connection, c, 10, r);
            } else if (c == 40) {
                if (root_ok) p.roots.back().dogleg = r;
            } else if (c == 304 && starts(t, "LEADER_LINE")) {
                line_ok = root_ok && n_lines < kMaxLines;
                if (line_ok) {
                    p.roots.back().lines.emplace_back();
                    ++n_lines;
                }
                vertex = false;
                st = State::LeaderLine;
            } else if (c == 303) {
                st = State::Context;
            } else if (c == 301) {
                st = State::Entity;
            }
            break;
        case State::LeaderLine:
            if (c == 10) {
                vertex = line_ok && n_vertices < kMaxVertices;
                if (vertex) {
                    p.roots.back().lines.back().push_back({r, 0.0, 0.0});
                    ++n_vertices;
                }
            } else if (c == 20 || c == 30) {
                if (vertex) {
                    Vec3& v = p.roots.back().lines.back().back();
                    (c == 20 ? v.y : v.z) = r;
                }
            } else if (c == 305) {
                st = State::Leader;
            } else if (c == 303) {
                st = State::Context;
            } else if (c == 301) {
                st = State::Entity;
            }
            break;
        }
    }
    return p;
}

entity::MLeader read(Tags tags) {
    const Parsed p = parse(tags);
    entity::MLeader m;

    // Leader lines: the first root's connection point is the landing, the others end their lines.
    for (std::size_t r = 0; r < p.roots.size(); ++r) {
        const Root& root = p.roots[r];
        for (const auto& line : root.lines) {
            if (line.empty()) continue;
            m.leaders.push_back(line);
            if (r > 0 && present(root.connection)) m.leaders.back().push_back(point(root.connection));
        }
    }
    if (p.leader_type && *p.leader_type == 0) m.leaders.clear();

    const Root* connected = nullptr;
    for (const Root& root : p.roots) {
        if (present(root.connection)) {
            connected = &root;
            break;
        }
    }
    m.landing = connected                   ? point(connected->connection)
                : present(p.content_base)   ? point(p.content_base)
                : present(p.text_location)  ? point(p.text_location)
                : present(p.block_position) ? point(p.block_position)
                                            : Vec3{};

    m.dogleg = 0.0;
    if (!m.leaders.empty() && p.enable_dogleg.value_or(true)) {
        std::optional<double> len;
        for (const Root& root : p.roots) {
            if (root.dogleg) {
                len = root.dogleg;
                break;
            }
        }
        if (!len) len = p.dogleg;
        m.dogleg = std::max(len.value_or(0.0), 0.0);
    }

    // A size of 0 written as such is a multileader without arrowheads; only a missing or
    // negative size takes the default.
    const auto zero = [](const std::optional<double>& v) { return v && *v == 0.0; };
    m.arrowSize = p.arrow_size_context && *p.arrow_size_context > 0.0 ? *p.arrow_size_context
                  : p.arrow_size && *p.arrow_size > 0.0               ? *p.arrow_size
                  : zero(p.arrow_size_context) || zero(p.arrow_size)  ? 0.0
                                                                      : 0.18;
    m.spline = p.leader_type && *p.leader_type == 2;

    const bool block = p.has_block ? *p.has_block : p.content_type && *p.content_type == 1;
    const bool text = !block && (p.has_text ? *p.has_text : p.content_type && *p.content_type == 2);
    if (text) {
        entity::MText t;
        t.insert = present(p.text_location) ? point(p.text_location) : m.landing;
        t.contents = p.text_contents.value_or("");
        t.style = "Standard";
        t.height = p.text_height && *p.text_height > 0.0 ? *p.text_height : 0.18;
        t.width = std::max(p.text_width.value_or(0.0), 0.0);
        const double dx = p.text_direction[0].value_or(0.0), dy = p.text_direction[1].value_or(0.0);
        // The angle of the direction as text rotations are held, in [0, 2π) and exact at turns of
        // 30° and 45°: atan2 gives 210° as -150° and misses 225° by an ulp.
        if (p.text_direction[0] && (dx != 0.0 || dy != 0.0)) t.rotation = brivok_geom::Vec2(dx, dy).angle();
        else t.rotation = p.text_rotation.value_or(0.0);
        t.lineSpacing = p.line_spacing && *p.line_spacing > 0.0 ? *p.line_spacing : 1.0;
        t.lineSpacingExact = p.line_spacing_style && *p.line_spacing_style == 2;
        const std::optional<std::int64_t> side =
            m.landing.x > t.insert.x ? (p.right_attachment ? p.right_attachment : p.left_attachment)
                                     : (p.left_attachment ? p.left_attachment : p.right_attachment);
        const std::int64_t v = side.value_or(-1);
        const int row = (v == 2 || v == 9) ? 3 : (v >= 3 && v <= 5) ? 6 : 0;
        const int col = p.text_attachment ? static_cast<int>(std::clamp<std::int64_t>(*p.text_attachment, 1, 3)) : 1;
        t.attach = static_cast<std::uint8_t>(row + col);
        m.text = std::move(t);
    } else if (block) {
        entity::Insert b;
        b.insert = present(p.block_position) ? point(p.block_position) : m.landing;
        Vec3 s = present(p.block_scale)          ? point(p.block_scale)
                 : present(p.block_scale_entity) ? point(p.block_scale_entity)
                                                 : Vec3{1.0, 1.0, 1.0};
        if (s.x == 0.0) s.x = 1.0;
        if (s.y == 0.0) s.y = 1.0;
        if (s.z == 0.0) s.z = 1.0;
        b.scale = s;
        b.rotation = p.block_rotation ? *p.block_rotation : p.block_rotation_entity.value_or(0.0);
        m.block = std::move(b);
    }
    m.style = "Standard";
    return m;
}

Pending resolve(Tags tags, entity::MLeader& m, const StrMap& text_styles, const StrMap& blocks) {
    Parsed p = parse(tags);
    auto find = [](const StrMap& map, const std::optional<std::string>& first,
                   const std::optional<std::string>& second) -> const std::string* {
        if (first) {
            if (auto it = map.find(*first); it != map.end()) return &it->second;
        }
        if (second) {
            if (auto it = map.find(*second); it != map.end()) return &it->second;
        }
        return nullptr;
    };
    if (m.text) {
        const std::string* name = find(text_styles, p.text_style, p.text_style_entity);
        if (name != nullptr && !name->empty()) m.text->style = *name;
    }
    if (m.block) {
        const std::string* name = find(blocks, p.block, p.block_entity);
        if (name != nullptr && !name->empty()) m.block->block = *name;
        else m.block.reset();
    }
    return Pending{std::move(p.attributes), std::move(p.style)};
}

}  // namespace brivok_io::dxf_mleader
