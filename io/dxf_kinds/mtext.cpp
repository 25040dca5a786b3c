// MTEXT: the table takes the insertion point, height and width it starts with; this file the
// rest: the attachment (1 to 9), the contents in pieces (every group 3 in order, then the first
// group 1, escaped as io/mtext_codec.hpp says), the style, the direction (a vector 11 before an
// angle 50), the line spacing, the background fill, the drawing direction, the column groups,
// and the mirror rule for a text seen from below.
#include <algorithm>
#include <cmath>
#include <optional>

#include "base/utf8.hpp"
#include "geom/vec.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "io/dxf_kinds/text.hpp"
#include "io/mtext_codec.hpp"

namespace brivok_io::dxf_kinds {

namespace {

using brivok_doc::entity::MText;
using dxf_read::Pick;
namespace mtext_dxf = dxf_read::mtext_dxf;

constexpr std::array<Field<MText>, 3> kMTextFields = {{
    {.code = 10, .value = Value::Point, .point = &MText::insert},
    {.code = 40, .value = Value::Real, .real = &MText::height, .absent = 0.2},
    {.code = 41, .value = Value::Real, .real = &MText::width},
}};

constexpr std::size_t kMTextPiece = 250;  // characters (scalar values) per group 3 or 1

// The background fill of the text's own groups (90, 63 or 421, 45, 441), none when 90 is absent
// or 0. An embedded object and the column groups hold groups of these codes of their own.
std::optional<brivok_doc::entity::MTextBackground> read_mtext_background(Tags tags) {
    using brivok_color::Color;
    const dxf_read::T own(mtext_dxf::before_columns(tags));
    const std::int64_t flags = own.i(90).value_or(0);
    if (flags == 0) return std::nullopt;
    brivok_doc::entity::MTextBackground b;
    b.flags = static_cast<std::int32_t>(flags);
    const std::int64_t aci = own.i(63).value_or(256);
    b.color = aci == 0 ? Color::by_block() : aci >= 1 && aci <= 255 ? Color::index(static_cast<std::uint8_t>(aci))
                                                                      : Color::by_layer();
    if (const auto rgb = own.i(421)) {
        const auto v = static_cast<std::uint32_t>(*rgb) & 0xFFFFFFu;
        b.color = Color::true_color({static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                                     static_cast<std::uint8_t>(v)});
    }
    const double scale = own.f(45, 1.5);
    b.scale = std::isfinite(scale) ? scale : 1.5;
    b.transparency = static_cast<std::int32_t>(own.i(441).value_or(0));
    return b;
}

void write_mtext_background(dxf_write::W& w, const brivok_doc::entity::MTextBackground& b) {
    using Kind = brivok_color::Color::Kind;
    w.i(90, b.flags);
    switch (b.color.kind()) {
    case Kind::ByLayer: w.i(63, 256); break;
    case Kind::ByBlock: w.i(63, 0); break;
    case Kind::Index: w.i(63, b.color.aci()); break;
    case Kind::True: {
        const auto rgb = b.color.rgb();
        w.i(63, b.color.to_aci());
        w.i(421, std::int64_t{rgb.r} * 65536 + std::int64_t{rgb.g} * 256 + rgb.b);
        break;
    }
    }
    w.f(45, b.scale);
    w.i(441, b.transparency);
}

brivok_doc::entity::EntityKind read_mtext(Tags tags, const brivok_doc::entity::Common& c) {
    std::string contents, buf;
    Pick last, style, spacing, exact, attach, dx, dy;
    MText m = read_fields<kMTextFields>(tags, [&](const brivok_dxf::Tag& t) {
        switch (t.code) {
        case 3: contents += dxf_read::text_view(t, buf); break;
        case 1: last.take(t); break;
        case 7: style.take(t); break;
        case 44: spacing.take(t); break;
        case 73: exact.take(t); break;
        case 71: attach.take(t); break;
        case 11: dx.take(t); break;
        case 21: dy.take(t); break;
        default: break;
        }
    });
    if (last) contents += dxf_read::text_of(*last.t);
    m.contents = mtext_dxf::decode_contents(contents);
    m.height = std::max(m.height, 1e-9);
    m.style = style ? dxf_read::text_of(*style.t) : std::string("Standard");
    m.lineSpacing = spacing.f(1.0);
    m.lineSpacingExact = exact && exact.t->i64() == 2;
    m.attach = static_cast<std::uint8_t>(std::clamp<std::int64_t>(attach.i(1), 1, 9));

    // No width of its own: the column width, if the record has columns.
    auto cols = mtext_dxf::read_columns(tags);
    if (!(m.width > 0.0)) m.width = cols ? cols->width : std::max(m.width, 0.0);
    if (cols) m.columns = std::move(cols->columns);
    m.background = read_mtext_background(tags);
    // Kept for the round trip; drawn left to right.
    const std::int64_t direction = dxf_read::T(mtext_dxf::before_columns(tags)).i(72).value_or(1);
    m.drawingDirection = direction == 3 || direction == 5 ? static_cast<std::uint8_t>(direction) : 1;

    const double rx = dx.f(), ry = dy.f();
    if (dx && dy && !(rx == 0.0 && ry == 0.0)) {
        // Exact at turns of 30° and 45°, where atan2 may miss by an ulp.
        m.rotation = brivok_geom::Vec2(rx, ry).angle();
    } else {
        const dxf_read::T before(mtext_dxf::before_columns(tags));
        m.rotation = before.f(50) * dxf_read::kDeg;
    }
    if (c.extrusion.z < 0.0) {
        m.rotation = brivok_geom::norm_angle(m.rotation + brivok_geom::kPi);
        switch (m.attach) {
        case 1: case 4: case 7: m.attach = static_cast<std::uint8_t>(m.attach + 2); break;
        case 3: case 6: case 9: m.attach = static_cast<std::uint8_t>(m.attach - 2); break;
        default: break;
        }
    }
    return m;
}

void write_mtext(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    const MText& m = *e.kind.get_if<brivok_doc::entity::EntityKind::Type::MText>();
    dxf_write::head(w, e, owner, paper);
    write_fields(w, e, m, kMTextFields);
    w.i(71, m.attach);
    w.i(72, m.drawingDirection);
    write_mtext_contents(w, mtext_dxf::encode_contents(m.contents));
    w.s(7, m.style);
    if (m.rotation != 0.0) w.f(50, dxf_write::degrees(m.rotation));
    w.i(73, m.lineSpacingExact ? 2 : 1);
    w.f(44, m.lineSpacing);
    if (m.background) write_mtext_background(w, *m.background);
    for (brivok_dxf::Tag& t : mtext_dxf::column_tags(m)) w.tags.push_back(std::move(t));
}

}  // namespace

void write_mtext_contents(dxf_write::W& w, std::string_view s) {
    for (auto piece = brivok_base::utf8::first_chars(s, kMTextPiece); piece.size() < s.size();
         piece = brivok_base::utf8::first_chars(s, kMTextPiece)) {
        w.s(3, piece);
        s.remove_prefix(piece.size());
    }
    w.s(1, s);
}

extern const KindIo kMTextIo{.type = Type::MText, .read = read_mtext, .write = write_mtext};

}  // namespace brivok_io::dxf_kinds
