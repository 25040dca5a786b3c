// A kind's groups as data: each row names a group code (for a point, the code of its X, with Y
// and Z at +10 and +20) and the member of the kind's record it fills, in the order the writer
// writes them. One table serves both directions: `read_fields` takes the first group of each
// code, as every reader here does, and `write_fields` writes the rows in order.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "doc/entity/entity.hpp"
#include "dxf/caret.hpp"
#include "io/dxf_read/groups.hpp"
#include "io/dxf_write/entity.hpp"
#include "io/dxf_write/writer.hpp"

namespace brivok_io::dxf_kinds {

using dxf_read::Tags;

enum class Value : std::uint8_t {
    Point,      // a 3D point, three groups
    Real,       // a number
    Angle,      // degrees in the file, radians in the record
    Thickness,  // the common thickness (39), read with the common properties; written when not 0
    Subclass,   // the kind's second subclass marker; nothing to read
    Corners,    // four 3D points at the codes code to code + 3; at most one such row a table
    Byte,       // an integer's low eight bits (flags), 0 when missing; always written
    Text,       // a text, as the text rule reads it
    CaretText,  // a one-line text whose other control characters and carets go as caret escapes
    Flag,       // a yes or no, written 1 or 0: an integer not 0, `absent` (not 0 for yes) when missing
    Factor,     // a number as Real, left out when within 1e-12 of `absent` (a width factor of 1)
    Reals3,     // three reals at the codes code to code + 2 into a point (scale factors), `absent` each
};

template <class R>
struct Field {
    using Record = R;
    std::int32_t code;
    Value value;
    brivok_geom::Vec3 R::*point = nullptr;  // Point, Reals3
    double R::*real = nullptr;              // Real, Angle
    double absent = 0.0;                    // Real, Angle, Reals3: the value of a missing group, in file units
    bool written_when_zero = true;          // Angle: false leaves a zero angle out
    std::array<brivok_geom::Vec3, 4> R::*corners = nullptr;  // Corners
    bool fourth_is_third = false;           // Corners: a missing fourth corner repeats the third
    std::uint8_t R::*byte = nullptr;        // Byte
    std::string R::*text = nullptr;         // Text, CaretText
    std::string_view absent_text = {};      // Text: the value of a missing group
    bool R::*flag = nullptr;                // Flag
};

// The corners of their picks (corner k's axis a at 3 * k + a). Not inlined: in the readers of
// kinds without corners the compiler would take the null member for an access out of bounds.
[[gnu::noinline]] inline void read_corners(std::array<brivok_geom::Vec3, 4>& out, const std::array<dxf_read::Pick, 12>& picks,
                                           bool fourth_is_third) {
    for (std::size_t c = 0; c < 4; ++c) {
        const std::size_t at = 3 * (c == 3 && fourth_is_third && !picks[9] ? 2 : c);
        out[c] = brivok_geom::Vec3(picks[at].f(), picks[at + 1].f(), picks[at + 2].f());
    }
}

// The record of the groups: every row from the first group of its codes, absent ones as the row
// says (points as 0, 0, 0). The table is a template argument so that the rows fold into the scan:
// each group meets only the tests its kind's rows need, as a reader written out by hand would.
// Each group is also handed to `other`, so that a kind whose record the rows do not cover whole
// reads the rest in the same pass.
template <const auto& Rows, class Other>
auto read_fields(Tags tags, Other&& other) {
    using Table = std::remove_cvref_t<decltype(Rows)>;
    using R = typename Table::value_type::Record;
    constexpr std::size_t N = std::tuple_size_v<Table>;
    const auto& rows = Rows;
    std::array<dxf_read::Pick, 3 * N> picks{};
    std::array<dxf_read::Pick, 12> corners{};  // corner k's axis a at 3 * k + a
    auto take = [&]<std::size_t K>(const brivok_dxf::Tag& t) {
        constexpr Value value = Rows[K].value;
        constexpr std::int32_t code = Rows[K].code;
        if constexpr (value == Value::Point) {
            const std::int32_t d = t.code - code;
            if (d == 0 || d == 10 || d == 20) picks[3 * K + static_cast<std::size_t>(d / 10)].take(t);
        } else if constexpr (value == Value::Reals3) {
            const std::int32_t d = t.code - code;
            if (d >= 0 && d < 3) picks[3 * K + static_cast<std::size_t>(d)].take(t);
        } else if constexpr (value == Value::Corners) {
            const std::int32_t d = t.code - code;
            if (d >= 0 && d < 24 && d % 10 < 4) corners[static_cast<std::size_t>(3 * (d % 10) + d / 10)].take(t);
        } else if constexpr (value != Value::Thickness && value != Value::Subclass) {
            if (t.code == code) picks[3 * K].take(t);
        }
    };
    for (const brivok_dxf::Tag& t : tags) {
        [&]<std::size_t... K>(std::index_sequence<K...>) { (take.template operator()<K>(t), ...); }(std::make_index_sequence<N>{});
        other(t);
    }
    R r{};
    for (std::size_t k = 0; k < N; ++k) {
        const Field<R>& f = rows[k];
        switch (f.value) {
        case Value::Point: r.*f.point = brivok_geom::Vec3(picks[3 * k].f(), picks[3 * k + 1].f(), picks[3 * k + 2].f()); break;
        case Value::Real:
        case Value::Factor: r.*f.real = picks[3 * k].f(f.absent); break;
        case Value::Angle: r.*f.real = picks[3 * k].f(f.absent) * dxf_read::kDeg; break;
        case Value::Corners: read_corners(r.*f.corners, corners, f.fourth_is_third); break;
        case Value::Byte: r.*f.byte = static_cast<std::uint8_t>(picks[3 * k].i() & 0xFF); break;
        case Value::Text: r.*f.text = picks[3 * k] ? dxf_read::text_of(*picks[3 * k].t) : std::string(f.absent_text); break;
        case Value::CaretText:
            r.*f.text = picks[3 * k] ? brivok_dxf::caret_decoded(dxf_read::text_of(*picks[3 * k].t)) : std::string(f.absent_text);
            break;
        case Value::Flag: r.*f.flag = picks[3 * k] ? picks[3 * k].i() != 0 : f.absent != 0.0; break;
        case Value::Thickness:
        case Value::Subclass: break;
        case Value::Reals3:
            r.*f.point = brivok_geom::Vec3(picks[3 * k].f(f.absent), picks[3 * k + 1].f(f.absent), picks[3 * k + 2].f(f.absent));
            break;
        }
    }
    return r;
}

// The same for a record the rows cover whole.
template <const auto& Rows>
auto read_fields(Tags tags) {
    return read_fields<Rows>(tags, [](const brivok_dxf::Tag&) {});
}

// The rows' groups after the record's head.
template <class R, std::size_t N>
void write_fields(dxf_write::W& w, const brivok_doc::entity::Entity& e, const R& r, const std::array<Field<R>, N>& rows) {
    for (const Field<R>& f : rows) {
        switch (f.value) {
        case Value::Point: w.p(f.code, r.*f.point); break;
        case Value::Real: w.f(f.code, r.*f.real); break;
        case Value::Angle:
            if (f.written_when_zero || r.*f.real != 0.0) w.f(f.code, dxf_write::degrees(r.*f.real));
            break;
        case Value::Thickness:
            if (e.common.thickness != 0.0) w.f(f.code, e.common.thickness);
            break;
        case Value::Subclass: dxf_write::second_subclass(w, e); break;
        case Value::Corners:
            for (std::int32_t c = 0; c < 4; ++c) w.p(f.code + c, (r.*f.corners)[static_cast<std::size_t>(c)]);
            break;
        case Value::Byte: w.i(f.code, r.*f.byte); break;
        case Value::Text: w.s(f.code, r.*f.text); break;
        case Value::CaretText: w.caret_line(f.code, r.*f.text); break;
        case Value::Flag: w.i(f.code, r.*f.flag ? 1 : 0); break;
        case Value::Factor:
            if (std::fabs(r.*f.real - f.absent) > 1e-12) w.f(f.code, r.*f.real);
            break;
        case Value::Reals3:
            w.f(f.code, (r.*f.point).x);
            w.f(f.code + 1, (r.*f.point).y);
            w.f(f.code + 2, (r.*f.point).z);
            break;
        }
    }
}

}  // namespace brivok_io::dxf_kinds
